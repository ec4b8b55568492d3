// LipStickLevel: the lipstick level's script. The pair selection runs unchanged; the right pair
// does not end the level but brings out the lipstick and a drag hint. LipStickFunctionality
// runs the drag phase that ends it.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class LipStickLevel : public PairSelection {
  public:
    Ref<Object> LipstickHint;
    Ref<Object> LipStick;

    static void describe(TypeBuilder<LipStickLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;
};

} // namespace pt
