// Splash: asks for the banner and, a second later, loads the scene of build index 1 (the menu).
#pragma once

#include "engine/Object.h"
#include "engine/Sequence.h"

namespace pt {

template <class T> class TypeBuilder;

class Splash : public Component {
  public:
    bool over = false;
    void CallNewLevel();
    void onEnable() override;
    static void describe(TypeBuilder<Splash>& b);

  private:
    Sequence Call();
    Sequence _call();
};

} // namespace pt
