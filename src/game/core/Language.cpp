// Language: the run's language, and the player's choice kept in the preferences.
#include "Language.h"

#include "engine/Strings.h"
#include "engine/World.h"

namespace pt {

// Sets the language of strings() at start-up and when the player picks one; the pick is stored as
// its place in the list plus one, so reordering the list changes what a stored number means.
constexpr const char* kLanguageKey = "Language";

bool startLanguage(World& w, const std::string& forced, const std::string& systemCode) {
    if (!forced.empty()) return strings().setLanguage(forced);
    int chosen = w.prefs.getCount(kLanguageKey);
    const auto& langs = strings().languages();
    // With three languages, 1 to 3 pick entries 0 to 2, while 0 or 4 falls through to the system's
    // code, then English.
    if (chosen >= 1 && size_t(chosen) <= langs.size())
        strings().setLanguage(langs[size_t(chosen) - 1].code);
    else if (!strings().setLanguage(systemCode))
        strings().setLanguage("en");
    return true;
}

void chooseLanguage(World& w, int index) {
    const auto& langs = strings().languages();
    if (index < 0 || size_t(index) >= langs.size()) return;
    strings().setLanguage(langs[size_t(index)].code);
    w.prefs.setInt(kLanguageKey, index + 1);
    w.relabel();
}

std::string languageCodes() {
    std::string out;
    for (auto& l : strings().languages())
        out += (out.empty() ? "" : ", ") + l.code;
    return out;
}

} // namespace pt
