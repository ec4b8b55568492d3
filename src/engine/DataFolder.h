// Where the game's data lives: one folder holding scenes/, templates/, clips/, sprites/ (PNG),
// sounds/ (WAV), fonts/ and icons/. Nothing is baked in at build time; the folder is found from
// the running executable:
//   1. PAIRTALES_ASSETS, when set, names it outright (read on every lookup);
//   2. assets/ next to the executable (a build tree);
//   3. ../share/pairtales from the executable's folder (an installed tree: PREFIX/bin/pairtales).
// A folder counts when it holds scenes/build.json.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pt {

struct DataLookup {
    std::filesystem::path folder;             // empty when none was found
    std::vector<std::filesystem::path> tried; // every place looked at, in order
    bool fromEnvironment = false;             // PAIRTALES_ASSETS chose it (or was tried and failed)
};

// The lookup above for an executable at `exe` and a PAIRTALES_ASSETS value (empty: unset).
DataLookup findDataFolder(const std::filesystem::path& exe, const std::string& override);
// The same for this process (/proc/self/exe where there is one), or the folder that
// setDataFolder named.
DataLookup findDataFolder();
// One line for a player: where it looked, and how to point the game elsewhere.
std::string describeMissingData(const DataLookup& lookup);

// Programs that do not live next to the data (the build tree's tests, benchmarks and fuzzers;
// a build whose platform has no executable path) name the folder here before the first
// lookup, in place of the executable's places; PAIRTALES_ASSETS still wins.
void setDataFolder(std::filesystem::path folder);

// relative ("scenes/Level0.json") inside the data folder.
std::string assetPath(const std::string& relative);

// Names that scenes, templates, clips and lists give to files (a template, a clip, a sprite, a
// sound, a scene of the build list) stay inside their folder of the data folder: "" when name
// can be one, else why not ("it leaves the data folder through '..'"). Not empty, no absolute
// path, no '..' part, no control characters (a NUL would cut the extension off).
std::string assetNameProblem(const std::string& name);
// A name's file: assetPath(folder + "/" + name + ext). Throws std::invalid_argument
// "NAME: why" when assetNameProblem has an objection, so no such name ever opens a file.
std::string namedAsset(const char* folder, const std::string& name, const char* ext);
// The sound file of a clip: sounds/CLIP.wav, or .ogg where the build packs Ogg Vorbis (the web);
// through namedAsset, so it throws for a clip name that would leave the folder.
std::string soundAssetPath(const std::string& clip);

} // namespace pt
