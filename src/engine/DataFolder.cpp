/*
 * Finds the folder with the game's data and turns asset names into paths inside it. A lookup
 * yields a DataLookup, which describeMissingData turns into a message, while assetPath needs just
 * a path and keeps the place found without the environment variable for the rest of the run.
 * setDataFolder must therefore come before the first assetPath call that finds the variable unset
 * or empty; a later call no longer moves assetPath. namedAsset checks a name before it becomes a
 * path.
 */
#include "DataFolder.h"

#include "Checked.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace pt {

namespace fs = std::filesystem;

// The error_code overload makes an unreadable or missing folder count as no data instead of
// throwing.
static bool holdsData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "scenes" / "build.json", ec);
}

DataLookup findDataFolder(const fs::path& exe, const std::string& override) {
    DataLookup l;
    // An override is final: when it holds no data, the executable's places are not tried as a
    // fallback.
    if (!override.empty()) {
        l.fromEnvironment = true;
        l.tried.push_back(override);
        if (holdsData(override)) l.folder = override;
        return l;
    }
    if (exe.empty()) return l;
    fs::path bin = exe.parent_path();
    // For /opt/bin/pairtales the candidates are /opt/bin/assets and /opt/share/pairtales.
    for (fs::path candidate : {bin / "assets", (bin / ".." / "share" / "pairtales").lexically_normal()}) {
        l.tried.push_back(candidate);
        if (holdsData(candidate)) {
            l.folder = candidate;
            break;
        }
    }
    return l;
}

static std::string environmentOverride() {
    const char* v = std::getenv("PAIRTALES_ASSETS");
    return v ? v : "";
}

static fs::path selfExecutable() {
#ifdef __linux__
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return p;
#endif
    return {};
}

std::string describeMissingData(const DataLookup& l) {
    if (l.fromEnvironment)
        return "no game data in " + l.tried.front().string() +
               " (named by PAIRTALES_ASSETS; it needs scenes/build.json)";
    std::string where;
    // Joins the places as "A", "A and B" or "A, B and C".
    for (size_t i = 0; i < l.tried.size(); ++i)
        where += (i == 0 ? "" : i + 1 == l.tried.size() ? " and " : ", ") + l.tried[i].string();
    if (where.empty()) where = "nowhere (the executable's own path is unknown)";
    return "no game data found: looked in " + where + " (set PAIRTALES_ASSETS to the data folder)";
}

// A function's own static: setDataFolder may run from another file's static initialiser.
static fs::path& chosenFolder() {
    static fs::path folder;
    return folder;
}

void setDataFolder(fs::path folder) {
    chosenFolder() = std::move(folder);
}

// The lookup when PAIRTALES_ASSETS is not set: the folder named by setDataFolder, or the
// executable's places.
static DataLookup lookupWithoutOverride() {
    if (chosenFolder().empty()) return findDataFolder(selfExecutable(), "");
    DataLookup l;
    l.tried.push_back(chosenFolder());
    if (holdsData(chosenFolder())) l.folder = chosenFolder();
    return l;
}

DataLookup findDataFolder() {
    std::string env = environmentOverride();
    return env.empty() ? lookupWithoutOverride() : findDataFolder({}, env);
}

// Looked up once. When there is no data folder, the first place looked at, so that errors
// name a real path.
static const fs::path& defaultDataFolder() {
    static std::once_flag once;
    static fs::path folder;
    std::call_once(once, [] {
        DataLookup l = lookupWithoutOverride();
        // Prefers the folder found, then the first one tried; plain "assets" serves when the
        // executable's path is unknown and nothing was tried.
        folder = !l.folder.empty() ? l.folder : !l.tried.empty() ? l.tried.front() : fs::path("assets");
    });
    return folder;
}

std::string assetPath(const std::string& relative) {
    std::string env = environmentOverride();
    return (env.empty() ? defaultDataFolder().string() : env) + "/" + relative;
}

std::string assetNameProblem(const std::string& name) {
    if (name.empty()) return "it is empty";
    if (name[0] == '/') return "it is an absolute path";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    // The loop runs while at <= size so that a trailing slash is seen: "a/" gives "a", then an
    // empty part at 2, which is refused.
    for (size_t at = 0; at <= name.size();) {
        size_t end = std::min(name.find('/', at), name.size());
        std::string_view part(name.data() + at, end - at);
        if (part == "..") return "it leaves its folder through '..'";
        if (part.empty() || part == ".") return "it has an empty or '.' part";
        at = end + 1;
    }
    return "";
}

std::string namedAsset(const char* folder, const std::string& name, const char* ext) {
    if (std::string why = assetNameProblem(name); !why.empty())
        throw std::invalid_argument("\"" + printable(name) + "\" cannot name a file of " + folder +
                                    "/: " + why);
    return assetPath(std::string(folder) + "/" + name + ext);
}

#ifndef PT_SOUND_EXTENSION
#define PT_SOUND_EXTENSION ".wav"
#endif
std::string soundAssetPath(const std::string& clip) {
    return namedAsset("sounds", clip, PT_SOUND_EXTENSION);
}

} // namespace pt
