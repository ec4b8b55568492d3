// The benchmarks' world: the game's types registered once, a throwaway preference file, the
// build list, and the player's input path for taps.
#pragma once

#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/GameTypes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

struct BenchWorld {
    explicit BenchWorld(const std::string& scene = "") {
        // A function-local static is initialised once per process, so the types are registered a
        // single time however many worlds a benchmark builds.
        static bool registered = [] {
            pt::registerEngineTypes();
            pt::registerGameTypes();
            return true;
        }();
        (void)registered;
        // The process id keeps benchmarks running side by side from sharing one preference file.
        prefs = std::filesystem::temp_directory_path() /
                ("pairtales-bench-" + std::to_string(::getpid()) + ".json");
        std::filesystem::remove(prefs);
        world = std::make_unique<pt::World>();
        world->prefs.open(prefs.string());
        world->loadBuildList(pt::assetPath("scenes/build.json"));
        if (!scene.empty()) world->loadNow(scene);
    }
    ~BenchWorld() {
        // The world goes first, so the file is deleted only after its destructor has finished.
        world.reset();
        std::filesystem::remove(prefs);
    }
    void run(double seconds) {
        // The product is truncated: run(0.5) makes 30 steps.
        for (int i = 0; i < int(seconds * 60); ++i)
            world->step(1.0 / 60);
    }
    void tap(const std::string& path) {
        pt::Vec2 p = pt::screenPointOf(*world->findPath(path));
        // Down and Up go into separate steps, so a tap costs two frames of simulated time.
        world->queuePointer({pt::PointerEvent::Down, p});
        world->step(1.0 / 60);
        world->queuePointer({pt::PointerEvent::Up, p});
        world->step(1.0 / 60);
    }
    std::filesystem::path prefs;
    std::unique_ptr<pt::World> world;
};
