// ButtonEffect: a short tap flash; the image shows the after-tap sprite for 0.1 s.
#pragma once

#include "engine/Components.h"

namespace pt {

template <class T> class TypeBuilder;

class ButtonEffect : public Component {
  public:
    std::string AfterTap;
    std::string BeforeTap;
    Ref<Image> TapImage;
    void ChangeButtonEffect();
    void BeforeEffect();
    static void describe(TypeBuilder<ButtonEffect>& b);
};

} // namespace pt
