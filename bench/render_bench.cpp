// Drawing cost of one frame of the fire-and-shower level at 1080 x 1920 in the software path
// (what a headless screenshot pays): the opening scene, the shower pouring over the fire, and
// the complete panel with its texts and the confetti over it.
#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "engine/backend/Offscreen.h"
#include "game/GameTypes.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace pt;

namespace {

struct Scene {
    explicit Scene(double secondsAfterPair) {
        static bool registered = [] {
            registerEngineTypes();
            registerGameTypes();
            return true;
        }();
        (void)registered;
        prefs = std::filesystem::temp_directory_path() / "pairtales-render-bench-prefs.json";
        std::filesystem::remove(prefs);
        world = std::make_unique<World>();
        world->prefs.open(prefs.string());
        world->loadBuildList(assetPath("scenes/build.json"));
        world->loadNow("Level0");
        run(0.5);
        if (secondsAfterPair < 0) return;
        tap("/LevelCanvas/selectionpanel/Button2/Shower");
        tap("/LevelCanvas/selectionpanel/Button6/Tap");
        run(secondsAfterPair);
    }
    ~Scene() {
        world.reset();
        std::filesystem::remove(prefs);
    }
    void run(double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i)
            world->step(1.0 / 60);
    }
    void tap(const std::string& path) {
        Vec2 p = screenPointOf(*world->findPath(path));
        world->queuePointer({PointerEvent::Down, p});
        world->step(1.0 / 60);
        world->queuePointer({PointerEvent::Up, p});
        world->step(1.0 / 60);
    }
    std::filesystem::path prefs;
    std::unique_ptr<World> world;
};

// state.range(0): drawing threads (0: as many as the machine offers, up to 8).
void drawFrames(benchmark::State& state, double secondsAfterPair) {
    Scene scene(secondsAfterPair);
    OffscreenFrame frame(1080, 1920, int(state.range(0)));
    std::string err;
    if (!frame.draw(*scene.world, err)) { // warms the texture and text caches
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state)
        frame.draw(*scene.world, err);
}

void BM_DrawOpening(benchmark::State& state) {
    drawFrames(state, -1);
}
void BM_DrawShowerOverFire(benchmark::State& state) {
    drawFrames(state, 4);
}
void BM_DrawCompletePanel(benchmark::State& state) {
    drawFrames(state, 8);
}
BENCHMARK(BM_DrawOpening)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawShowerOverFire)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawCompletePanel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
