// RobberLevel: the robbery level, the last of the sequence. The right pair brings out a
// magnifier whose scan (see RobberyAnimEvent) exposes the thief; the level completes after a
// fixed time whether or not the scan got that far.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class RobberLevel : public PairSelection {
  public:
    std::vector<Ref<Animator>> Characters; // kept for the scene; RobberyAnimEvent drives them
    Ref<Object> Magnifier;

    static void describe(TypeBuilder<RobberLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;
};

} // namespace pt
