// BoyEscapeLevel: the one-item tap, its flight and the police story.
#include "BoyEscapeLevel.h"

#include "engine/Journal.h"
#include "engine/World.h"
#include "game/core/GameManager.h"
#include "game/core/Need.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"

namespace pt {

void BoyEscapeLevel::startLevel() {
    world().schedule(*this, 0.2f, [this] { PlaySound(); });
}

// The boy's fear and the robber's juggling, then the panel comes up.
void BoyEscapeLevel::PlaySound() {
    SoundManager::i->Play("malejugling");
    SoundManager::i->Play("prisonerfear");
    selectionpanel->setActive(true);
}

void BoyEscapeLevel::ObjectSelectFun(Object* selectedObj) {
    if (GameManager::instance->isLevelPause) return;
    if (itemInFlight) return;
    Object& picked = need(selectedObj, "the tapped item");
    SoundManager::i->Play("tap");
    VibrationManager::Instance().LightVibration();

    // No first pick to wait for: every tap puts its button's hand away.
    MarkButtons(picked, true);
    CheckSame(&picked);
}

void BoyEscapeLevel::CheckSame(Object* obj1) {
    preparent = obj1->parent();
    bool right = obj1->name == "police";
    doLocalRotate(*obj1, {0, 0, 180}, 0.1f, RotateMode::FastBeyond360)
        .setEase(Ease::Linear)
        .setLoops(8, LoopType::Incremental);
    obj1->setParent(parent.get());
    itemInFlight = true;
    Ref<Object> item = obj1;
    doLocalMove(*obj1, {0, 0, 0}, 0.3f).setEase(Ease::Linear).onComplete([this, item, right] {
        itemInFlight = false;
        if (right)
            startSequence(*this, MatchLogic(item.get()));
        else
            startSequence(*this, NotMatchLogic(item.get()));
    });
    SoundManager::i->Play("magicspin");
}

void BoyEscapeLevel::ResetScale(Object* o) {
    o->localScale = {1, 1, 1};
}

Sequence BoyEscapeLevel::NotMatchLogic(Object* o) {
    _LevelEssentials->HideHint();
    GameManager::instance->setLevelPause(true);
    o->setParent(preparent.get());
    childAt(*preparent, preparent->childCount() - 1).setSiblingIndex(0);
    GroupPlay(*magic);
    SoundManager::i->Play("shimmer");
    Ref<Object> item = o;
    doLocalMove(*o, {0, 0, 0}, 0.3f).setDelay(1).setEase(Ease::Linear).onComplete([this, item] {
        NotMatchReset(item.get());
    });
    co_await wait(0.8f);

    _LevelEssentials->ResetIndicator();
    need(world().findFirst<CameraShake>(), "the camera shake").restartAndPlay();
    logInfo("Not Match");
}

void BoyEscapeLevel::NotMatchReset(Object* o) {
    for (size_t i = 0; i < SelectableButtons.size(); ++i) {
        Object& b = *SelectableButtons[i];
        component<Image>(b).setEnabled(true);
        b.localScale = {1, 1, 1};
        at(Outlines, i, "Outlines")->setEnabled(false);
    }
    ResetScale(&need(o, "the item"));
    GameManager::instance->setLevelPause(false);
    _LevelEssentials->ResetIndicator();
}

Sequence BoyEscapeLevel::MatchLogic(Object* o1) {
    auto& gm = *GameManager::instance;
    gm.setHintButton(false);
    _LevelEssentials->DestroyHint();
    gm.setLevelPause(true);
    GroupPlay(*magicmatch);
    logInfo("Match");
    GroupPlay(*magic);
    SoundManager::i->Play("matchtask");
    co_await wait(1);

    startSequence(*this, Story(o1, nullptr));
}

Sequence BoyEscapeLevel::Story(Object* o1, Object*) {
    Ref<Object> panel = selectionpanel.get();
    doScale(*o1, {0, 0, 0}, 1).setEase(Ease::Linear).onComplete([panel] { panel->setActive(false); });
    co_await wait(0.7f);

    Policeman->setActive(true);
    co_await wait(1);

    SoundManager::i->Play("policesound");
    // The robber carries one animation, waiting on its first frame until now.
    Animator& run = component<Animator>(*Decoit);
    std::string carried = run.state;
    run.setEnabled(true);
    run.Play(carried);
    co_await wait(0.6f);

    SoundManager::i->Play("boylaughter");
    doLocalMoveX(*Decoit, Decoit->position().x - 10, 1).setEase(Ease::Linear);
    co_await wait(2.5f);

    startSequence(*this, GameManager::instance->LevelCompleteRoutine());
}

void BoyEscapeLevel::describe(TypeBuilder<BoyEscapeLevel>& b) {
    b.field("magic", &BoyEscapeLevel::magic)
        .field("magicmatch", &BoyEscapeLevel::magicmatch)
        .field("SelectableButtons", &BoyEscapeLevel::SelectableButtons)
        .field("parent", &BoyEscapeLevel::parent)
        .field("Outlines", &BoyEscapeLevel::Outlines)
        .field("selectionpanel", &BoyEscapeLevel::selectionpanel)
        .field("Boy", &BoyEscapeLevel::Boy)
        .field("Decoit", &BoyEscapeLevel::Decoit)
        .field("Policeman", &BoyEscapeLevel::Policeman)
        .readOnly("preparent", &BoyEscapeLevel::preparent)
        .readOnly("_LevelEssentials", &BoyEscapeLevel::_LevelEssentials)
        .readOnly("itemInFlight", &BoyEscapeLevel::itemInFlight)
        .op("ObjectSelectFun", &BoyEscapeLevel::ObjectSelectFun);
}

} // namespace pt
