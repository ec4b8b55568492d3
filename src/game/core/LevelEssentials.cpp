// LevelEssentials: level-info panel at start-up and the hint hands.
#include "LevelEssentials.h"

#include "GameManager.h"
#include "Need.h"
#include "engine/Registry.h"

namespace pt {

void LevelEssentials::start() {
    isHintCall = false;
    auto& gm = *GameManager::instance;
    gm.LevelTitle->text = LevelGuide;
    gm.LevelName->text = LevelName;
    gm.LevelInfoPanel->setActive(true);
    if (LevelName != "Level5") gm.hintbtn->setActive(true);
    gm.UpdateCoin();
}

static void showHand(Image& hand) {
    hand.object().setActive(true);
    hand.setEnabled(true);
}

void LevelEssentials::ShowHint() {
    if (!isHintCall) return;
    for (auto& h : HandIndicators)
        if (h->object().activeInHierarchy()) {
            h->setEnabled(true);
            return;
        }
}

void LevelEssentials::HideHint() {
    if (!isHintCall) return;
    for (auto& h : HandIndicators) {
        h->object().setActive(false);
        h->setEnabled(false);
    }
}

void LevelEssentials::DestroyHint() {
    for (auto& h : HandIndicators)
        h->object().localScale = {0, 0, 0};
}

void LevelEssentials::DeactiveHints(Object* selectedobjChild) {
    if (!isHintCall) return;
    Object& picked = need(selectedobjChild, "the picked hand");
    for (auto& h : HandIndicators) {
        if (h->object().name == picked.name) {
            component<Image>(picked).setEnabled(false);
            picked.setActive(false);
        } else {
            showHand(*h);
        }
    }
}

void LevelEssentials::ResetIndicator() {
    if (!isHintCall) return;
    if (!HandIndicators.empty()) showHand(*HandIndicators[0]);
}

void LevelEssentials::describe(TypeBuilder<LevelEssentials>& b) {
    b.field("LevelGuide", &LevelEssentials::LevelGuide)
        .field("LevelName", &LevelEssentials::LevelName)
        .field("LevelIndex", &LevelEssentials::LevelIndex)
        .field("isLastLevel", &LevelEssentials::isLastLevel)
        .field("HandIndicators", &LevelEssentials::HandIndicators)
        .field("hintLength", &LevelEssentials::hintLength)
        .field("isHintCall", &LevelEssentials::isHintCall)
        .op("ShowHint", &LevelEssentials::ShowHint)
        .op("HideHint", &LevelEssentials::HideHint)
        .op("DestroyHint", &LevelEssentials::DestroyHint)
        .op("DeactiveHints", &LevelEssentials::DeactiveHints)
        .op("ResetIndicator", &LevelEssentials::ResetIndicator);
}

} // namespace pt
