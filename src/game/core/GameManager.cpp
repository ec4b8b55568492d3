// GameManager: creation rule, coins, hints and the level-end sequences.
#include "GameManager.h"

#include "LevelEssentials.h"
#include "Need.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/feedback/SoundManager.h"

namespace pt {

Ref<GameManager> GameManager::instance;

void GameManager::awake() {
    if (instance && instance.get() != this) {
        world().destroy(&object()); // the duplicate that a later scene brings
    } else {
        instance = this;
        world().dontDestroyOnLoad(object());
    }
    isLevelPause = false;
    isSound = true;
    isMusic = true;
}

void GameManager::UpdateCoin() {
    cointext->text = std::to_string(world().prefs.getInt("coin"));
}

void GameManager::ShowHint() {
    auto& prefs = world().prefs;
    if (prefs.getInt("coin") >= 50) {
        prefs.setInt("coin", prefs.getInt("coin") - 50);
        UpdateCoin();
        hintbtn->setActive(false);
        auto& le = need(world().findFirst<LevelEssentials>(), "the scene's LevelEssentials");
        le.isHintCall = true;
        le.ShowHint();
        return;
    }
    // Not enough coins: the button blinks out for 0.3 s.
    Ref<Object> btn = hintbtn.get();
    doScale(*hintbtn, {0, 0, 0}, 0.001f).onComplete([btn] {
        doScale(*btn, {1, 1, 1}, 0.001f).setDelay(0.3f);
    });
}

Sequence GameManager::LevelCompleteRoutine() {
    SoundManager::i->Play("levelcomplete");
    world().prefs.setInt("coin", world().prefs.getInt("coin") + 50);
    UpdateCoin();
    LevelFinishCamera->setEnabled(true);
    Confetti->setActive(true);
    co_await wait(1);

    LevelCompletePanel->setActive(true);
    Ref<Object> c0 = &childAt(*LevelCompletePanel, 0), c1 = &childAt(*LevelCompletePanel, 1),
                c2 = &childAt(*LevelCompletePanel, 2);
    doScale(*c2, {1, 1, 1}, 0.3f).setEase(Ease::Linear).onComplete([c0, c1, c2] {
        doScale(*c2, {0, 0, 0}, 0.3f).setDelay(1).setEase(Ease::Linear).onComplete([c0, c1] {
            doScale(*c0, {1, 1, 1}, 0.3f).setEase(Ease::Linear);
            doScale(*c1, {1, 1, 1}, 0.3f).setEase(Ease::Linear);
        });
    });
    co_await wait(2);

    Confetti->setActive(false);
}

Sequence GameManager::LevelFailRoutine() {
    LevelInfoPanel->setActive(false);
    co_await wait(1);
    doScale(childAt(*LevelFailPanel, 0), {1, 1, 1}, 0.3f).setEase(Ease::Linear);
    LevelFailPanel->setActive(true);
}

void GameManager::RotateObject(Object* selectedobj) {
    need(selectedobj, "the object to rotate");
    doLocalRotate(*selectedobj, {0, 0, -360}, 0.15f, RotateMode::Fast).setLoops(7, LoopType::Incremental);
}

void GameManager::describe(TypeBuilder<GameManager>& b) {
    b.field("isLevelPause", &GameManager::isLevelPause)
        .field("isSound", &GameManager::isSound)
        .field("isMusic", &GameManager::isMusic)
        .field("LevelInfoPanel", &GameManager::LevelInfoPanel)
        .field("LevelTitle", &GameManager::LevelTitle)
        .field("LevelName", &GameManager::LevelName)
        .field("SettingsScreen", &GameManager::SettingsScreen)
        .field("SoundsEnabledSprite", &GameManager::SoundsEnabledSprite)
        .field("SoundsDisabledSprite", &GameManager::SoundsDisabledSprite)
        .field("SoundImage", &GameManager::SoundImage)
        .field("MusicEnabledSprite", &GameManager::MusicEnabledSprite)
        .field("MusicDisabledSprite", &GameManager::MusicDisabledSprite)
        .field("MusicImage", &GameManager::MusicImage)
        .field("VibrationEnabledSprite", &GameManager::VibrationEnabledSprite)
        .field("VibrationDisabledSprite", &GameManager::VibrationDisabledSprite)
        .field("VibrationImage", &GameManager::VibrationImage)
        .field("LevelCompletePanel", &GameManager::LevelCompletePanel)
        .field("LevelFailPanel", &GameManager::LevelFailPanel)
        .field("Confetti", &GameManager::Confetti)
        .field("adspanel", &GameManager::adspanel)
        .field("LevelFinishCamera", &GameManager::LevelFinishCamera)
        .field("LoadingScreen", &GameManager::LoadingScreen)
        .field("LoadingBar", &GameManager::LoadingBar)
        .field("HintHandsIndicators", &GameManager::HintHandsIndicators)
        .field("hintbtn", &GameManager::hintbtn)
        .field("coinicon", &GameManager::coinicon)
        .field("cointext", &GameManager::cointext)
        .op("ShowHint", &GameManager::ShowHint)
        .op("UpdateCoin", &GameManager::UpdateCoin)
        .op("RotateObject", &GameManager::RotateObject);
}

} // namespace pt
