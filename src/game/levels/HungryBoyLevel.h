// HungryBoyLevel: the drag-and-drop level. A hungry boy and a cold girl; the food dropped on the
// boy feeds him, the jacket dropped on the girl warms her, in either order. After both tasks the
// panel closes and the level completes 2 s later. The level has no hint button.
#pragma once

#include "engine/Components.h"
#include "engine/Sequence.h"

#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class HungryBoyLevel : public Component {
  public:
    Ref<Animator> BoyHungryAnimator;
    Ref<Object> Donut;
    Ref<Object> StarBurstBoy;
    Ref<Object> StarBurstGirl;
    std::vector<Ref<Object>> JacketPieces;
    Ref<Animator> GirlAnimator;
    Ref<Object> SelectionPanel;

    void BoyFoodFun();
    void GirlJacketFun();
    void start() override;
    static void describe(TypeBuilder<HungryBoyLevel>& b);

  private:
    Sequence LevelComplete();
    // Both tasks done: the items stop answering and the level ends.
    void CheckTasks();
    int taskCounter = 0;
};

} // namespace pt
