// LipStickFunctionality: pick-up, release, the contact steps and the level end.
#include "LipStickFunctionality.h"

#include "engine/Journal.h"
#include "engine/Physics2D.h"
#include "engine/Registry.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "platform/DragTranslate.h"

#include <cstdio>

namespace pt {

void LipStickFunctionality::start() {
    shouldTap = true;
}

// Pick-up first, then release: a press and a release in one frame do both.
void LipStickFunctionality::update() {
    const PointerState& p = world().pointer();
    if (p.wentDown && !islevelend) {
        Vec3 at = need(Camera::main(), "the main camera").screenToWorld(p.position);
        Collider2D* hit = Physics2D::raycast({at.x, at.y});
        if (hit && hit->object().name == "lipstick") {
            Object& stick = hit->object();
            LipstickHint->setActive(false);
            story::scale(stick, {1, 1, 1}, 0.1f);
            VibrationManager::Instance().LightVibration();
            shouldTap = false;
            Temp = &stick;
            // A press in the frame right after a release finds the lipstick still at the drop
            // spot, its move back not yet run: it keeps the home it is going back to.
            if (!movingBack) StartPoint = stick.position();
            component<DragTranslate>(stick).setEnabled(true);
        }
    }
    if (p.wentUp && !islevelend) {
        if (Temp) {
            component<DragTranslate>(*Temp).setEnabled(false);
            MoveBack(Temp.get());
        }
        if (rednessval >= 1.0f) {
            SoundManager::i->Play("femalesigh");
            islevelend = true;
            LipstickHint->setActive(false);
            world().schedule(*this, 0.5f, [this] { Wait(); });
        }
    }
}

void LipStickFunctionality::MoveBack(Object* o) {
    Ref<Object> stick = o;
    Ref<LipStickFunctionality> self = this;
    // StartPoint is a world position used as a local one: the lipstick is a scene root.
    movingBack = true;
    doLocalMove(*o, StartPoint, 0.001f).onComplete([stick, self] {
        if (self) self->movingBack = false;
        story::scale(*stick, stick->localScale * 1.15f, 0.1f).setLoops(2, LoopType::Yoyo).onComplete([self] {
            if (self) self->shouldTap = true;
        });
    });
}

void LipStickFunctionality::onTriggerStay(Collider2D&) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", double(rednessval));
    logInfo(text);
    rednessval += 0.02f;
    if (rednessval > 1.0f) return; // full colour: later steps change nothing
    ++vibcounter;
    if (vibcounter % 6 == 0) VibrationManager::Instance().LightVibration();
    Color c = LipsRedness->color;
    c.a = rednessval;
    LipsRedness->color = c;
}

void LipStickFunctionality::Wait() {
    world().destroy(object().getComponent<Collider2D>());
    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void LipStickFunctionality::describe(TypeBuilder<LipStickFunctionality>& b) {
    b.field("raycastLength", &LipStickFunctionality::raycastLength)
        .readOnly("Temp", &LipStickFunctionality::Temp)
        .readOnly("StartPoint", &LipStickFunctionality::StartPoint)
        .field("targetObjname", &LipStickFunctionality::targetObjname)
        .field("shouldTap", &LipStickFunctionality::shouldTap)
        .field("LipsRedness", &LipStickFunctionality::LipsRedness)
        .readOnly("rednessval", &LipStickFunctionality::rednessval)
        .field("raydirection", &LipStickFunctionality::raydirection)
        .readOnly("vibcounter", &LipStickFunctionality::vibcounter)
        .field("LipstickHint", &LipStickFunctionality::LipstickHint)
        .readOnly("islevelend", &LipStickFunctionality::islevelend);
}

} // namespace pt
