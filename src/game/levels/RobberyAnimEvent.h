// RobberyAnimEvent: sits on the magnifier. Its scan clip calls RobberyFoundEvent at the moment
// the lens is over the thief: the money shows, every character turns to its "thief" state and
// the discovery sounds play.
#pragma once

#include "engine/Components.h"
#include "engine/Sequence.h"

#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class RobberyAnimEvent : public Component {
  public:
    std::vector<Ref<Animator>> Characters;
    Ref<Object> ScanParticle;
    Ref<SpriteRenderer> money;
    Ref<Object> arm2;

    void RobberyFoundEvent();
    static void describe(TypeBuilder<RobberyAnimEvent>& b);

  private:
    Sequence Wait();
};

} // namespace pt
