// PurposeAnimEvent: the hand-over and the short sequence after it.
#include "PurposeAnimEvent.h"

#include "engine/Registry.h"

namespace pt {

void PurposeAnimEvent::DeactiveLetter() {
    BoyLoveLetter->setActive(false);
    GirlLoveLetter->setActive(true);
    GirlAnimator->setEnabled(true);
    startSequence(*this, Delay());
}

// Each hand-over runs its own; the level's story script completes the level, not this one.
Sequence PurposeAnimEvent::Delay() {
    co_await wait(0.4f);

    GirlAnimator->setBool("happy", true);
    co_await wait(0.3f);

    BoyAnimator->play("Letterboyidle");
}

void PurposeAnimEvent::describe(TypeBuilder<PurposeAnimEvent>& b) {
    b.field("BoyLoveLetter", &PurposeAnimEvent::BoyLoveLetter)
        .field("GirlLoveLetter", &PurposeAnimEvent::GirlLoveLetter)
        .field("GirlAnimator", &PurposeAnimEvent::GirlAnimator)
        .field("BoyAnimator", &PurposeAnimEvent::BoyAnimator)
        .op("DeactiveLetter", &PurposeAnimEvent::DeactiveLetter);
}

} // namespace pt
