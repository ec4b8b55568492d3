// CycleRaceLevel: the cycle race. A girl and a boy ride while the track scrolls past them; the
// right pair straps a booster to the girl's bicycle, she shoots ahead, the boy falls back, the
// finish line slides in under her and the camera pans after them.
//
// Besides the story it owns the endless track: a fresh piece from TrackTemplate every timegap
// seconds until islevelend. The pieces move themselves (MoveTrack).
#pragma once

#include "game/mechanics/PairSelection.h"

#include <string>

namespace pt {

class CycleRaceLevel : public PairSelection {
  public:
    Ref<ParticleSystem> PowerParticle;
    Ref<Object> FinishLineEndPoint;
    std::string TrackTemplate; // the name of the track piece template
    Ref<Object> SpeedBooster;
    Ref<Object> FinishLine;
    Ref<Object> Girl;
    Ref<Object> Boy;
    float timegap = 1;
    // Set once the girl's boost move is over: the track stops and no more pieces are made.
    bool islevelend = false;

    static void describe(TypeBuilder<CycleRaceLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    Sequence InstantiateTrack();
    Sequence StartSound();
    void BoostStep();
    void FinishStep();
};

} // namespace pt
