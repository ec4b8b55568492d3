// BoyEscapeLevel: the escape level. A robber (Decoit) frightens a boy. One tap sends one item
// to the staging point and its name alone decides: "police" brings the policeman, the robber
// runs off and the level completes; anything else flies back.
//
// The one-item variant of the pair selection: it keeps the shared fields, the group play and the
// story hook, and replaces the tap, the flight and both outcome sequences with one-item forms.
#pragma once

#include "game/mechanics/PairSelection.h"

namespace pt {

class BoyEscapeLevel : public PairSelection {
  public:
    Ref<Object> Boy;
    Ref<Object> Decoit;
    Ref<Object> Policeman;

    // Hides the two-pick tap of the pair selection; the item buttons are bound to this one.
    void ObjectSelectFun(Object* selectedObj);

    static void describe(TypeBuilder<BoyEscapeLevel>& b);

  protected:
    void startLevel() override;
    // The steps after the match opening; o2 is unused, there is only one item.
    Sequence Story(Object* o1, Object* o2) override;

  private:
    void PlaySound();
    void CheckSame(Object* obj1);
    void ResetScale(Object* o);
    Sequence NotMatchLogic(Object* o);
    Sequence MatchLogic(Object* o1);
    void NotMatchReset(Object* o);

    Ref<Object> preparent;
    // From the tap until the item arrives: a second tap would start a second flight and overwrite
    // preparent, so the first item could never find its way home.
    bool itemInFlight = false;
};

} // namespace pt
