// KeyDoorLevel: the locked-door level. A scared boy stands before a closed door; the right pair
// brings a key that turns in the lock and fades, the door opens, the boy gives a thumbs-up,
// walks in, and the door swings behind him. The key and the door run as a chain of tween
// callbacks beside the timed story; only their durations keep the two in step. The hint hand
// comes back at the camera shake of a wrong pair, while the items still sit at the staging point.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class KeyDoorLevel : public PairSelection {
  public:
    Ref<Object> OpenDoor;
    Ref<Object> CloseDoor;
    Ref<Object> Key;
    Ref<Animator> BoyAnimator;
    Ref<Object> Boy;
    Ref<Object> BoyEndPoint;

    ResetIndicatorAt resetIndicatorAt() const override { return ResetIndicatorAt::ShakeStep; }
    static void describe(TypeBuilder<KeyDoorLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    // The key chain: unlock, fade, open the door, thumbs-up; each step starts when the last ends.
    void KeyTurn();
};

} // namespace pt
