// GameManager: the one manager that lives for the whole run. It owns the screen furniture
// (level-info panel, coins, hint button, complete and failed panels, confetti, finish camera,
// loading screen, settings panel), the pause flag, the sound and music flags, the coin balance,
// the level-complete and level-failed sequences and the hint purchase.
#pragma once

#include "engine/Components.h"
#include "engine/Sequence.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;

// The player's settings are kept between runs under these keys: 1 when switched off; absent
// (or 0) means on, so a fresh install starts with everything on.
inline constexpr const char* kSoundOffKey = "SoundOff";
inline constexpr const char* kMusicOffKey = "MusicOff";
inline constexpr const char* kVibrationOffKey = "VibrationOff";

class GameManager : public Component {
  public:
    static constexpr int kHintCost = 50; // coins
    GameManager() { needs_ = kNeedsUpdate; }
    static Ref<GameManager> instance;

    bool isLevelPause = false;
    bool isSound = true;
    bool isMusic = true;
    Ref<Object> LevelInfoPanel;
    Ref<Text> LevelTitle;
    Ref<Text> LevelName;
    Ref<Object> SettingsScreen;
    std::string SoundsEnabledSprite, SoundsDisabledSprite;
    Ref<Image> SoundImage;
    std::string MusicEnabledSprite, MusicDisabledSprite;
    Ref<Image> MusicImage;
    std::string VibrationEnabledSprite, VibrationDisabledSprite;
    Ref<Image> VibrationImage;
    Ref<Object> LevelCompletePanel;
    // The replay button beside Next on the complete panel: it grows and hides with child 0.
    Ref<Object> ReplayButton;
    Ref<Object> LevelFailPanel;
    Ref<Object> Confetti;
    Ref<Object> adspanel;
    Ref<Camera> LevelFinishCamera;
    Ref<Object> LoadingScreen;
    Ref<Image> LoadingBar;
    std::vector<Ref<Object>> HintHandsIndicators;
    Ref<Object> hintbtn;
    Ref<Object> coinicon;
    Ref<Text> cointext;

    Sequence LevelCompleteRoutine();
    Sequence LevelFailRoutine();
    void UpdateCoin();
    void ShowHint();
    void RotateObject(Object* selectedobj);

    // Level navigation and the settings panel.
    void LoadNextLevel();
    void ReplayLevel();
    void OpenSettings();
    void CloseSettings();
    void NextLanguage();
    void SoundSettings();
    void MusicSettings();
    void VibrationSettings();
    // The settings card's home button: back to the menu behind the loading bar. Nothing of the
    // level is kept: no coins change, the level is not marked solved, "CurrentLevel" stays.
    void GoHome();

    // The level's own writes of the pause flag and the hint button. While the settings panel is
    // open they are kept for its closing, so closing it brings back the level's state, not a guess.
    void setLevelPause(bool on);
    void setHintButton(bool on);
    // Plays a level scene behind the loading bar, as Next does, leaving "CurrentLevel" alone.
    void PlayLevel(const std::string& sceneName);
    // Loads a level scene by name; a name that is not in the build logs an error and loads Level0.
    // A level whose data is still on its way waits behind the loading bar until it is in.
    void loadLevel(const std::string& sceneName);

    void awake() override;
    // Back (Escape, the phone's Back key) in a level opens the settings card; Back again closes it.
    void update() override;
    static void describe(TypeBuilder<GameManager>& b);

  private:
    void countLoad();
    void storeNextLevel();
    void loadBehindBar(const std::string& scene);
    void waitForData(); // each frame while a level waits for its data
    // Children 0 and 1 of the complete panel and its replay button back to scale 0.
    void hideCompleteButtons();
    // The stored settings onto the flags and the toggles' faces.
    void restoreSettings();
    // The complete panel as it is before a level ends: its growing stopped, every child at scale 0.
    void resetCompletePanel();
    bool settingsOpen = false;
    bool pauseAtClose = false, hintAtClose = false;
    bool loading = false;   // a next-level or replay load is on its way
    std::string waitingFor; // a level whose data has not arrived: loaded once it is in
};

} // namespace pt
