// JeepFuelLevel: the refuelling story and the drive-off.
#include "JeepFuelLevel.h"

#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

// Drives the refuelling through tween callbacks and fixed waits that only their durations keep in
// step. Story shows the can, flips the lid and lets the fuel run; the can's departure then starts
// waitMove, which sends the jeep off and completes the level. playTyre replays the state its
// animator already holds, so the same call serves at the start and at the drive-off.
void JeepFuelLevel::playTyre(Object& tyre) {
    Animator& a = component<Animator>(tyre);
    a.play(a.state);
}

void JeepFuelLevel::startLevel() {
    playTyre(*jeeptireleft);
    playTyre(*jeeptireright);
    SoundManager::i->Play("jeepsound");
    // The scream comes 3 s in, whatever the player has done by then.
    Ref<JeepFuelLevel> self = this;
    world().schedule(*this, 3, [self] { self->StartSound(); });
}

void JeepFuelLevel::StartSound() {
    SoundManager::i->Play("femalescream");
}

Sequence JeepFuelLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    FuelCane->setActive(true);
    Ref<Object> lid = Lid.get(), liquid = FuelLiquid.get();
    story::scale(*FuelCane, {1, 1, 1}, 0.7f).onComplete([lid, liquid] {
        // Mirrored in x: the lid swings over its hinge.
        story::scale(*lid, {-1, 1, 0}, 0.7f).onComplete([liquid] {
            liquid->setActive(true);
            SoundManager::i->Play("fuel");
        });
    });
    // Can and lid take 0.7 s each, so the fuel starts at about 1.4 s and pours for about 1.6 s;
    // longer tweens need a longer wait.
    co_await wait(3);

    component<ParticleSystem>(*FuelLiquid).stop();
    // The can is away after 0.5 s; the lid starts back at 1 s and is shut at 1.7 s, before the
    // jeep moves at about 2.5 s.
    doScale(*Lid, {1, 1, 1}, 0.7f).setDelay(1);
    Ref<JeepFuelLevel> self = this;
    // Story ends once this move is started; the rest of the level hangs on its callback.
    doLocalMove(*FuelCane, {8.9f, 4, 1}, 0.5f).onComplete([self] {
        SoundManager::i->Play("girlhappyfuel");
        startSequence(*self, self->waitMove());
    });
}

Sequence JeepFuelLevel::waitMove() {
    co_await wait(1);

    component<Animator>(*FuelGirl).setBool("happy", true);
    for (auto& part : Girlparts)
        story::fade(*part, 0, 0.3f);
    co_await wait(1);

    playTyre(*jeeptireleft);
    playTyre(*jeeptireright);
    Ref<JeepFuelLevel> self = this;
    story::localMoveX(*jeep, 13.11f, 2).onComplete([self] {
        startSequence(*self, GameManager::instance->LevelCompleteRoutine());
    });
}

void JeepFuelLevel::describe(TypeBuilder<JeepFuelLevel>& b) {
    describeShared(b);
    b.field("Lid", &JeepFuelLevel::Lid)
        .field("FuelCane", &JeepFuelLevel::FuelCane)
        .field("FuelLiquid", &JeepFuelLevel::FuelLiquid)
        .field("FuelGirl", &JeepFuelLevel::FuelGirl)
        .field("jeep", &JeepFuelLevel::jeep)
        .field("jeeptireleft", &JeepFuelLevel::jeeptireleft)
        .field("jeeptireright", &JeepFuelLevel::jeeptireright)
        .field("Girlparts", &JeepFuelLevel::Girlparts);
}

} // namespace pt
