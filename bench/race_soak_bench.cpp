// Soak of the cycle-race level: left alone for one simulated hour (no pick, so the track never
// stops), it must keep a bounded number of objects and flat memory. Reported as counters: the
// objects and track pieces at the end and at their peak, the live sequences and tweens at the
// end, the process's peak resident memory, and how much the resident memory grew after the first
// simulated minute (the level's warm-up: sprites, clips and sounds loaded once).
#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/GameTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace pt;

namespace {

// A line such as "VmHWM:  12345 kB" of /proc/self/status, in kB; -1 when absent.
double statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
    return -1;
}

void BM_RaceSoakHour(benchmark::State& state) {
    registerEngineTypes();
    registerGameTypes();
    auto prefs = std::filesystem::temp_directory_path() / "pairtales-race-soak-prefs.json";
    constexpr int kFps = 60, kSeconds = 3600;
    size_t objectsEnd = 0, objectsPeak = 0, piecesEnd = 0, piecesPeak = 0, sequences = 0, tweens = 0;
    double rssAfterMinute = 0, rssEnd = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(prefs);
        auto world = std::make_unique<World>();
        world->prefs.open(prefs.string());
        world->loadBuildList(assetPath("scenes/build.json"));
        world->loadNow("Level8");
        state.ResumeTiming();
        for (int f = 1; f <= kSeconds * kFps; ++f) {
            world->step(1.0 / kFps);
            if (f % kFps) continue;
            // Once a simulated second: the counts are a walk over the tree, kept off the frame path.
            objectsPeak = std::max(objectsPeak, world->objectCount());
            piecesPeak = std::max(piecesPeak, world->findByName("TrackPiece").size());
            if (f == 60 * kFps) rssAfterMinute = statusKb("VmRSS");
        }
        objectsEnd = world->objectCount();
        piecesEnd = world->findByName("TrackPiece").size();
        sequences = world->liveSequences();
        tweens = world->tweens.live();
        rssEnd = statusKb("VmRSS");
        state.PauseTiming();
        world.reset();
        std::filesystem::remove(prefs);
        state.ResumeTiming();
    }
    state.counters["simulated_s"] = kSeconds;
    state.counters["objects_end"] = double(objectsEnd);
    state.counters["objects_peak"] = double(objectsPeak);
    state.counters["pieces_end"] = double(piecesEnd);
    state.counters["pieces_peak"] = double(piecesPeak);
    state.counters["sequences_end"] = double(sequences);
    state.counters["tweens_end"] = double(tweens);
    state.counters["peak_rss_kB"] = statusKb("VmHWM");
    state.counters["rss_growth_after_1min_kB"] = rssEnd - rssAfterMinute;
}
BENCHMARK(BM_RaceSoakHour)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
