// BabyCryingLevel: the crying-baby level. The baby cries until the right pair brings a toy;
// the crying stops, the tears go, the baby laughs and the level completes. The hint hand comes
// back at the camera shake of a wrong pair, while the items still sit at the staging point.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class BabyCryingLevel : public PairSelection {
  public:
    Ref<Animator> CryingBabyAnimator;
    Ref<Object> Toy;
    Ref<Object> Tears;

    ResetIndicatorAt resetIndicatorAt() const override { return ResetIndicatorAt::ShakeStep; }
    static void describe(TypeBuilder<BabyCryingLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;
};

} // namespace pt
