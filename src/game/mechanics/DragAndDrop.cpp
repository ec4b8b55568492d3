// DragAndDrop: pick-up, drop, the jump back and the drop test under the item.
#include "DragAndDrop.h"

#include "engine/Physics2D.h"
#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/Need.h"
#include "game/feedback/VibrationManager.h"
#include "game/levels/HungryBoyLevel.h"
#include "platform/DragTranslate.h"

namespace pt {

void DragAndDrop::start() {
    _HungryBoyLevel = world().findFirst<HungryBoyLevel>();
    shouldTap = true;
}

void DragAndDrop::Tap(Object* o) {
    if (!shouldTap) return; // being dragged or still pulsing
    Object& item = need(o, "the tapped item");
    story::scale(item, {1, 1, 1}, 0.1f);
    VibrationManager::Instance().LightVibration();
    Temp = &item;
    shouldTap = false;
    StartPoint = item.position();
    component<DragTranslate>(item).setEnabled(true);
}

// The release over the item: back it goes, then the test under it decides whether it stays away.
void DragAndDrop::onPointerUp() {
    if (Temp) {
        component<DragTranslate>(*Temp).setEnabled(false);
        MoveBack(Temp.get());
    }
    CheckRayCast();
}

void DragAndDrop::MoveBack(Object* o) {
    Ref<Object> item = o;
    Ref<DragAndDrop> self = this;
    // StartPoint is a world position used as a local one: the items' parent sits at the origin.
    doLocalMove(*o, StartPoint, 0.001f).onComplete([item, self] {
        story::scale(*item, item->localScale * 1.15f, 0.1f).setLoops(2, LoopType::Yoyo).onComplete([self] {
            if (self) self->shouldTap = true;
        });
    });
}

void DragAndDrop::CheckRayCast() {
    Vec3 p = object().position();
    Collider2D* hit = Physics2D::raycast({p.x, p.y}); // the dragged items sit on the ignored layer
    if (!hit || hit->object().name != targetObjname) return;
    Object& found = hit->object();
    childAt(found, 0).setActive(true);
    if (targetObjname == "boy") {
        childAt(found, 1).setActive(false);
        _HungryBoyLevel->BoyFoodFun();
    } else if (targetObjname == "girl") {
        childAt(found, 1).setActive(false);
        _HungryBoyLevel->GirlJacketFun();
    } else {
        return;
    }
    object().setActive(false);
}

void DragAndDrop::describe(TypeBuilder<DragAndDrop>& b) {
    b.field("raycastLength", &DragAndDrop::raycastLength)
        .readOnly("Temp", &DragAndDrop::Temp)
        .readOnly("StartPoint", &DragAndDrop::StartPoint)
        .field("targetObjname", &DragAndDrop::targetObjname)
        .field("shouldTap", &DragAndDrop::shouldTap)
        .readOnly("_HungryBoyLevel", &DragAndDrop::_HungryBoyLevel)
        .op("Tap", &DragAndDrop::Tap);
}

} // namespace pt
