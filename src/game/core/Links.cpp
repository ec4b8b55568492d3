// Links: reading links.json.
#include "Links.h"

#include "engine/AssetCache.h"
#include "engine/Checked.h"
#include "engine/Journal.h"
#include "engine/World.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace pt {

// Reads the addresses in links.json, to hand out one or to check them all. readLinks() parses the
// file through a cache that link() and linkProblems() share. link() walks down a path of keys and
// turns a failure into a logged message and an empty string, while linkProblems() gathers its
// findings in a list and lets a read failure reach its caller.
std::string linksFile() {
    return assetPath("scenes/links.json");
}

// Parsed once per world, like the other data files; a file that cannot be read is tried again.
static const nlohmann::json& readLinks() {
    static AssetCache<nlohmann::json> links;
    return links.get(linksFile(), [](const std::string& file) {
        std::string text;
        try {
            text = readRegularFile(file, "links file", kMaxDataJsonBytes);
        } catch (const FileError& e) {
            throw std::runtime_error(e.what());
        }
        try {
            return nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            // The library's exceptions do not derive from std::runtime_error, so unconverted a
            // malformed file would get past the catch in link().
            throw std::runtime_error(file + ": " + printable(e.what()));
        }
    });
}

static bool webAddress(const std::string& s) {
    return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}

std::string link(const std::vector<std::string>& keys) {
    std::string path;
    try {
        const nlohmann::json& j = readLinks();
        const nlohmann::json* at = &j;
        for (auto& k : keys) {
            path += "/" + k;
            // Checked first because operator[] on a const object is undefined for a missing key.
            // The path in the message ends at the key that failed: "/houseAds/bubblebay", say,
            // without "/ios".
            if (!at->is_object() || !at->contains(k))
                throw std::runtime_error(linksFile() + ": no entry " + path);
            at = &(*at)[k];
        }
        if (!at->is_string() || !webAddress(at->get<std::string>()))
            throw std::runtime_error(linksFile() + ": " + path + " is not an http or https address");
        return at->get<std::string>();
    } catch (const std::runtime_error& e) {
        // Said once: every house advert and the menu ask, and the file is not read better twice.
        static std::set<std::string> told;
        // Keyed by the whole message, so a different missing entry is still logged.
        if (told.insert(e.what()).second) logError(e.what());
        return "";
    }
}

std::vector<std::string> linkProblems() {
    const nlohmann::json& j = readLinks();
    std::vector<std::string> out;
    if (!j.is_object()) return {"/: expected a JSON object"};
    auto address = [&](const nlohmann::json& v, const std::string& path) {
        if (!v.is_string() || !webAddress(v.get<std::string>()))
            out.push_back(path + ": not an http or https address");
    };
    for (auto& [k, v] : j.items()) {
        if (k == "privacyPolicy") {
            address(v, "/privacyPolicy");
        } else if (k == "houseAds" && v.is_object()) {
            for (auto& [name, entry] : v.items()) {
                if (!entry.is_object()) {
                    out.push_back("/houseAds/" + name + ": expected { \"android\": URL, \"ios\": URL }");
                    continue;
                }
                // An absent system is passed as a null value, which is not a string, so it gets
                // the same message as a bad address.
                for (const char* os : {"android", "ios"})
                    address(entry.contains(os) ? entry[os] : nlohmann::json(),
                            "/houseAds/" + name + "/" + os);
            }
        } else {
            out.push_back("/" + k + ": unknown entry");
        }
    }
    // The one required entry: a file without houseAds passes.
    if (!j.contains("privacyPolicy")) out.push_back("/privacyPolicy: missing");
    return out;
}

} // namespace pt
