// PairSelection: the mechanic every puzzle level shares, written once. The player taps two
// items; differently named items spin and fly to the staging point; equal tags play the
// level's story, different tags fly back and clear the selection.
//
// A level script derives from it, adds its own fields, and gives:
//   startLevel()       what the level does when its scene starts (after the descriptor look-up)
//   Story(o1, o2)      its story script, started 1.2 s after the right pair arrives
// and may change these named variation points:
//   resetIndicatorAt() where the not-match sequence calls the descriptor's ResetIndicator
//   spinSoundAt()      where "magicspin" plays among the two fly-ins of CheckSame
//   matchSoundAt()     where "matchtask" plays in the common opening of the match
// The one-item variant of the escape level derives from it too and replaces the tap itself.
#pragma once

#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/Sequence.h"
#include "game/core/LevelEssentials.h"

#include <vector>

namespace pt {

class PairSelection : public Component {
  public:
    // Fields every level shares, filled in the scene file.
    Ref<ParticleSystem> magic;
    Ref<ParticleSystem> magicmatch;
    std::vector<Ref<Object>> SelectableButtons;
    Ref<Object> parent; // the staging point
    std::vector<Ref<Image>> Outlines;
    Ref<Object> selectionpanel;

    void ObjectSelectFun(Object* selectedObj);
    void start() override;

    // Where ResetIndicator runs in the not-match sequence.
    enum class ResetIndicatorAt { NotMatchReset, ShakeStep };
    virtual ResetIndicatorAt resetIndicatorAt() const { return ResetIndicatorAt::NotMatchReset; }
    // "magicspin": between the two fly-ins, or before both.
    enum class SpinSoundAt { BetweenFlyIns, BeforeFlyIns };
    virtual SpinSoundAt spinSoundAt() const { return SpinSoundAt::BetweenFlyIns; }
    // "matchtask": before the "Match" log line, or after it and the second group play of magic.
    enum class MatchSoundAt { BeforeMatchLog, AfterMagic };
    virtual MatchSoundAt matchSoundAt() const { return MatchSoundAt::BeforeMatchLog; }

  protected:
    virtual void startLevel() {}
    virtual Sequence Story(Object* o1, Object* o2) = 0;

    void MarkButtons(Object& picked, bool handHints);
    void CheckSame(Object* obj1, Object* obj2);
    void CheckMatch(Object* o1, Object* o2);
    void ResetScale(Object* o1, Object* o2);
    Sequence NotMatchLogic(Object* o1, Object* o2);
    Sequence MatchLogic(Object* o1, Object* o2);
    void NotMatchReset(Object* o1, Object* o2);
    // Plays an effect once for each of its children, then the child's own effect.
    static void GroupPlay(ParticleSystem& effect);

    Ref<Object> selectedObj1;
    Ref<Object> preparent1, preparent2;
    Ref<LevelEssentials> _LevelEssentials;
    bool pairInFlight = false; // from the second pick until the pair arrives

    template <class T> static void describeShared(TypeBuilder<T>& b) {
        b.field("magic", &PairSelection::magic)
            .field("magicmatch", &PairSelection::magicmatch)
            .field("SelectableButtons", &PairSelection::SelectableButtons)
            .field("parent", &PairSelection::parent)
            .field("Outlines", &PairSelection::Outlines)
            .field("selectionpanel", &PairSelection::selectionpanel)
            .readOnly("selectedObj1", &PairSelection::selectedObj1)
            .readOnly("preparent1", &PairSelection::preparent1)
            .readOnly("preparent2", &PairSelection::preparent2)
            .readOnly("_LevelEssentials", &PairSelection::_LevelEssentials)
            .readOnly("pairInFlight", &PairSelection::pairInFlight)
            .op("ObjectSelectFun", &PairSelection::ObjectSelectFun);
    }
};

} // namespace pt
