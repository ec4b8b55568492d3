// Strings: the string tables of every language.
#include "Strings.h"

#include "Checked.h"
#include "DataFolder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace pt {

// Reads a folder's list of languages and one table of texts per language, then looks ids up in the
// current language, falling back to English and finally to the id itself. The queries load the
// default folder on first use unless load() has already been given another. The current language
// is an index into the list, and version_ grows whenever a load or a switch may have changed the
// texts. Matching a locale only returns a code from the list; switching to it takes a separate
// setLanguage() call.
constexpr size_t kMaxTableBytes = 1u << 20;

Strings& Strings::shared() {
    static Strings s;
    return s;
}

// Parses one file of the folder, naming it when it does not parse.
static nlohmann::ordered_json parseFile(const std::string& file, const char* what) {
    std::string text = readRegularFile(file, what, kMaxTableBytes);
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw FileError(file + ": the " + what + " does not parse: " + e.what());
    }
}

// Drops everything held before, so a reload is back in English and references handed out by
// languages() or language() no longer hold.
void Strings::load(const std::string& folder) {
    folder_ = folder;
    loaded_ = true;
    languages_.clear();
    tables_.clear();
    current_ = 0;
    ++version_;
    const std::string listFile = folder + "/languages.json";
    // Only the status matters here, hence the limit of 0. A list that is there but unreadable goes
    // on to parseFile().
    if (readRegular(listFile, 0).status == ReadStatus::Missing) {
        // A data folder without tables (a test's, a tool's): English, every id as itself.
        languages_.push_back({"en", "English", false});
        tables_["en"];
        return;
    }
    auto list = parseFile(listFile, "list of languages");
    if (!list.is_array() || list.empty())
        throw FileError(listFile + ": expected a list of {\"code\", \"name\"}, English first");
    for (auto& l : list) {
        if (!l.is_object() || !l.contains("code") || !l["code"].is_string() || !l.contains("name") ||
            !l["name"].is_string())
            throw FileError(listFile + ": every language needs a \"code\" and a \"name\"");
        languages_.push_back({l["code"], l["name"], l.value("rtl", false)});
    }
    // current_ starts at 0 and get() falls back to "en", so both rely on this entry.
    if (languages_[0].code != "en") throw FileError(listFile + ": English (\"en\") comes first");
    for (auto& lang : languages_) {
        std::string file = fileOf(lang.code);
        auto t = parseFile(file, "string table");
        if (!t.is_object()) throw FileError(file + ": expected {\"id\": \"text\", ...}");
        Table& table = tables_[lang.code];
        for (auto& [id, v] : t.items()) {
            if (!v.is_string() && !v.is_null())
                throw FileError(file + ": " + id + ": expected a text, or null for the English one");
            // A null stays in the table as an empty optional: the id counts as present, yet get()
            // takes the English text.
            table.entries[id] = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
            table.order.push_back(id);
        }
    }
}

void Strings::ensureLoaded() {
    if (!loaded_) load(assetPath("strings"));
}

const std::vector<Language>& Strings::languages() {
    ensureLoaded();
    return languages_;
}

int Strings::indexOf(const std::string& code) {
    ensureLoaded();
    for (size_t i = 0; i < languages_.size(); ++i)
        if (languages_[i].code == code) return int(i);
    return -1;
}

bool Strings::setLanguage(const std::string& code) {
    int i = indexOf(code);
    if (i < 0) return false;
    // Choosing the language already in use leaves version_ alone.
    if (size_t(i) != current_) ++version_;
    current_ = size_t(i);
    return true;
}

const Language& Strings::language() {
    ensureLoaded();
    return languages_[current_];
}

// An empty result means an unknown language, an unknown id or a null text; present is true only
// for the last of these and for a real text.
std::optional<std::string> Strings::entry(const std::string& code, const std::string& id, bool* present) {
    ensureLoaded();
    if (present) *present = false;
    auto t = tables_.find(code);
    if (t == tables_.end()) return std::nullopt;
    auto e = t->second.entries.find(id);
    if (e == t->second.entries.end()) return std::nullopt;
    if (present) *present = true;
    return e->second;
}

std::string Strings::get(const std::string& id, const std::string& arg) {
    ensureLoaded();
    std::optional<std::string> text = entry(language().code, id);
    if (!text) text = entry("en", id);
    std::string s = text ? *text : id;
    // Only the first {n} is filled: "{n} of {n}" with "3" gives "3 of {n}".
    if (size_t at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, arg);
    return s;
}

// Ids come in the order of the file; an unknown code gives an empty list.
std::vector<std::string> Strings::ids(const std::string& code) {
    ensureLoaded();
    auto t = tables_.find(code);
    return t == tables_.end() ? std::vector<std::string>{} : t->second.order;
}

std::string Strings::match(const std::string& locale) {
    ensureLoaded();
    // "pt_BR.UTF-8@euro" -> language "pt", region "BR"
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    // Lets "pt_BR" and "pt-BR" read alike.
    std::replace(name.begin(), name.end(), '_', '-');
    std::string lang = name.substr(0, name.find('-'));
    std::transform(lang.begin(), lang.end(), lang.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (lang.empty() || lang == "c" || lang == "posix") return "";
    std::string region = name.find('-') == std::string::npos ? "" : name.substr(name.find('-') + 1);
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    // The comparison is exact, so codes in the list need a lower-case language and an upper-case
    // region.
    if (indexOf(lang + "-" + region) >= 0) return lang + "-" + region;
    // With several regions of a language and no plain entry, the loop below takes the one listed
    // first.
    if (indexOf(lang) >= 0) return lang;
    // A language we have in one region only: that one ("pt" and "pt_PT" read as pt-BR).
    for (auto& l : languages_)
        if (l.code.rfind(lang + "-", 0) == 0) return l.code;
    return "";
}

std::string Strings::fromSystem(const std::function<const char*(const char*)>& env) {
    auto var = [&](const char* n) {
        const char* v = env(n);
        return std::string(v ? v : "");
    };
    // The locale that LC_MESSAGES resolves to; LANGUAGE is read only when it is not C, as
    // gettext does.
    std::string locale = var("LC_ALL");
    if (locale.empty()) locale = var("LC_MESSAGES");
    if (locale.empty()) locale = var("LANG");
    std::string base = locale.substr(0, locale.find_first_of(".@"));
    if (!locale.empty() && base != "C" && base != "POSIX") {
        std::string list = var("LANGUAGE");
        // For "de:fr" this tries "de", then "fr", and stops at i = 6. Empty items match nothing
        // and are passed over.
        for (size_t i = 0; i <= list.size();) {
            size_t j = list.find(':', i);
            if (j == std::string::npos) j = list.size();
            if (std::string code = match(list.substr(i, j - i)); !code.empty()) return code;
            i = j + 1;
        }
    }
    // An empty, C or POSIX locale matches nothing, which leaves English.
    std::string code = match(locale);
    return code.empty() ? "en" : code;
}

} // namespace pt
