// GameManager: creation rule, coins, hints and the level-end sequences.
#include "GameManager.h"

#include "Language.h"
#include "LevelEssentials.h"
#include "Need.h"
#include "Progress.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Strings.h"
#include "engine/World.h"
#include "game/StoryTweens.h"
#include "game/ads/AdsHandler.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "platform/AdMediation.h"

#include <algorithm>
#include <utility>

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
    if (instance.get() == this) restoreSettings();
}

void GameManager::restoreSettings() {
    const Prefs& prefs = world().prefs;
    isSound = prefs.getInt(kSoundOffKey) == 0;
    isMusic = prefs.getInt(kMusicOffKey) == 0;
    auto& v = VibrationManager::Instance();
    v.isVibrate = prefs.getInt(kVibrationOffKey) == 0;
    if (SoundImage) SoundImage->sprite = isSound ? SoundsEnabledSprite : SoundsDisabledSprite;
    if (MusicImage) MusicImage->sprite = isMusic ? MusicEnabledSprite : MusicDisabledSprite;
    if (VibrationImage)
        VibrationImage->sprite = v.isVibrate ? VibrationEnabledSprite : VibrationDisabledSprite;
}

void GameManager::update() {
    if (!waitingFor.empty()) waitForData();
    if (!world().backPressed() || loading) return;
    // Outside a level (the menu) Back belongs to what the menu has open; over an advert the
    // advert's own card has it.
    if (!world().findFirst<LevelEssentials>() || AdMediation::Instance().cardOnScreen()) return;
    if (settingsOpen)
        CloseSettings();
    else
        OpenSettings();
}

void GameManager::UpdateCoin() {
    cointext->text = std::to_string(world().prefs.getCount("coin"));
}

