// BabyCryingLevel: the toy story.
#include "BabyCryingLevel.h"

#include "engine/Tween.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void BabyCryingLevel::startLevel() {
    // Wrong pairs leave the crying alone; only the toy stops it.
    SoundManager::i->Play("babycrying");
}

Sequence BabyCryingLevel::Story(Object* o1, Object* o2) {
    SoundManager::i->Stop("babycrying");
    // "babyhappy" names both the laugh and the animator state.
    SoundManager::i->Play("babyhappy");
    Toy->setActive(true);
    Tears->setActive(false);
    PutPicksAway(o1, o2);
    CryingBabyAnimator->play("babyhappy");
    co_await wait(1.5f);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void BabyCryingLevel::describe(TypeBuilder<BabyCryingLevel>& b) {
    describeShared(b);
    b.field("CryingBabyAnimator", &BabyCryingLevel::CryingBabyAnimator)
        .field("Toy", &BabyCryingLevel::Toy)
        .field("Tears", &BabyCryingLevel::Tears);
}

} // namespace pt
