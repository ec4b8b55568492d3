// BoyEscapeLevel: the escape level. A robber (Decoit) frightens a boy. One tap sends one item
// to the staging point and its name alone decides: "police" brings the policeman, the robber
// runs off and the level completes; anything else flies back.
//
// The one-item variant of the pair selection: one pick makes a try, the name "police" is right,
// the hint hands learn the outcome at arrival, the indicator is reset at the shake and again at
// the reset, and the story starts 1 s after the match opening.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class BoyEscapeLevel : public PairSelection {
  public:
    Ref<Object> Boy;
    Ref<Object> Decoit;
    Ref<Object> Policeman;

    int picksPerTry() const override { return 1; }
    bool isRight(const Object& o1, const Object*) const override { return o1.name == "police"; }
    float openingWait() const override { return 1; }
    HintAt hintAt() const override { return HintAt::Arrival; }
    ResetIndicatorAt resetIndicatorAt() const override { return ResetIndicatorAt::Both; }
    MatchSoundAt matchSoundAt() const override { return MatchSoundAt::AfterMagic; }

    static void describe(TypeBuilder<BoyEscapeLevel>& b);

  protected:
    void startLevel() override;
    // The steps after the match opening; o2 is null, there is only one item.
    Sequence Story(Object* o1, Object* o2) override;

  private:
    void PlaySound();
};

} // namespace pt