void GameManager::ShowHint() {
    auto& prefs = world().prefs;
    if (prefs.getCount("coin") >= kHintCost) {
        prefs.addCount("coin", -kHintCost);
        UpdateCoin();
        setHintButton(false);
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
    world().prefs.addCount("coin", 50);
    markSolved(world().prefs, levelNumber(world().activeSceneName()));
    UpdateCoin();
    LevelFinishCamera->setEnabled(true);
    Confetti->setActive(true);
    co_await wait(1);

    LevelCompletePanel->setActive(true);
    Ref<Object> c0 = &childAt(*LevelCompletePanel, 0), c1 = &childAt(*LevelCompletePanel, 1),
                c2 = &childAt(*LevelCompletePanel, 2), replay = ReplayButton;
    story::scale(*c2, {1, 1, 1}, 0.3f).onComplete([c0, c1, c2, replay] {
        story::scale(*c2, {0, 0, 0}, 0.3f).setDelay(1).onComplete([c0, c1, replay] {
            story::scale(*c0, {1, 1, 1}, 0.3f);
            story::scale(*c1, {1, 1, 1}, 0.3f);
            if (replay) story::scale(*replay, {1, 1, 1}, 0.3f);
        });
    });
    co_await wait(2);

    Confetti->setActive(false);
}

Sequence GameManager::LevelFailRoutine() {
    LevelInfoPanel->setActive(false);
    co_await wait(1);
    story::scale(childAt(*LevelFailPanel, 0), {1, 1, 1}, 0.3f);
    LevelFailPanel->setActive(true);
}

void GameManager::RotateObject(Object* selectedobj) {
    need(selectedobj, "the object to rotate");
    doLocalRotate(*selectedobj, {0, 0, -360}, 0.15f, RotateMode::Fast).setLoops(7, LoopType::Incremental);
}

void GameManager::setLevelPause(bool on) {
    if (settingsOpen)
        pauseAtClose = on;
    else
        isLevelPause = on;
}

void GameManager::setHintButton(bool on) {
    if (settingsOpen)
        hintAtClose = on;
    else
        hintbtn->setActive(on);
}

void GameManager::loadLevel(const std::string& name) {
    if (!world().hasScene(name)) {
        logError("level scene '" + name + "' is not in the build; loading Level0 instead");
        world().requestLoad("Level0");
        return;
    }
    if (world().sceneWaiting(name)) {
        // Its data is still coming (the web's later levels): the loading bar stays up and
        // creeps on until it is in, then the level loads.
        loading = true;
        waitingFor = name;
        LoadingScreen->setActive(true);
        return;
    }
    world().requestLoad(name);
}

void GameManager::waitForData() {
    if (world().sceneWaiting(waitingFor)) {
        float& fill = LoadingBar->fillAmount;
        fill += (0.95f - fill) * std::min(1.f, world().deltaTime * 0.5f);
        return;
    }
    loading = false;
    LoadingBar->fillAmount = 0;
    LoadingScreen->setActive(false);
    world().requestLoad(std::exchange(waitingFor, {}));
}

// Every level load counts under "showad"; every second one asks for an interstitial.
void GameManager::countLoad() {
    auto& prefs = world().prefs;
    prefs.addCount("showad", 1);
    int n = prefs.getCount("showad");
    if (n > 0 && n % 2 == 0) AdsHandler::Instance().ShowIntestitial();
}

void GameManager::hideCompleteButtons() {
    childAt(*LevelCompletePanel, 0).localScale = {0, 0, 0};
    childAt(*LevelCompletePanel, 1).localScale = {0, 0, 0};
    if (ReplayButton) ReplayButton->localScale = {0, 0, 0};
}

void GameManager::resetCompletePanel() {
    Object& panel = *LevelCompletePanel;
    for (size_t k = 0; k < panel.childCount(); ++k) {
        Object& child = childAt(panel, k);
        killTweens(child);
        if (k <= 2) child.localScale = {0, 0, 0};
    }
    if (ReplayButton) ReplayButton->localScale = {0, 0, 0};
    panel.setActive(false);
}

// "CurrentLevel" after this level: the descriptor's next level, or 0 after the last one.
void GameManager::storeNextLevel() {
    auto& le = need(world().findFirst<LevelEssentials>(), "the scene's LevelEssentials");
    world().prefs.setInt("CurrentLevel", le.LevelIndex);
    if (le.isLastLevel) world().prefs.setInt("CurrentLevel", 0);
}

void GameManager::LoadNextLevel() {
    loadBehindBar("");
}

void GameManager::PlayLevel(const std::string& sceneName) {
    loadBehindBar(sceneName);
}

// The one level load behind the loading bar: the complete panel's Next (scene empty: the level
// after this one, stored under "CurrentLevel") and a tile of the level list (that scene; the
// stored level stays). The bar fills in 1 s; the load counts for the interstitial rule.
void GameManager::loadBehindBar(const std::string& scene) {
    if (loading) return; // a second press while the bar fills
    loading = true;
    auto& sm = *SoundManager::i;
    sm.Play("uitap");
    sm.Stop("rainumbrella");
    sm.Stop("rain");
    LevelInfoPanel->setActive(false);
    isLevelPause = false;
    LevelFinishCamera->setEnabled(false);
    LevelCompletePanel->setActive(false);
    hideCompleteButtons();
    LevelFailPanel->setActive(false);
    LoadingScreen->setActive(true);
    Ref<GameManager> self = this;
    story::fillAmount(*LoadingBar, 0.7f, 0.7f).onComplete([self, scene] {
        story::fillAmount(*self->LoadingBar, 1, 0.3f).onComplete([self, scene] {
            GameManager& gm = *self;
            gm.loading = false;
            gm.LevelInfoPanel->setActive(true);
            auto& prefs = gm.world().prefs;
            if (scene.empty()) gm.storeNextLevel();
            gm.LoadingBar->fillAmount = 0;
            gm.LoadingScreen->setActive(false);
            gm.countLoad();
            if (!scene.empty())
                gm.loadLevel(scene);
            else
                gm.loadLevel("Level" + std::to_string(prefs.getCount("CurrentLevel")));
        });
    });
}

void GameManager::ReplayLevel() {
    if (loading) return;
    loading = true;
    isLevelPause = false;
    childAt(*LevelFailPanel, 0).localScale = {0, 0, 0};
    hideCompleteButtons();
    LevelFinishCamera->setEnabled(false);
    LevelCompletePanel->setActive(false);
    LevelFailPanel->setActive(false);
    LevelInfoPanel->setActive(true);
    LoadingScreen->setActive(true);
    Ref<GameManager> self = this;
    story::fillAmount(*LoadingBar, 0.7f, 0.7f).onComplete([self] {
        GameManager& gm = *self;
        gm.countLoad();
        story::fillAmount(*gm.LoadingBar, 1, 0.3f).onComplete([self] {
            self->loading = false;
            self->LevelInfoPanel->setActive(true);
            self->LoadingScreen->setActive(false);
            self->LoadingBar->fillAmount = 0;
        });
        gm.world().requestLoad(gm.world().activeSceneName());
    });
}

// The settings card's globe: the next language of the list, kept, every text in it at once.
void GameManager::NextLanguage() {
    size_t n = strings().languages().size();
    chooseLanguage(world(), int((size_t(strings().indexOf(strings().language().code)) + 1) % n));
    if (SoundManager::i) SoundManager::i->Play("uitap");
}

void GameManager::OpenSettings() {
    if (!settingsOpen) {
        pauseAtClose = isLevelPause;
        hintAtClose = hintbtn->activeSelf();
        settingsOpen = true;
    }
    hintbtn->setActive(false);
    isLevelPause = true;
    SettingsScreen->setActive(true);
    SoundManager::i->Play("uitap");
}

void GameManager::CloseSettings() {
    // Outside a level (the menu) there is no descriptor and no hint button to bring back.
    auto* le = world().findFirst<LevelEssentials>();
    bool wasOpen = std::exchange(settingsOpen, false);
    bool hint = wasOpen ? hintAtClose : true;
    if (le && le->LevelName != "Level5" && hint) hintbtn->setActive(true);
    SoundManager::i->Play("uitap");
    SettingsScreen->setActive(false);
    isLevelPause = wasOpen ? pauseAtClose : false;
}

// Home from a level: the menu is loaded at once, so nothing of the level (a story, a level end)
// goes on behind the bar, which fills over the menu as it does over a replayed level. Home from
// a solved level (the finish camera is on from its end to the next load) stores the next level,
// as Next would, so that Play goes on from there.
void GameManager::GoHome() {
    if (loading) return;
    loading = true;
    if (LevelFinishCamera->enabled()) storeNextLevel();
    SoundManager::i->KillAllSounds(); // the level's loops stay behind; the music plays on
    SoundManager::i->Play("uitap");
    settingsOpen = false;
    SettingsScreen->setActive(false);
    hintbtn->setActive(false);
    LevelInfoPanel->setActive(false);
    isLevelPause = false;
    LevelFinishCamera->setEnabled(false);
    Confetti->setActive(false);
    resetCompletePanel();
    LevelFailPanel->setActive(false);
    LoadingScreen->setActive(true);
    World& w = world();
    w.requestLoad(w.buildList().size() > 1 ? w.buildList()[1] : "Menu");
    Ref<GameManager> self = this;
    story::fillAmount(*LoadingBar, 0.7f, 0.7f).onComplete([self] {
        story::fillAmount(*self->LoadingBar, 1, 0.3f).onComplete([self] {
            self->loading = false;
            self->LoadingBar->fillAmount = 0;
            self->LoadingScreen->setActive(false);
        });
    });
}

void GameManager::SoundSettings() {
    SoundManager::i->Play("uitap");
    SoundImage->sprite = isSound ? SoundsDisabledSprite : SoundsEnabledSprite;
    isSound = !isSound;
    world().prefs.setInt(kSoundOffKey, isSound ? 0 : 1);
}

void GameManager::MusicSettings() {
    SoundManager::i->Play("uitap");
    if (isMusic) {
        SoundManager::i->Stop("bgmusic");
        MusicImage->sprite = MusicDisabledSprite;
        isMusic = false;
    } else {
        SoundManager::i->Play("bgmusic");
        MusicImage->sprite = MusicEnabledSprite;
        isMusic = true;
    }
    world().prefs.setInt(kMusicOffKey, isMusic ? 0 : 1);
}

void GameManager::VibrationSettings() {
    SoundManager::i->Play("uitap");
    auto& v = VibrationManager::Instance();
    if (v.isVibrate) {
        v.isVibrate = false;
        VibrationImage->sprite = VibrationDisabledSprite;
    } else {
        v.isVibrate = true;
        VibrationImage->sprite = VibrationEnabledSprite;
    }
    world().prefs.setInt(kVibrationOffKey, v.isVibrate ? 0 : 1);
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
        .field("ReplayButton", &GameManager::ReplayButton)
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
        .op("RotateObject", &GameManager::RotateObject)
        .op("LoadNextLevel", &GameManager::LoadNextLevel)
        .op("ReplayLevel", &GameManager::ReplayLevel)
        .op("OpenSettings", &GameManager::OpenSettings)
        .op("CloseSettings", &GameManager::CloseSettings)
        .op("NextLanguage", &GameManager::NextLanguage)
        .op("SoundSettings", &GameManager::SoundSettings)
        .op("MusicSettings", &GameManager::MusicSettings)
        .op("VibrationSettings", &GameManager::VibrationSettings)
        .op("GoHome", &GameManager::GoHome)
        .readOnly("settingsOpen", &GameManager::settingsOpen);
}

} // namespace pt
