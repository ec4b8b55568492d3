// LevelEssentials: level-info panel at start-up and the hint hands.
#include "LevelEssentials.h"

#include "GameManager.h"
#include "Need.h"
#include "engine/Registry.h"

namespace pt {

// Fills the manager's level panel when the scene starts, then shows and hides the hint hands on
// request. GameManager::instance must exist by then. A hand has two switches, its object's active
// state and its image's enabled state, and showHand() sets both. start() clears isHintCall, and
// while it is false every hint method but DestroyHint() returns at once.
void LevelEssentials::start() {
    isHintCall = false;
    auto& gm = *GameManager::instance;
    gm.LevelTitle->setKey(LevelGuide);
    // "Level7" is shown as the language writes it ("Nivel 7"); another name as it stands.
    if (LevelName.size() > 5 && LevelName.rfind("Level", 0) == 0 &&
        LevelName.find_first_not_of("0123456789", 5) == std::string::npos)
        gm.LevelName->setKey("level.name", LevelName.substr(5));
    else
        gm.LevelName->setKey(LevelName);
    gm.LevelInfoPanel->setActive(true);
    // Level5 leaves the button in whatever state it already has.
    if (LevelName != "Level5") gm.hintbtn->setActive(true);
    gm.UpdateCoin();
}

static void showHand(Image& hand) {
    hand.object().setActive(true);
    hand.setEnabled(true);
}

// Enables the image of the first hand active in the hierarchy and stops there. Hands put away by
// HideHint() are inactive, so they are passed over.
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

// Hides by zero scale and leaves both switches alone, so showHand() does not bring a hand back
// into view afterwards.
void LevelEssentials::DestroyHint() {
    for (auto& h : HandIndicators)
        h->object().localScale = {0, 0, 0};
}

// Matches by name, not by object: with hands A, B and C, picking B switches B off and shows A and
// C. If no hand has that name, all are shown and the picked object is left as it was. A null pick
// throws before any hand changes.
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
