// CycleRaceLevel: the endless track, the riders' taunts and the booster story.
#include "CycleRaceLevel.h"

#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"

namespace pt {

// Where the boy ends the race: behind the girl, still in the frame once the camera has panned.
static constexpr float kBoyEndX = 1.2f;

void CycleRaceLevel::startLevel() {
    startSequence(*this, InstantiateTrack());
    SoundManager::i->Play("cycling");
    startSequence(*this, StartSound());
}

// One piece per run. The run already waiting when the race ends still lays its piece, so at most
// one piece comes after the end.
Sequence CycleRaceLevel::InstantiateTrack() {
    if (islevelend) co_return;
    co_await wait(timegap);

    world().instantiate(TrackTemplate);
    startSequence(*this, InstantiateTrack());
}

Sequence CycleRaceLevel::StartSound() {
    co_await wait(0.5f);
    SoundManager::i->Play("girlannoying");
    co_await wait(0.4f);
    SoundManager::i->Play("boylaugh");
}

Sequence CycleRaceLevel::Story(Object* o1, Object* o2) {
    PutPicksAway(o1, o2);
    SpeedBooster->setActive(true);
    story::scale(*SpeedBooster, {1, 1, 1}, 0.7f).onComplete([this] { BoostStep(); });
    co_return;
}

void CycleRaceLevel::BoostStep() {
    PowerParticle->play();
    SoundManager::i->Play("booster");
    childAt(*SpeedBooster, 0).setActive(true);
    FinishLine->setActive(true);
    story::localMoveX(*Girl, 2.51f, 1).onComplete([this] { islevelend = true; });
    Object& cam = need(Camera::main(), "the main camera").object();
    story::localMoveX(cam, 3, 2.5f).onComplete([this] {
        startSequence(*this, GameManager::instance->LevelCompleteRoutine());
    });
    // The boy keeps his pace while the camera pans after her: he drops back to the left edge of
    // the picture and is still there, whole, when the level pays.
    story::localMoveX(*Boy, kBoyEndX, 1.5f);
    component<Animator>(*Girl).speed = 1.5f;
    // The end point is read now: a world X used as the finish line's local X.
    float endX = FinishLineEndPoint->position().x;
    story::localMoveX(*FinishLine, endX, 1.5f).onComplete([this] { FinishStep(); });
}

void CycleRaceLevel::FinishStep() {
    component<Animator>(*Girl).setEnabled(false);
    SoundManager::i->Stop("cycling");
    SoundManager::i->Play("girlevil");
    PowerParticle->stop();
}

void CycleRaceLevel::describe(TypeBuilder<CycleRaceLevel>& b) {
    describeShared(b);
    b.field("PowerParticle", &CycleRaceLevel::PowerParticle)
        .field("FinishLineEndPoint", &CycleRaceLevel::FinishLineEndPoint)
        .field("TrackTemplate", &CycleRaceLevel::TrackTemplate)
        .field("SpeedBooster", &CycleRaceLevel::SpeedBooster)
        .field("FinishLine", &CycleRaceLevel::FinishLine)
        .field("Girl", &CycleRaceLevel::Girl)
        .field("Boy", &CycleRaceLevel::Boy)
        .field("timegap", &CycleRaceLevel::timegap)
        .field("islevelend", &CycleRaceLevel::islevelend);
}

} // namespace pt
