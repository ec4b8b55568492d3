// What a new level or a new sound has to agree on across files: every sound the game plays is
// in the sound list of the Manager template and has a recipe in the synthesiser, and every
// level scene of the build list carries a level script whose type is registered.
#include "engine/Components.h"
#include "engine/Registry.h"
#include "game/GameTypes.h"
#include "game/levels/HungryBoyLevel.h"
#include "game/mechanics/PairSelection.h"

#include "sounds.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Every SoundManager::i->Play("NAME") in the game's sources, with where it is. A call with
// anything but a string literal cannot be checked here and fails the test by name.
std::map<std::string, std::string> soundsPlayedInCode(std::vector<std::string>& unchecked) {
    std::map<std::string, std::string> found;
    const std::regex call(R"re(SoundManager::i->Play\(\s*([^)]*)\))re"), literal(R"re("([^"\\]+)")re");
    for (auto& e : fs::recursive_directory_iterator(fs::path(PT_SOURCE_DIR) / "game")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m) {
                std::string arg = (*m)[1], where = e.path().filename().string() + ":" + std::to_string(n);
                std::smatch s;
                if (std::regex_match(arg, s, literal))
                    found.emplace(s[1], where);
                else
                    unchecked.push_back(where + ": " + arg);
            }
    }
    return found;
}

// The sound list of the Manager template: name -> clip.
std::map<std::string, std::string> soundList() {
    std::map<std::string, std::string> list;
    json manager = readJson(fs::path(PT_SOURCE_ASSETS) / "templates" / "Manager.json");
    std::function<void(const json&)> walk = [&](const json& o) {
        for (auto& c : o.value("components", json::array()))
            if (c.value("type", "") == "SoundManager")
                for (auto& s : c["sounds"])
                    list[s["name"]] = s.value("clip", "");
        for (auto& ch : o.value("children", json::array()))
            walk(ch);
    };
    walk(manager);
    return list;
}

TEST(Catalogue, EverySoundTheGamePlaysIsListedAndSynthesised) {
    std::vector<std::string> unchecked;
    auto played = soundsPlayedInCode(unchecked);
    EXPECT_TRUE(unchecked.empty()) << "a sound name that is not a literal: " << unchecked.front();
    ASSERT_GT(played.size(), 40u) << "the scan found the game's calls";

    auto list = soundList();
    std::set<std::string> recipes;
    for (auto& s : synth::sound_list())
        recipes.emplace(s.name);

    for (auto& [name, where] : played)
        EXPECT_TRUE(list.count(name)) << where << ": \"" << name << "\" is not in the Manager's sound list";
    for (auto& [name, clip] : list)
        EXPECT_TRUE(recipes.count(clip)) << "sound list entry \"" << name << "\" plays clip \"" << clip
                                         << "\", which the synthesiser has no recipe for";
}

TEST(Catalogue, EveryLevelSceneInTheBuildHasARegisteredScript) {
    pt::registerEngineTypes();
    pt::registerGameTypes();
    fs::path scenes = fs::path(PT_SOURCE_ASSETS) / "scenes";
    for (auto& entry : readJson(scenes / "build.json")) {
        std::string scene = entry;
        json j = readJson(scenes / (scene + ".json"));
        bool isLevel = scene.rfind("Level", 0) == 0, hasDescriptor = false;
        for (auto& o : j["objects"]) {
            auto components = o.value("components", json::array());
            bool descriptor = false;
            std::vector<std::string> scripts;
            for (auto& c : components) {
                std::string type = c.value("type", "");
                descriptor |= type == "LevelEssentials";
                const pt::TypeInfo* t = pt::Registry::get().find(type);
                if (!t) {
                    ADD_FAILURE() << scene << ": component type '" << type << "' is not registered";
                    continue;
                }
                auto made = t->make();
                if (dynamic_cast<pt::PairSelection*>(made.get()) ||
                    dynamic_cast<pt::HungryBoyLevel*>(made.get()))
                    scripts.push_back(type);
            }
            if (!descriptor) continue;
            hasDescriptor = true;
            EXPECT_EQ(scripts.size(), 1u)
                << scene << ": the level descriptor's object carries " << scripts.size() << " level scripts";
        }
        EXPECT_EQ(hasDescriptor, isLevel) << scene << ": a level scene has a level descriptor, others not";
    }
}

} // namespace
