// In-process fixture: a world with the real manager template, its journal captured.
#pragma once

#include "engine/Components.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>

// Runs the real Manager template in a world inside the test process, so a test can step frames and
// look at the result directly. Journal events, including those from setup, reach the events vector
// through the observer, and count searches that vector. The accessors dereference the managers'
// static pointers, so they are usable only once SetUp has made the Manager.
class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        pt::registerEngineTypes();
        pt::registerGameTypes();
        world = std::make_unique<pt::World>();
        // The process id keeps test processes running side by side off each other's preferences.
        prefsFile = std::filesystem::temp_directory_path() /
                    ("pairtales-fixture-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(prefsFile);
        world->prefs.open(prefsFile.string());
        // Set before the Manager is made, so events from its creation and first frame are captured
        // too.
        pt::journal().observer = [this](const nlohmann::json& e) { events.push_back(e); };
        manager = world->instantiate("Manager");
        step();
    }
    void TearDown() override {
        // The observer captures this fixture, so it goes before the world and the fixture do.
        pt::journal().observer = nullptr;
        world.reset();
        std::filesystem::remove(prefsFile);
    }
    // Sixty frames make one simulated second.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world->step(1.0 / 60);
    }
    // With a key but no value, only events whose field is null count.
    size_t count(const std::string& event, const std::string& key = "",
                 const nlohmann::json& value = {}) const {
        size_t n = 0;
        for (auto& e : events)
            if (e["event"] == event && (key.empty() || (e.contains(key) && e[key] == value))) ++n;
        return n;
    }
    pt::SoundManager& sounds() { return *pt::SoundManager::i; }
    pt::GameManager& gm() { return *pt::GameManager::instance; }
    pt::AudioSource& source(const std::string& name) {
        for (auto& s : sounds().sounds)
            if (s.name == name) return *s.source;
        throw std::runtime_error("no sound " + name);
    }

    std::unique_ptr<pt::World> world;
    std::filesystem::path prefsFile;
    std::vector<nlohmann::json> events;
    pt::Object* manager = nullptr;
};
