// Strings: every text the player reads, by stable id, in one table a language
// (strings/CODE.json in the data folder: {"id": "text", ...}). English is the fallback: an id
// a table lacks, or sets to null on purpose (a name that stays as it is), reads as English; an
// id no table knows reads as itself, so a plain text still shows. strings/languages.json lists
// the languages in a fixed order (the stored choice is a place in it: new ones go at the end),
// each with its own name and whether it is written right to left.
// A keyed label (Text.key) takes its text from here when its object is made and whenever the
// language changes (World::relabel).
// Depends on nlohmann-json, DataFolder.h, Checked.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pt {

struct Language {
    std::string code, name; // "pt-BR", "Português (Brasil)"
    bool rtl = false;
};

class Strings {
  public:
    // Ids under this are heard through a screen reader and never drawn: the fonts keep no glyphs
    // for them (tools/fonts/subset.py leaves them out too).
    static constexpr const char* kSpoken = "spoken.";
    // The tables of the data folder, read at first use.
    static Strings& shared();

    // Reads languages.json and every table in folder; throws FileError naming a file that
    // cannot be read or does not parse. Without languages.json: English only, and no table.
    void load(const std::string& folder);
    const std::vector<Language>& languages();
    // -1 when the code is not one of ours.
    int indexOf(const std::string& code);
    // False (and nothing changes) for a code that is not one of ours.
    bool setLanguage(const std::string& code);
    const Language& language();
    // Moves on at every change of language.
    uint64_t version() const { return version_; }

    // The text of an id in the current language: its own, else English, else the id itself.
    // "{n}" in it is replaced by arg.
    std::string get(const std::string& id, const std::string& arg = "");
    // An id's entry in one table: absent (nullopt, and *present false), null on purpose
    // (nullopt, *present true) or a text.
    std::optional<std::string> entry(const std::string& code, const std::string& id, bool* present = nullptr);
    // Every id of a language's table, in order.
    std::vector<std::string> ids(const std::string& code = "en");
    // The table file of a language, for messages.
    std::string fileOf(const std::string& code) const { return folder_ + "/" + code + ".json"; }

    // The language the system asks for, from LANGUAGE (a list, first match wins), LC_ALL,
    // LC_MESSAGES and LANG, in that order: "pt_BR.UTF-8" is pt-BR, "de_AT" is de, "pt_PT" is
    // pt-BR (our one Portuguese); English when none matches. env reads a variable.
    std::string fromSystem(const std::function<const char*(const char*)>& env);
    // One locale name ("fr_CA.UTF-8", "zh-Hant", "pt") matched to our codes; "" when none.
    std::string match(const std::string& locale);

  private:
    void ensureLoaded();
    struct Table {
        std::map<std::string, std::optional<std::string>> entries;
        std::vector<std::string> order;
    };
    std::string folder_;
    bool loaded_ = false;
    std::vector<Language> languages_;
    std::map<std::string, Table> tables_;
    size_t current_ = 0;
    uint64_t version_ = 0;
};

inline Strings& strings() {
    return Strings::shared();
}

} // namespace pt
