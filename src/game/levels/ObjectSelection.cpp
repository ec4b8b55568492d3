// ObjectSelection: the shower story.
#include "ObjectSelection.h"

#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void ObjectSelection::startLevel() {
    SoundManager::i->Play("fire");
    SoundManager::i->Play("femalegasp");
}

Sequence ObjectSelection::Story(Object* o1, Object* o2) {
    doScale(*o1, {0, 0, 0}, 0.5f).setEase(Ease::Linear);
    Ref<Object> panel = selectionpanel.get();
    doScale(*o2, {0, 0, 0}, 0.5f).setEase(Ease::Linear).onComplete([panel] { panel->setActive(false); });
    Ref<Object> shower = Shower.get(), point = ShowerPoint.get();
    Ref<ParticleSystem> water = rain.get();
    doScale(*Shower, {1, 1, 1}, 0.8f).setEase(Ease::Linear).onComplete([shower, point, water] {
        doLocalMove(*shower, point->position(), 0.8f).setEase(Ease::Linear).onComplete([water] {
            SoundManager::i->Play("shower");
            water->play();
        });
    });
    co_await wait(4);

    for (size_t k = 0; k < Fire->childCount(); ++k)
        component<ParticleSystem>(childAt(*Fire, k)).stop();
    SoundManager::i->Stop("fire");
    SoundManager::i->Play("girlfabulous");
    GirlAnimator->Play("girlhappy");
    co_await wait(2);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void ObjectSelection::describe(TypeBuilder<ObjectSelection>& b) {
    describeShared(b);
    b.field("Fire", &ObjectSelection::Fire)
        .field("rain", &ObjectSelection::rain)
        .field("ShowerPoint", &ObjectSelection::ShowerPoint)
        .field("Shower", &ObjectSelection::Shower)
        .field("GirlAnimator", &ObjectSelection::GirlAnimator);
}

} // namespace pt
