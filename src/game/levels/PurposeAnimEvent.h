// PurposeAnimEvent: the letter hand-over, called by an event of the boy's letter animation
// (it sits on the boy's animator object). The letter moves from his hand to hers, the girl's
// animator wakes, she turns happy and the boy goes back to idle.
#pragma once

#include "engine/Components.h"
#include "engine/Sequence.h"

namespace pt {

template <class T> class TypeBuilder;

class PurposeAnimEvent : public Component {
  public:
    Ref<Object> BoyLoveLetter;
    Ref<Object> GirlLoveLetter;
    Ref<Animator> GirlAnimator; // may start disabled: the hand-over enables it
    Ref<Animator> BoyAnimator;

    void DeactiveLetter();
    static void describe(TypeBuilder<PurposeAnimEvent>& b);

  private:
    Sequence Delay();
};

} // namespace pt
