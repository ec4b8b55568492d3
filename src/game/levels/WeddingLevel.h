// WeddingLevel: the wedding with no cake. A romantic tune plays while the player looks; the right
// pair brings out a cake that grows to full size, every sad face turns happy, and the level
// completes.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class WeddingLevel : public PairSelection {
  public:
    Ref<Object> Cake;
    // Parallel lists: entry i of both is the same character's face.
    std::vector<Ref<Object>> SadExpressions;
    std::vector<Ref<Object>> HappyExpressions;

    static void describe(TypeBuilder<WeddingLevel>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;

  private:
    void SwitchExpressions();
};

} // namespace pt
