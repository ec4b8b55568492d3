// ObjectSelection: the shower story.
#include "ObjectSelection.h"

#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

// Starts the fire's sounds, then lets Story put the fire out once a pair is accepted. The shower
// moves by chained tweens while Story counts fixed waits beside them, so the two meet only through
// their durations.
void ObjectSelection::startLevel() {
    SoundManager::i->Play("fire");
    SoundManager::i->Play("femalegasp");
}

Sequence ObjectSelection::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    Ref<Object> shower = Shower.get(), point = ShowerPoint.get();
    Ref<ParticleSystem> water = rain.get();
    story::scale(*Shower, {1, 1, 1}, 0.8f).onComplete([shower, point, water] {
        story::localMove(*shower, point->position(), 0.8f).onComplete([water] {
            SoundManager::i->Play("shower");
            water->play();
        });
    });
    // Growing and gliding take 0.8 s each, so the rain starts at about 1.6 s and falls for about
    // 2.4 s before the fire stops.
    co_await wait(4);

    // Each direct child of Fire is expected to carry its own ParticleSystem; deeper children are
    // not reached.
    for (size_t k = 0; k < Fire->childCount(); ++k)
        component<ParticleSystem>(childAt(*Fire, k)).stop();
    SoundManager::i->Stop("fire");
    SoundManager::i->Play("girlfabulous");
    GirlAnimator->play("girlhappy");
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
