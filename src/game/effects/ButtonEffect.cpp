// ButtonEffect: flash on, and a scheduled call back.
#include "ButtonEffect.h"

#include "engine/Registry.h"
#include "engine/World.h"

namespace pt {

// Shows the AfterTap sprite on TapImage and schedules BeforeEffect to end the flash.
void ButtonEffect::ChangeButtonEffect() {
    TapImage->sprite = AfterTap;
    Ref<ButtonEffect> self = this;
    world().schedule(*this, 0.1f, [self] { self->BeforeEffect(); });
}

// Restores the sprite named in BeforeTap, not the one shown before the tap, so that field must
// name the resting picture.
void ButtonEffect::BeforeEffect() { TapImage->sprite = BeforeTap; }

void ButtonEffect::describe(TypeBuilder<ButtonEffect>& b) {
    b.field("AfterTap", &ButtonEffect::AfterTap)
        .field("BeforeTap", &ButtonEffect::BeforeTap)
        .field("TapImage", &ButtonEffect::TapImage)
        .op("ChangeButtonEffect", &ButtonEffect::ChangeButtonEffect)
        .op("BeforeEffect", &ButtonEffect::BeforeEffect);
}

} // namespace pt
