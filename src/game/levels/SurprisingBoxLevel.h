// SurprisingBoxLevel: the surprise-box date. The right pair makes a surprise box, the boy gives
// it to the girl (one animator drives the pair of them), and the level completes.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class SurprisingBoxLevel : public PairSelection {
  public:
    Ref<Object> SurpriseBox;
    Ref<Animator> GirlBoyAnimator;

    static void describe(TypeBuilder<SurprisingBoxLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    Sequence StartSound();
};

} // namespace pt
