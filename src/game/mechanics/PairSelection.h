// PairSelection: the mechanic every puzzle level shares, written once. The player taps two
// items; differently named items spin and fly to the staging point; equal tags play the
// level's story, different tags fly back and clear the selection.
//
// A level script derives from it, adds its own fields, and gives:
//   startLevel()       what the level does when its scene starts (after the descriptor look-up)
//   Story(o1, o2)      its story script, started openingWait() after the right pair arrives
// and may change these named variation points:
//   picksPerTry()      how many picks make a try (two; the escape level sends every pick alone)
//   isRight(o1, o2)    what counts as right (equal tags; o2 is null for a one-pick try)
//   openingWait()      the wait between the match opening and the story (1.2 s)
//   hintAt()           when the hint hands learn the outcome: while the items fly, or at arrival
//   resetIndicatorAt() where the not-match sequence calls the descriptor's ResetIndicator
//   spinSoundAt()      where "magicspin" plays among the fly-ins of CheckSame
//   matchSoundAt()     where "matchtask" plays in the common opening of the match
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
    // The characters who shake their heads at a wrong pick (may be empty).
    std::vector<Ref<Object>> NoReaction;
    // Where the cross of a wrong pick stands from the items: (0, 0) beside them towards the middle
    // of the screen, or a direction ((0, 1) above, (0, -1) below) where beside would hide a face.
    Vec2 NoCrossDirection{0, 0};

    void ObjectSelectFun(Object* selectedObj);
    void start() override;

    // How many picks make a try: 2, or 1 (every pick flies alone and decides alone).
    virtual int picksPerTry() const { return 2; }
    // Whether the try is right; o2 is null when a try is one pick.
    virtual bool isRight(const Object& o1, const Object* o2) const { return o2 && o1.tag == o2->tag; }
    // Seconds between the match opening and the start of Story.
    virtual float openingWait() const { return 1.2f; }
    // When the hint hands learn the outcome: destroyed or hidden as the items start to fly, or
    // destroyed in the match opening and hidden when the not-match sequence starts.
    enum class HintAt { Flight, Arrival };
    virtual HintAt hintAt() const { return HintAt::Flight; }
    // Where ResetIndicator runs in the not-match sequence (Both: at the shake and at the reset).
    enum class ResetIndicatorAt { NotMatchReset, ShakeStep, Both };
    virtual ResetIndicatorAt resetIndicatorAt() const { return ResetIndicatorAt::NotMatchReset; }
    // "magicspin": after the first fly-in starts, or before any.
    enum class SpinSoundAt { AfterFirstFlyIn, BeforeFlyIns };
    virtual SpinSoundAt spinSoundAt() const { return SpinSoundAt::AfterFirstFlyIn; }
    // "matchtask": before the "Match" log line, or after it and the second group play of magic.
    enum class MatchSoundAt { BeforeMatchLog, AfterMagic };
    virtual MatchSoundAt matchSoundAt() const { return MatchSoundAt::BeforeMatchLog; }

  protected:
    virtual void startLevel() {}
    virtual Sequence Story(Object* o1, Object* o2) = 0;

    // The steps of a try; o2 (and preparent2) stay null when a try is one pick.
    void MarkButtons(Object& picked, bool handHints);
    void CheckSame(Object* obj1, Object* obj2);
    void CheckMatch(bool right);
    void ResetScale(Object* o1, Object* o2);
    Sequence NotMatchLogic(Object* o1, Object* o2);
    Sequence MatchLogic(Object* o1, Object* o2);
    void NotMatchReset(Object* o1, Object* o2);
    // The opening of a story: the picks shrink away over the given time, and the item panel
    // goes once the last of them has.
    void PutPicksAway(Object* o1, Object* o2, float seconds = 0.5f);
    // The items of a try, in pick order.
    static std::vector<Object*> tryItems(Object* o1, Object* o2);
    // Plays an effect once for each of its children, then the child's own effect.
    static void GroupPlay(ParticleSystem& effect);
    // The readable "no" of a wrong pick, shown by every level's not-match: a red cross pops up
    // beside the items at the staging point and shrinks away as they fly back (1 s later), and
    // the NoReaction characters shake their heads (0.4 s, back where they stood).
    void ShowNoCross(const std::vector<Object*>& items);
    static constexpr float kCrossGap = 16; // between the items and the cross, canvas units

    Ref<Object> selectedObj1;
    Ref<Object> preparent1, preparent2;
    Ref<LevelEssentials> _LevelEssentials;
    bool pairInFlight = false; // from the last pick of a try until its items arrive

    // The fields the scene file fills in, and the tap every item button is bound to.
    template <class T> static void describeEditable(TypeBuilder<T>& b) {
        b.field("magic", &PairSelection::magic)
            .field("magicmatch", &PairSelection::magicmatch)
            .field("SelectableButtons", &PairSelection::SelectableButtons)
            .field("parent", &PairSelection::parent)
            .field("Outlines", &PairSelection::Outlines)
            .field("selectionpanel", &PairSelection::selectionpanel)
            .field("NoReaction", &PairSelection::NoReaction)
            .field("NoCrossDirection", &PairSelection::NoCrossDirection)
            .op("ObjectSelectFun", &PairSelection::ObjectSelectFun);
    }
    // The editable fields and the two-pick state, for every level of two picks a try.
    template <class T> static void describeShared(TypeBuilder<T>& b) {
        describeEditable(b);
        b.readOnly("selectedObj1", &PairSelection::selectedObj1)
            .readOnly("preparent1", &PairSelection::preparent1)
            .readOnly("preparent2", &PairSelection::preparent2)
            .readOnly("_LevelEssentials", &PairSelection::_LevelEssentials)
            .readOnly("pairInFlight", &PairSelection::pairInFlight);
    }
};

} // namespace pt
