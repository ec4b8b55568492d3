// Drawing cost of one frame of the fire-and-shower level at 1080 x 1920 in the software path
// (what a headless screenshot pays): the opening scene, the shower pouring over the fire, and
// the complete panel with its texts and the confetti over it.
#include "bench_world.h"
#include "engine/backend/Offscreen.h"

#include <benchmark/benchmark.h>

using namespace pt;

namespace {

struct Scene : BenchWorld {
    explicit Scene(double secondsAfterPair) : BenchWorld("Level0") {
        run(0.5);
        if (secondsAfterPair < 0) return;
        tap("/LevelCanvas/selectionpanel/Button2/Shower");
        tap("/LevelCanvas/selectionpanel/Button6/Tap");
        run(secondsAfterPair);
    }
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
