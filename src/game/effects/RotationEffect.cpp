// RotationEffect: one click listener, added once.
#include "RotationEffect.h"

#include "engine/Components.h"
#include "engine/Registry.h"

namespace pt {

// Awake runs once per component, so reactivating the object adds no second listener.
void RotationEffect::awake() {
    auto* b = object().getComponent<Button>();
    if (!b) return;
    Ref<RotationEffect> self = this;
    b->listeners.push_back([self] {
        if (self) self->Deactive();
    });
}

void RotationEffect::Deactive() { object().setActive(false); }

void RotationEffect::describe(TypeBuilder<RotationEffect>& b) { b.op("Deactive", &RotationEffect::Deactive); }

} // namespace pt
