// PurposeLevel: the letter story.
#include "PurposeLevel.h"

#include "engine/Tween.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void PurposeLevel::startLevel() {
    startSequence(*this, StartSound());
}

// The quarrel at the start; it does not hold back the player's taps.
Sequence PurposeLevel::StartSound() {
    SoundManager::i->Play("boyangry");
    co_await wait(1);

    SoundManager::i->Play("femaleevil");
}

Sequence PurposeLevel::Story(Object* o1, Object* o2) {
    story::scale(*o1, {0, 0, 0}, 0.5f);
    story::scale(*o2, {0, 0, 0}, 0.5f);
    co_await wait(0.7f);

    selectionpanel->setActive(false);
    BoyAnimator->play("loveletteranim");
    SoundManager::i->Play("boyletter");
    co_await wait(1);

    SoundManager::i->Play("girlpurpose");
    co_await wait(2.5f);

    // The level completes here, once, whether or not the boy's animation got the letter across;
    // the hand-over sequence of PurposeAnimEvent ends without paying a second time.
    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void PurposeLevel::describe(TypeBuilder<PurposeLevel>& b) {
    describeShared(b);
    b.field("BoyAnimator", &PurposeLevel::BoyAnimator)
        .field("GirlAnimator", &PurposeLevel::GirlAnimator)
        .field("LoveLetterBoy", &PurposeLevel::LoveLetterBoy)
        .field("LoveLetterGirl", &PurposeLevel::LoveLetterGirl)
        .field("LoveLetterPoint", &PurposeLevel::LoveLetterPoint);
}

} // namespace pt
