// LipStickFunctionality: the lipstick level's drag phase. A press on the lipstick picks it up,
// the drag-translate component carries it, and every physics step in which a collider touches
// the trigger of this object makes the lips redder. Every release sends the lipstick back with a
// pulse; the first release once the colour is full ends the level half a second later.
#pragma once

#include "engine/Components.h"

#include <cstdint>
#include <string>

namespace pt {

template <class T> class TypeBuilder;

class LipStickFunctionality : public Component {
  public:
    LipStickFunctionality() { needs_ = kNeedsUpdate; }

    float raycastLength = 10;  // nothing reads it
    std::string targetObjname; // nothing reads it
    bool shouldTap = true;     // nothing reads it
    Ref<SpriteRenderer> LipsRedness;
    Vec3 raydirection; // nothing reads it
    Ref<Object> LipstickHint;

    void start() override;
    void update() override;
    void onTriggerStay(Collider2D& other) override;
    static void describe(TypeBuilder<LipStickFunctionality>& b);

  private:
    void MoveBack(Object* o);
    void Wait();

    Ref<Object> Temp;
    Vec3 StartPoint;
    bool movingBack = false; // a move back is on its way (it lands in the next tween update)
    float rednessval = 0;
    int32_t vibcounter = 0;
    bool islevelend = false;
};

} // namespace pt
