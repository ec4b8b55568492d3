// The game's component types, by the names scene files use.
#include "GameTypes.h"

#include "core/GameManager.h"
#include "core/HintManager.h"
#include "core/LevelEssentials.h"
#include "engine/Registry.h"
#include "feedback/SoundManager.h"
#include "levels/ObjectSelection.h"

namespace pt {

void registerGameTypes() {
    auto& r = Registry::get();
    r.add<GameManager>("GameManager");
    r.add<LevelEssentials>("LevelEssentials");
    r.add<HintManager>("HintManager");
    r.add<SoundManager>("SoundManager");
    r.add<ObjectSelection>("ObjectSelection");
}

} // namespace pt
