// Fuzz target: the scene loader, fed scene files of any shape. A bad file must end in a clear
// SceneError, never a crash.
#include "engine/Components.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/GameTypes.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        pt::registerEngineTypes();
        pt::registerGameTypes();
        return true;
    }();
    (void)once;
    nlohmann::json j =
        nlohmann::json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (j.is_discarded()) return 0;
    pt::World w;
    try {
        w.loadParsed("Fuzz", 0, "fuzz.json", j);
        for (int i = 0; i < 3; ++i)
            w.step(1.0 / 60);
        (void)w.dump();
    } catch (const pt::SceneError&) {
    }
    return 0;
}
