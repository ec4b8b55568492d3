// Drag-translate stand-in: follows the pointer's movement while enabled.
#include "DragTranslate.h"

#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/World.h"

namespace pt {

// Enabled in the middle of a hold: follow from where the pointer is now.
void DragTranslate::onEnable() {
    last_ = world().pointer().position;
}

void DragTranslate::update() {
    const PointerState& p = world().pointer();
    Vec2 from = last_;
    last_ = p.position;
    if (p.wentDown || !(p.held || p.wentUp)) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    Vec3 delta = cam->screenToWorld(p.position) - cam->screenToWorld(from);
    if (delta.x == 0 && delta.y == 0) return;
    object().setPosition(object().position() + delta);
}

void DragTranslate::describe(TypeBuilder<DragTranslate>&) {}

} // namespace pt
