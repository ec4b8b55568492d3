// DragAndDrop: one draggable item of the hungry-boy level. A press on the item picks it up (its
// pointer-down event calls Tap with the item), the drag-translate component carries it, and the
// release over it drops it: on the character named in targetObjname the task is done through
// HungryBoyLevel and the item goes away; anywhere else it jumps back and pulses.
#pragma once

#include "engine/Object.h"

#include <string>

namespace pt {

template <class T> class TypeBuilder;
class HungryBoyLevel;

class DragAndDrop : public Component {
  public:
    float raycastLength = 10; // a point query has no length; kept for the scene file
    std::string targetObjname;
    bool shouldTap = true;

    void Tap(Object* o);
    void start() override;
    void onPointerUp() override;
    static void describe(TypeBuilder<DragAndDrop>& b);

  private:
    void MoveBack(Object* o);
    void CheckRayCast();

    Ref<Object> Temp;
    Vec3 StartPoint;
    Ref<HungryBoyLevel> _HungryBoyLevel;
};

} // namespace pt
