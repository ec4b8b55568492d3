// OrderShuffling: puts the children of its object into a random order when the scene starts,
// so a panel laid out by sibling order comes up differently on every visit.
#pragma once

#include "engine/Object.h"

namespace pt {

template <class T> class TypeBuilder;

class OrderShuffling : public Component {
  public:
    void start() override;
    static void describe(TypeBuilder<OrderShuffling>& b);
};

} // namespace pt
