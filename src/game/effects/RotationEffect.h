// RotationEffect: the object that carries a button disappears when the button is clicked.
#pragma once

#include "engine/Object.h"

namespace pt {

template <class T> class TypeBuilder;

class RotationEffect : public Component {
  public:
    void Deactive();
    void awake() override;
    static void describe(TypeBuilder<RotationEffect>& b);
};

} // namespace pt
