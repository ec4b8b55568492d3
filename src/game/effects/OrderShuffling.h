// OrderShuffling: puts the children of its object into a random order when the scene starts,
// so a panel laid out by sibling order comes up differently on every visit. It shuffles as the
// scene comes up (before the first frame's input), so a tap in that frame lands on the button
// that is drawn there.
#pragma once

#include "engine/Object.h"

namespace pt {

template <class T> class TypeBuilder;

class OrderShuffling : public Component {
  public:
    void awake() override;
    static void describe(TypeBuilder<OrderShuffling>& b);
};

} // namespace pt
