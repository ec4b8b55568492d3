// ObjectSelection: the fire-and-shower level. A fire burns and a girl gasps; the right pair
// makes a shower grow, glide over the fire and rain on it; the fire goes out, the girl is
// happy, and the level completes.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class ObjectSelection : public PairSelection {
  public:
    Ref<Object> Fire;
    Ref<ParticleSystem> rain;
    Ref<Object> ShowerPoint;
    Ref<Object> Shower;
    Ref<Animator> GirlAnimator;

    static void describe(TypeBuilder<ObjectSelection>& b);

  protected:
    void startLevel() override;
    Sequence Story(Object* o1, Object* o2) override;
};

} // namespace pt
