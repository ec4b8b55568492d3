// UmbrellaLevel: the rain level. Rain falls on a well-dressed boy; the right pair opens an
// umbrella over him, his animator plays its umbrella state, a happy sound follows, and the
// level completes. The hint hand comes back at the camera shake of a wrong pair, while the
// items still sit at the staging point.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class UmbrellaLevel : public PairSelection {
  public:
    Ref<Object> Umbrella;
    Ref<Animator> FancyBoyAnimator;

    ResetIndicatorAt resetIndicatorAt() const override { return ResetIndicatorAt::ShakeStep; }
    static void describe(TypeBuilder<UmbrellaLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;
};

} // namespace pt
