// Frame costs of the fire-and-shower level, headless: one idle frame, and the whole right-pair
// story (about 11 simulated seconds) as real time per run.
#include "bench_world.h"

#include <benchmark/benchmark.h>

using namespace pt;

namespace {

struct Level : BenchWorld {
    // This first step keeps the frame right after loading out of the idle figure.
    Level() : BenchWorld("Level0") { world->step(1.0 / 60); }
};

void BM_IdleFrame(benchmark::State& state) {
    Level level;
    for (auto _ : state)
        level.world->step(1.0 / 60);
    state.counters["objects"] = double(level.world->objectCount());
}
BENCHMARK(BM_IdleFrame);

void BM_RightPairStory(benchmark::State& state) {
    double simulated = 0;
    for (auto _ : state) {
        // The level is built and torn down with the timer paused.
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        state.ResumeTiming();
        level->tap("/LevelCanvas/selectionpanel/Button2/Shower");
        level->tap("/LevelCanvas/selectionpanel/Button6/Tap");
        // Each tap took two frames, so the timed part is 4 + 660 = 664 frames, about 11.07
        // simulated seconds.
        for (int i = 0; i < 11 * 60; ++i)
            level->world->step(1.0 / 60);
        simulated = level->world->time;
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["simulated_s"] = simulated;
    // kIsRate divides the total by the measured time: 100 means 100 simulated seconds per second.
    state.counters["sim_per_real"] =
        benchmark::Counter(simulated * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RightPairStory)->Unit(benchmark::kMillisecond);

} // namespace
