// RobberyAnimEvent: the discovery, and the second arm and sounds that follow it.
#include "RobberyAnimEvent.h"

#include "engine/Registry.h"
#include "game/feedback/SoundManager.h"

namespace pt {

void RobberyAnimEvent::RobberyFoundEvent() {
    ScanParticle->setActive(true);
    for (auto& character : Characters)
        character->setBool("thief", true);
    SoundManager::i->Play("scanclip");
    startSequence(*this, Wait());
    // Out of the masks' reach: the money stays in view wherever the lens goes next.
    money->maskInteraction = "none";
}

Sequence RobberyAnimEvent::Wait() {
    co_await wait(0.4f);

    arm2->setActive(true);
    co_await wait(0.5f);

    SoundManager::i->Play("robberyfound");
    co_await wait(0.5f);

    SoundManager::i->Play("robberclip");
}

void RobberyAnimEvent::describe(TypeBuilder<RobberyAnimEvent>& b) {
    b.field("Characters", &RobberyAnimEvent::Characters)
        .field("ScanParticle", &RobberyAnimEvent::ScanParticle)
        .field("money", &RobberyAnimEvent::money)
        .field("arm2", &RobberyAnimEvent::arm2)
        .op("RobberyFoundEvent", &RobberyAnimEvent::RobberyFoundEvent);
}

} // namespace pt
