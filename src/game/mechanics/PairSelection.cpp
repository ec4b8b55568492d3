// PairSelection: taps, the flight to the staging point, the not-match sequence and the common
// opening of the match sequence.
#include "PairSelection.h"

#include "engine/Journal.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"

#include <algorithm>
#include <cmath>

namespace pt {

// Runs a try from tap to outcome. ObjectSelectFun gathers the picks, CheckSame settles right or
// wrong and sends the items to the staging point, and the last fly-in's callback starts MatchLogic
// or NotMatchLogic. Two gates hold off taps meanwhile: pairInFlight during the flight, then the
// game manager's level pause. A wrong try ends in NotMatchReset, which clears the selection and
// lifts the pause; a right one goes on to the level's Story without lifting it here.
void PairSelection::start() {
    _LevelEssentials = world().findFirst<LevelEssentials>();
    startLevel();
}

void PairSelection::GroupPlay(ParticleSystem& effect) {
    Object& fx = effect.object();
    // The effect's own play sits inside the loop, so an effect object without children plays
    // nothing.
    for (size_t k = 0; k < fx.childCount(); ++k) {
        effect.play(true);
        component<ParticleSystem>(childAt(fx, k)).play(true);
    }
}

void PairSelection::ShowNoCross(const std::vector<Object*>& items) {
    Object* cross = world().instantiate("NoMatchCross");
    if (!cross) return;
    cross->setParent(parent.get());
    // Beside the items, not over them, so that the player sees what was wrong: on the side
    // towards the middle of the screen, level with them.
    const float unit = std::max(1e-6f, std::abs(parent->lossyScale().x));
    // Half the width of the widest item, in the staging point's units. An image 200 wide at the
    // staging point's own scale gives 100; items without an Image do not count.
    float half = 0;
    for (Object* o : items)
        if (auto* img = o->getComponent<Image>())
            half = std::max(half, 0.5f * img->size.x * std::abs(o->lossyScale().x) / unit);
    const Image* mark = cross->getComponent<Image>();
    const float crossHalf = mark ? 0.5f * mark->size.x : 0;
    Vec2 dir = NoCrossDirection;
    // A staging point right of the screen's centre by more than 1 gets the cross on its left; a
    // centred one, or one further left, gets it on the right.
    if (dir.x == 0 && dir.y == 0) dir = {screenPointOf(*parent).x > kScreenW / 2 + 1 ? -1.f : 1.f, 0};
    // With half 100 and a cross 120 wide, the cross stands 100 + 60 + 16 = 176 from the staging
    // point.
    const float reach = half + crossHalf + kCrossGap;
    cross->localPosition = {dir.x * reach, dir.y * reach, 0};
    cross->localScale = {0.3f, 0.3f, 1};
    doScale(*cross, {1, 1, 1}, 0.15f).setEase(Ease::OutBack);
    Ref<Object> gone = cross;
    // Shrinking ends at 0.85 + 0.15 = 1 s, the delay after which NotMatchLogic's items start back.
    story::scale(*cross, {0, 0, 1}, 0.15f).setDelay(0.85f).onComplete([this, gone] {
        if (gone) world().destroy(gone.get());
    });
    for (auto& who : NoReaction) {
        if (!who) continue;
        // Out and back three times: an even number of yoyo loops ends where it began.
        const float x = who->localPosition.x;
        doLocalMoveX(*who, x + 0.05f, 0.065f).setEase(Ease::InOutQuad).setLoops(6, LoopType::Yoyo);
    }
}

void PairSelection::ObjectSelectFun(Object* selectedObj) {
    if (GameManager::instance->isLevelPause) return;
    // A try already on its way: no further item may join it before it arrives.
    if (pairInFlight) return;
    Object& picked = need(selectedObj, "the tapped item");
    SoundManager::i->Play("tap");
    VibrationManager::Instance().LightVibration();

    // selectedObj1 is empty only before a first pick, so a two-pick try handles the hands once.
    // This has to come before selectedObj1 is set below.
    MarkButtons(picked, !selectedObj1);

    if (picksPerTry() == 1) {
        CheckSame(&picked, nullptr);
        return;
    }
    if (!selectedObj1) {
        selectedObj1 = &picked;
        return;
    }
    // Picks are told apart by name: tapping the first item again changes nothing, and it goes on
    // waiting for a partner.
    if (picked.name != selectedObj1->name) CheckSame(selectedObj1.get(), &picked);
}

// The tap's pass over the buttons: the tapped item's button shows its outline and grows a
// little, every other button goes back to scale 1. With handHints, a hand on the tapped button
// is put away (moved on to the partner when a hint was bought).
void PairSelection::MarkButtons(Object& picked, bool handHints) {
    Object* button = picked.parent();
    for (size_t i = 0; i < SelectableButtons.size(); ++i) {
        Object& listed = *SelectableButtons[i];
        if (!button || button->name != listed.name) {
            listed.localScale = {1, 1, 1};
            continue;
        }
        for (size_t k = 0; k < button->childCount(); ++k) {
            Object& ch = childAt(*button, k);
            if (ch.name == "outline") {
                // The button's plain image goes off as its outline comes on; NotMatchReset swaps
                // them back.
                component<Image>(listed).setEnabled(false);
                component<Image>(ch).setEnabled(true);
            } else if (ch.tag == "hint" && handHints) {
                if (_LevelEssentials->isHintCall)
                    _LevelEssentials->DeactiveHints(&ch);
                else
                    ch.setActive(false);
            }
        }
        story::scale(*button, {1.1f, 1.1f, 1.1f}, 0.2f);
    }
}

std::vector<Object*> PairSelection::tryItems(Object* o1, Object* o2) {
    if (!o2) return {o1};
    return {o1, o2};
}

void PairSelection::PutPicksAway(Object* o1, Object* o2, float seconds) {
    Ref<Object> panel = selectionpanel.get();
    std::vector<Object*> items = tryItems(o1, o2);
    for (size_t k = 0; k < items.size(); ++k) {
        TweenHandle away = story::scale(*items[k], {0, 0, 0}, seconds);
        if (k + 1 == items.size()) away.onComplete([panel] { panel->setActive(false); });
    }
}

void PairSelection::CheckSame(Object* obj1, Object* obj2) {
    bool right = isRight(*obj1, obj2);
    // The buttons must be remembered before the items change parent, because NotMatchLogic sends
    // the items home to them.
    preparent1 = obj1->parent();
    preparent2 = obj2 ? obj2->parent() : nullptr;
    std::vector<Object*> items = tryItems(obj1, obj2);
    // Eight steps of 180 degrees make 1440, four full turns in 0.8 s, so the items end upright.
    // The spin outlasts the 0.3 s flight.
    for (Object* o : items)
        story::localRotate(*o, {0, 0, 180}, 0.1f, RotateMode::FastBeyond360)
            .setLoops(8, LoopType::Incremental);
    // Under the staging point, local zero is its centre, which is where the fly-ins below aim.
    for (Object* o : items)
        o->setParent(parent.get());
    if (hintAt() == HintAt::Flight) CheckMatch(right);
    if (spinSoundAt() == SpinSoundAt::BeforeFlyIns) SoundManager::i->Play("magicspin");
    pairInFlight = true;
    Ref<Object> a = obj1, b = obj2;
    // The fly-ins all last 0.3 s, so the last one's callback can stand for the whole try.
    for (size_t k = 0; k < items.size(); ++k) {
        TweenHandle fly = story::localMove(*items[k], {0, 0, 0}, 0.3f);
        if (k + 1 == items.size())
            fly.onComplete([this, a, b, right] {
                pairInFlight = false;
                if (right)
                    startSequence(*this, MatchLogic(a.get(), b.get()));
                else
                    startSequence(*this, NotMatchLogic(a.get(), b.get()));
            });
        if (k == 0 && spinSoundAt() == SpinSoundAt::AfterFirstFlyIn) SoundManager::i->Play("magicspin");
    }
}

void PairSelection::CheckMatch(bool right) {
    if (right)
        _LevelEssentials->DestroyHint();
    else
        _LevelEssentials->HideHint();
}

void PairSelection::ResetScale(Object* o1, Object* o2) {
    o1->localScale = {1, 1, 1};
    if (o2) o2->localScale = {1, 1, 1};
}

Sequence PairSelection::NotMatchLogic(Object* o1, Object* o2) {
    if (hintAt() == HintAt::Arrival) _LevelEssentials->HideHint();
    // pairInFlight is already false here, so from now until NotMatchReset the pause is what keeps
    // taps out.
    GameManager::instance->setLevelPause(true);
    o1->setParent(preparent1.get());
    if (o2) o2->setParent(preparent2.get());
    // Counts on setParent having added the returned item as the last child, and moves it to the
    // first place.
    childAt(*preparent1, preparent1->childCount() - 1).setSiblingIndex(0);
    if (o2) childAt(*preparent2, preparent2->childCount() - 1).setSiblingIndex(0);
    GroupPlay(*magic);
    SoundManager::i->Play("shimmer");
    ShowNoCross(tryItems(o1, o2));
    Ref<Object> a = o1, b = o2;
    std::vector<Object*> items = tryItems(o1, o2);
    for (size_t k = 0; k < items.size(); ++k) {
        // The way back ends at 1 + 0.3 = 1.3 s, half a second after the camera shake below.
        TweenHandle back = story::localMove(*items[k], {0, 0, 0}, 0.3f).setDelay(1);
        if (k + 1 == items.size()) back.onComplete([this, a, b] { NotMatchReset(a.get(), b.get()); });
    }
    co_await wait(0.8f);

    // Both passes this test and the one in NotMatchReset; each of the other two modes passes just
    // one of them.
    if (resetIndicatorAt() != ResetIndicatorAt::NotMatchReset) _LevelEssentials->ResetIndicator();
    need(world().findFirst<CameraShake>(), "the camera shake").restartAndPlay();
    logInfo("Not Match");
}

void PairSelection::NotMatchReset(Object* o1, Object* o2) {
    ResetScale(&need(o1, "first item"), o2 ? &need(o2, "second item") : nullptr);
    for (size_t i = 0; i < SelectableButtons.size(); ++i) {
        Object& b = *SelectableButtons[i];
        component<Image>(b).setEnabled(true);
        b.localScale = {1, 1, 1};
        // Outlines runs parallel to SelectableButtons: entry i is the outline of button i.
        at(Outlines, i, "Outlines")->setEnabled(false);
    }
    // Cleared before the pause is lifted, so the next tap counts as a first pick.
    selectedObj1 = nullptr;
    GameManager::instance->setLevelPause(false);
    if (resetIndicatorAt() != ResetIndicatorAt::ShakeStep) _LevelEssentials->ResetIndicator();
}

Sequence PairSelection::MatchLogic(Object* o1, Object* o2) {
    auto& gm = *GameManager::instance;
    gm.setHintButton(false);
    if (hintAt() == HintAt::Arrival) _LevelEssentials->DestroyHint();
    // This path neither lifts the pause nor clears selectedObj1.
    gm.setLevelPause(true);
    GroupPlay(*magicmatch);
    if (matchSoundAt() == MatchSoundAt::BeforeMatchLog) SoundManager::i->Play("matchtask");
    logInfo("Match");
    GroupPlay(*magic);
    if (matchSoundAt() == MatchSoundAt::AfterMagic) SoundManager::i->Play("matchtask");
    co_await wait(openingWait());

    startSequence(*this, Story(o1, o2));
}

} // namespace pt
