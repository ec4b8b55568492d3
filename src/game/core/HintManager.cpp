// HintManager: the first one made stays the instance; later ones neither replace it nor go.
#include "HintManager.h"

#include "engine/Registry.h"

namespace pt {

Ref<HintManager> HintManager::instance;

void HintManager::HintClass::describe(Fields<HintClass>& f) {
    f.field("hintlist", &HintClass::hintlist);
}

void HintManager::awake() {
    if (!instance) instance = this;
}

void HintManager::describe(TypeBuilder<HintManager>& b) {
    b.field("HL", &HintManager::HL);
}

} // namespace pt
