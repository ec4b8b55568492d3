// UmbrellaLevel: the umbrella story.
#include "UmbrellaLevel.h"

#include "engine/Tween.h"
#include "game/core/GameManager.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void UmbrellaLevel::startLevel() {
    // A replay may start while the umbrella's rain of the last visit is still sounding.
    SoundManager::i->Stop("rainumbrella");
    // "rain" keeps going under the story; the next level load stops it.
    SoundManager::i->Play("rain");
}

Sequence UmbrellaLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    Umbrella->setActive(true);
    SoundManager::i->Play("rainumbrella");
    FancyBoyAnimator->play("fancyboyumbrella");
    co_await wait(0.5f);

    SoundManager::i->Play("girlhappy");
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void UmbrellaLevel::describe(TypeBuilder<UmbrellaLevel>& b) {
    describeShared(b);
    b.field("Umbrella", &UmbrellaLevel::Umbrella).field("FancyBoyAnimator", &UmbrellaLevel::FancyBoyAnimator);
}

} // namespace pt
