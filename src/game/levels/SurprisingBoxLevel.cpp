// SurprisingBoxLevel: the surprise-box story.
#include "SurprisingBoxLevel.h"

#include "engine/Tween.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void SurprisingBoxLevel::startLevel() {
    startSequence(*this, StartSound());
}

// The date's opening lines; taps are accepted meanwhile.
Sequence SurprisingBoxLevel::StartSound() {
    SoundManager::i->Play("girlromantic");
    co_await wait(1);

    SoundManager::i->Play("boydatemock");
}

Sequence SurprisingBoxLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    SurpriseBox->setActive(true);
    Ref<Animator> couple = GirlBoyAnimator.get();
    // The box is given only once it has reached full size.
    story::scale(*SurpriseBox, {1, 1, 1}, 0.7f).setDelay(0.3f).onComplete([couple] {
        SoundManager::i->Play("femaledate");
        couple->setBool("give", true);
    });
    co_await wait(1.5f);

    SoundManager::i->Play("boyyeh");
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void SurprisingBoxLevel::describe(TypeBuilder<SurprisingBoxLevel>& b) {
    describeShared(b);
    b.field("SurpriseBox", &SurprisingBoxLevel::SurpriseBox)
        .field("GirlBoyAnimator", &SurprisingBoxLevel::GirlBoyAnimator);
}

} // namespace pt
