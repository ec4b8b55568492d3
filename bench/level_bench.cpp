// Per-level costs, headless: loading the scene, one idle frame once it runs, and one frame
// drawn in the software path. Levels are
// taken from the build list, so new levels are measured as they arrive. Also the tween runner
// at 1,000 and 100,000 live tweens.
#include "bench_world.h"
#include "../tests/build_tree_data.h"
#include "engine/backend/Offscreen.h"

#include <benchmark/benchmark.h>

using namespace pt;

namespace {

using Fresh = BenchWorld;

void loadScene(benchmark::State& state, std::string scene) {
    Fresh f("");
    f.world->loadNow(scene); // warm the file cache: measure binding, not the disk
    for (auto _ : state)
        f.world->loadNow(scene);
    state.counters["objects"] = double(f.world->objectCount());
}

void idleFrame(benchmark::State& state, std::string scene) {
    Fresh f(scene);
    for (int i = 0; i < 60; ++i)
        f.world->step(1.0 / 60); // past start-up
    for (auto _ : state)
        f.world->step(1.0 / 60);
}

// One frame drawn at 1080 x 1920 in the software path, with the threads the machine offers.
void renderedFrame(benchmark::State& state, std::string scene) {
    Fresh f(scene);
    for (int i = 0; i < 30; ++i)
        f.world->step(1.0 / 60);
    OffscreenFrame frame(1080, 1920, 0);
    std::string err;
    if (!frame.draw(*f.world, err)) { // warms the texture and text caches
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state)
        frame.draw(*f.world, err);
}

void tweens(benchmark::State& state) {
    Fresh f("");
    Object* root = f.world->createObject("Tweens");
    std::vector<Object*> objs;
    for (int64_t i = 0; i < state.range(0); ++i) {
        Object* o = f.world->createObject("T", root);
        doLocalMove(*o, {1, 2, 0}, 1.0f).setLoops(-1, LoopType::Yoyo);
    }
    double t = 0;
    for (auto _ : state)
        f.world->tweens.update(t += 1.0 / 60);
    state.counters["live"] = double(f.world->tweens.live());
}
BENCHMARK(tweens)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
    pointAtBuildTreeData(); // this may run before that file's own initialiser does
    BenchWorld probe;       // registers the types
    World& w = *probe.world;
    w.loadBuildList(assetPath("scenes/build.json"));
    for (auto& name : w.buildList()) {
        if (!w.hasScene(name)) continue;
        benchmark::RegisterBenchmark(("sceneLoad/" + name).c_str(), loadScene, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("idleFrame/" + name).c_str(), idleFrame, name);
        benchmark::RegisterBenchmark(("renderedFrame/" + name).c_str(), renderedFrame, name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
