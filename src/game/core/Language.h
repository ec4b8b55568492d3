// Language: which string table the game speaks. A language forced for a run (--lang, the page's
// ?lang=) wins; otherwise the one chosen in the settings card, kept under "Language" (its place
// in strings/languages.json, counted from 1; absent or 0: none chosen); otherwise the system's.
// Depends on engine/Strings.h, engine/World.h.
#pragma once

#include <string>

namespace pt {

class World;

// Picks the run's language. forced "" means none; systemCode is what the system asks for
// (Strings::fromSystem, or the browser's languages). Returns false for a forced code that is not
// one of ours (nothing changes).
bool startLanguage(World& w, const std::string& forced, const std::string& systemCode);

// The player's choice from the settings card: the language at that place of the list, kept,
// and every label relabelled at once.
void chooseLanguage(World& w, int index);

// The codes of every language, comma-separated, for messages.
std::string languageCodes();

} // namespace pt
