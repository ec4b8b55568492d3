// PurposeLevel: the love-letter level. An angry boy and a scornful girl; the right pair lets
// the boy write her a letter and hand it over (PurposeAnimEvent passes it on from his
// animation), and the level completes.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class PurposeLevel : public PairSelection {
  public:
    Ref<Animator> BoyAnimator;
    // Kept for the scene file; the letters and the girl are handled by PurposeAnimEvent.
    Ref<Animator> GirlAnimator;
    Ref<Object> LoveLetterBoy, LoveLetterGirl;
    Ref<Object> LoveLetterPoint;

    static void describe(TypeBuilder<PurposeLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    Sequence StartSound();
};

} // namespace pt
