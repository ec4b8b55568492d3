// RobberLevel: the magnifier story; marks its descriptor as the last level.
#include "RobberLevel.h"

#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void RobberLevel::startLevel() {
    SoundManager::i->Play("whisper");
    // After this level the sequence starts again at the first one.
    need(world().findFirst<LevelEssentials>(), "the scene's LevelEssentials").isLastLevel = true;
}

Sequence RobberLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    co_await wait(0.2f);

    Magnifier->setActive(true);
    Ref<Object> magnifier = Magnifier.get();
    story::scale(*Magnifier, {1, 1, 1}, 0.4f).onComplete([magnifier] {
        SoundManager::i->Play("maleah");
        component<Animator>(*magnifier).setEnabled(true);
    });
    co_await wait(2);
    // The level does not wait for the scan to find anyone.
    co_await wait(7);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void RobberLevel::describe(TypeBuilder<RobberLevel>& b) {
    describeShared(b);
    b.field("Characters", &RobberLevel::Characters).field("Magnifier", &RobberLevel::Magnifier);
}

} // namespace pt
