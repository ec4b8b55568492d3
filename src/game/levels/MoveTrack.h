// MoveTrack: sits on every track piece of the cycle race. Each physics step it carries its piece
// to the left at 7 units a second and destroys it once it is past X -15; once the race is over
// the piece stands where it is.
#pragma once

#include "engine/Object.h"

namespace pt {

template <class T> class TypeBuilder;
class CycleRaceLevel;

class MoveTrack : public Component {
  public:
    MoveTrack() { needs_ = kNeedsFixedUpdate; }
    void start() override;
    void fixedUpdate() override;
    static void describe(TypeBuilder<MoveTrack>& b);

  private:
    Ref<CycleRaceLevel> _CycleRaceLevel;
};

} // namespace pt
