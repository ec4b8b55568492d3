// LipStickLevel: the humming at the start and the lipstick's entrance.
#include "LipStickLevel.h"

#include "engine/Tween.h"
#include "game/StoryTweens.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"
#include "platform/DragTranslate.h"

namespace pt {

void LipStickLevel::startLevel() {
    SoundManager::i->Play("girlhumming");
}

Sequence LipStickLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    LipStick->setActive(true);
    SoundManager::i->Play("task");
    story::scale(*LipStick, {1, 1, 1}, 0.7f);
    co_await wait(1);

    // The level ends in the drag phase; a player who already holds the lipstick needs no hint.
    if (!component<DragTranslate>(*LipStick).enabled()) LipstickHint->setActive(true);
}

void LipStickLevel::describe(TypeBuilder<LipStickLevel>& b) {
    describeShared(b);
    b.field("LipstickHint", &LipStickLevel::LipstickHint).field("LipStick", &LipStickLevel::LipStick);
}

} // namespace pt
