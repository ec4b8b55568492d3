// The game as a sequence: splash, menu, levels behind the loading bar, settings.
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

using harness::kSolveLevel0;
const std::string kNext = "/Manager/Canvas/LevelCompletePanel/NextButton";

// The scenes in the order they were loaded, the starting scene included, which lets a test compare
// a whole route at once.
std::vector<std::string> loads(const harness::Run& r) {
    std::vector<std::string> names;
    for (auto& e : r.events("scene.load"))
        names.push_back(e["name"]);
    return names;
}

TEST(Flow, FromAFreshStartThroughSplashMenuAndTheFirstLevel) {
    harness::Game g;
    // The splash gives way to the menu at 1.0 s, so the script waits a little longer before it
    // looks. After the play button the level must be there within 0.6 s.
    auto r = g.run("wait 1.1\nexpect scene Menu\ntap PlayButton\nwait 0.6\nexpect scene Level0\n" +
                       kSolveLevel0 + "tap " + kNext + "\nwait 1.1\n",
                   {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    // first() gives the time of the first matching event, or -1 if there is none, so 0 means the
    // banner was asked for right at the start.
    EXPECT_EQ(r.first("ad", "op", "showBanner"), 0);
    auto names = loads(r);
    // Asserted because the lines below index into the list.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "Splash");
    EXPECT_EQ(names[1], "Menu");
    EXPECT_NEAR(r.events("scene.load")[1]["t"].get<double>(), 1.0, kFrame);
    EXPECT_GE(r.first("sound.play", "name", "bgmusic"), 1.0);
    EXPECT_EQ(names[2], "Level0");
    // Solving has already stored the next level and paid 50 coins. The load that the button
    // started is the first to be counted in showad.
    EXPECT_EQ(r.prefs["CurrentLevel"], 1);
    EXPECT_EQ(r.prefs["showad"], 1);
    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_EQ(r.first("ad", "op", "showInterstitial"), -1) << "the first load asks for no interstitial";
    // The next press loads 1.0 s after it, into the stored level.
    double press = r.first("sound.play", "name", "uitap");
    EXPECT_NEAR(r.events("scene.load").back()["t"].get<double>(), press + 1.0, kFrame);
    EXPECT_EQ(r.events("scene.load").back()["name"], "Level1");
    // Once the level is in, the loading screen must be hidden and its bar back at 0, ready to fill
    // again the next time.
    EXPECT_FALSE(r.object("/Manager/Canvas/LoadingScreen")["active"].get<bool>());
    EXPECT_NEAR(r.component("/Manager/Canvas/LoadingScreen/LoadingBar", "Image")["fillAmount"].get<double>(),
                0, 1e-6);
}

TEST(Flow, EverySecondLoadAsksForAnInterstitial) {
    harness::Game g;
    // The load raises the stored 1 to 2, and the even count brings the request. The run from a
    // fresh start ends at 1 and gets none.
    g.setPrefs({{"showad", 1}});
    auto r = g.run(kSolveLevel0 + "tap " + kNext + "\nwait 1.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["showad"], 2);
    EXPECT_EQ(r.events("ad", "op", "showInterstitial").size(), 1u);
    EXPECT_EQ(r.events("ad", "op", "open").size(), 0u)
        << "started without the splash: the network never got ready";
}

TEST(Flow, ASecondPressWhileLoadingIsIgnored) {
    harness::Game g;
    // The second call comes 0.2 s after the first, well inside the 1.0 s before the scene changes.
    // Were it accepted, showad would read 2 or a third scene would be loaded.
    auto r = g.run(kSolveLevel0 + "call /Manager GameManager.LoadNextLevel\nwait 0.2\n"
                                  "call /Manager GameManager.LoadNextLevel\nwait 1.0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["showad"], 1);
    EXPECT_EQ(r.events("scene.load").size(), 2u) << "the start and one level load";
}

TEST(Flow, ReplayCountsALoadAndKeepsTheStoredLevel) {
    harness::Game g;
    // The stored level differs from the scene being played, so a replay that went by the stored
    // level would load Level4 instead of Level0. The count of 3 becomes 4, which is even and so
    // asks for an interstitial.
    g.setPrefs({{"CurrentLevel", 4}, {"showad", 3}});
    auto r =
        g.run("wait 0.1\ncall /Manager GameManager.ReplayLevel\nwait 0.69\nexpect scene Level0\nwait 0.4\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["CurrentLevel"], 4);
    EXPECT_EQ(r.prefs["showad"], 4);
    EXPECT_EQ(r.events("ad", "op", "showInterstitial").size(), 1u);
    auto l = r.events("scene.load");
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1]["name"], "Level0");
    // Replay loads 0.7 s after the call, sooner than the next-level button with its 1.0 s. The
    // extra sixtieth is one frame, and the tolerance allows two.
    EXPECT_NEAR(l[1]["t"].get<double>(), 0.1 + 0.7 + 1.0 / 60, 2 * kFrame);
    EXPECT_EQ(r.first("sound.play", "name", "uitap"), -1) << "replay plays no sound";
    EXPECT_FALSE(r.object("/Manager/Canvas/LoadingScreen")["active"].get<bool>());
    EXPECT_TRUE(r.object("/Manager/Canvas/LevelInfoPanel")["active"].get<bool>());
}

TEST(Flow, AStoredLevelThatIsNotInTheBuildFallsBackToLevel0) {
    harness::Game g;
    g.setPrefs({{"CurrentLevel", 99}});
    auto r = g.run("wait 1.1\ntap PlayButton\nwait 0.6\nexpect scene Level0\n", {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    bool logged = false;
    // Searches all error lines for the missing scene's name, so other errors or a changed wording
    // around it do not matter.
    for (auto& e : r.events("log", "level", "error"))
        logged = logged || e["text"].get<std::string>().find("Level99") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(Flow, ThePlayButtonTakesOneClick) {
    harness::Game g;
    g.setPrefs({{"CurrentLevel", 0}});
    // Two taps fall right after each other and a third 0.2 s later, before the level is in.
    // However many arrive, one level load may follow, which the exact list of scenes proves.
    auto r = g.run("wait 1.1\ntap PlayButton\ntap PlayButton\nwait 0.2\ntap PlayButton\nwait 0.6\n",
                   {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(loads(r), (std::vector<std::string>{"Splash", "Menu", "Level0"}));
}

TEST(Flow, PrivacyLinkIsJournaledHeadless) {
    harness::Game g;
    auto r = g.run("wait 1.1\ntap PrivacyButton\nwait 0.1\n", {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.events("url.open").size(), 1u);
    // rfind with position 0 can match only at the very start, so this asks whether the address
    // begins with https.
    EXPECT_EQ(r.events("url.open")[0]["url"].get<std::string>().rfind("https://", 0), 0u);
}

// ---- settings ----

const std::string kSettings = "/Manager/Canvas/LevelInfoPanel/SettingsButton";
// Ends in a slash so that the name of a button can be appended directly.
const std::string kCard = "/Manager/Canvas/SettingsScreen/Card/";

TEST(Settings, SoundOffClicksSoundOnDoesNotAndMusicStaysSilent) {
    harness::Game g;
    // The taps open the panel, then switch music off, sound off, music on and sound on, so both
    // flags are on again at the end.
    auto r = g.run("wait 0.1\ntap " + kSettings + "\ntap " + kCard + "MusicToggle\ntap " + kCard +
                   "SoundToggle\ntap " + kCard + "MusicToggle\ntap " + kCard + "SoundToggle\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // uitap: open, music off, sound off (heard); music on and sound on are silent.
    EXPECT_EQ(r.events("sound.play", "name", "uitap").size(), 3u);
    // Music switched on while sound is off must not start, and the later return of the sound does
    // not start it either.
    EXPECT_EQ(r.events("sound.play", "name", "bgmusic").size(), 0u) << "music on while sound is off";
    auto gm = r.component("/Manager", "GameManager");
    EXPECT_TRUE(gm["isMusic"].get<bool>());
    EXPECT_TRUE(gm["isSound"].get<bool>());
    EXPECT_EQ(r.component(kCard + "MusicToggle", "Image")["sprite"], "ui_music_on");
    EXPECT_EQ(r.component(kCard + "SoundToggle", "Image")["sprite"], "ui_sound_on");
}

TEST(Settings, SoundOffLeavesRunningLoopsPlaying) {
    harness::Game g;
    // The loop of the level is running before the panel opens, and the switch must not stop it;
    // the flag only holds back new sounds.
    auto r = g.run("wait 0.1\ntap " + kSettings + "\ntap " + kCard +
                   "SoundToggle\nwait 0.5\nexpect sound fire playing\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.component(kCard + "SoundToggle", "Image")["sprite"], "ui_sound_off");
}

TEST(Settings, VibrationToggleSilencesHaptics) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kSettings + "\ntap " + kCard + "VibrationToggle\ntap " + kCard +
                   "CloseButton\nwait 0.1\ntap " + item("Button1", "Fan") + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The tap sound proves that the pick was taken, so the missing haptic is due to the switch and
    // not to a tap that hit nothing.
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 1u);
    EXPECT_EQ(r.events("haptic").size(), 0u);
    EXPECT_EQ(r.component(kCard + "VibrationToggle", "Image")["sprite"], "ui_vibration_off");
}

TEST(Settings, OpenPausesAndClosingResumes) {
    harness::Game g;
    // The pick is called on the selection code directly instead of being tapped on the screen, so
    // the code itself has to refuse it while the level is paused. Closing must undo both effects
    // of opening: the pause and the hidden hint button.
    auto s = g.run("wait 0.1\ntap " + kSettings +
                   "\nexpect field /Manager GameManager.isLevelPause true\n"
                   "expect active /Manager/Canvas/HintButton false\n"
                   "call /Level ObjectSelection.ObjectSelectFun " +
                   item("Button1", "Fan") +
                   "\n"
                   "tap " +
                   kCard +
                   "CloseButton\nwait 0.1\n"
                   "expect field /Manager GameManager.isLevelPause false\n"
                   "expect active /Manager/Canvas/HintButton true\n");
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.events("sound.play", "name", "tap").size(), 0u) << "no pick while the panel is open";
}

TEST(Settings, ClosingDuringTheStoryKeepsPicksOutAndTheHintButtonHidden) {
    harness::Game g;
    // Open the panel while the right pair flies; it arrives while the panel is open.
    auto r = g.run("wait 0.1\ntap " + item("Button2", "Shower") + "\ntap " + item("Button6", "Tap") +
                   "\ntap " + kSettings + "\nwait 1\ntap " + kCard +
                   "CloseButton\nwait 0.1\n"
                   "expect field /Manager GameManager.isLevelPause true\n"
                   "expect active /Manager/Canvas/HintButton false\n"
                   "tap " +
                   item("Button1", "Fan") + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u) << "the later tap was ignored";
}

TEST(Settings, ClosingAfterAHintPurchaseKeepsTheHintButtonHidden) {
    harness::Game g;
    // Enough for one hint. The purchase hides the button, and closing the panel may lift the pause
    // but must not bring the button back.
    g.setPrefs({{"coin", 50}});
    auto r = g.run("wait 0.1\ntap /Manager/Canvas/HintButton\ntap " + kSettings + "\ntap " + kCard +
                   "CloseButton\nwait 0.1\nexpect active /Manager/Canvas/HintButton false\n"
                   "expect field /Manager GameManager.isLevelPause false\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Settings, TheNotMatchResetDuringTheOpenPanelIsKeptForItsClosing) {
    // The two picks do not match, and the reset that ends their pause falls due while the panel is
    // open. It must not lift the panel's pause at that moment, yet it must not be lost either, or
    // the level would stay paused after closing.
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + item("Button1", "Fan") + "\ntap " + item("Button3", "FuelCan") +
                   "\nwait 0.5\ntap " + kSettings +
                   "\nwait 1.5\nexpect field /Manager GameManager.isLevelPause true\ntap " + kCard +
                   "CloseButton\nwait 0.1\nexpect field /Manager GameManager.isLevelPause false\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The three settings are the player's: switched off, they stay off at the next start (and on
// again once switched back). Each case switches some off, then starts again from the splash.
TEST(Settings, WhatIsSwitchedOffStaysOffAfterARestart) {
    // The flags give the state expected after the toggles, not the toggles themselves.
    struct Case {
        std::vector<std::string> toggles;
        bool sound, music, vibrate;
    };
    // Between them the two cases switch each setting off once and also leave each one on once, so
    // a toggle that stored the wrong key would show.
    for (const Case& c : {Case{{"MusicToggle", "VibrationToggle"}, true, false, false},
                          Case{{"SoundToggle"}, false, true, true}}) {
        SCOPED_TRACE(c.toggles[0]);
        harness::Game g;
        std::string off = "wait 0.1\ntap " + kSettings + "\n";
        for (auto& t : c.toggles)
            off += "tap " + kCard + t + "\n";
        auto first = g.run(off + "wait 0.1\n");
        ASSERT_EQ(first.status, 0) << first.err;
        // The stored values mean "off", so a missing key reads as 0 and a new player starts with
        // everything on.
        EXPECT_EQ(first.prefs.value("SoundOff", 0), c.sound ? 0 : 1);
        EXPECT_EQ(first.prefs.value("MusicOff", 0), c.music ? 0 : 1);
        EXPECT_EQ(first.prefs.value("VibrationOff", 0), c.vibrate ? 0 : 1);

        // The same game object carries its stored values into the next run. Starting from the
        // splash passes the menu, where the music would begin, and the tap in the level gives
        // sound and vibration a chance to show.
        auto next = g.run("wait 1.1\nexpect scene Menu\ntap PlayButton\nwait 0.6\ntap " +
                              item("Button1", "Fan") + "\nwait 0.1\n",
                          {"--scene", "Splash"});
        ASSERT_EQ(next.status, 0) << next.err;
        auto gm = next.component("/Manager", "GameManager");
        EXPECT_EQ(gm["isSound"].get<bool>(), c.sound);
        EXPECT_EQ(gm["isMusic"].get<bool>(), c.music);
        // Music needs both flags, so in either case it must stay silent, though for different
        // reasons.
        EXPECT_EQ(next.events("sound.play", "name", "bgmusic").size(), c.sound && c.music ? 1u : 0u);
        EXPECT_EQ(next.events("sound.play", "name", "tap").size(), c.sound ? 1u : 0u);
        EXPECT_EQ(next.events("haptic").size(), c.vibrate ? 1u : 0u);
        EXPECT_EQ(next.component(kCard + "SoundToggle", "Image")["sprite"],
                  c.sound ? "ui_sound_on" : "ui_sound_off");
        EXPECT_EQ(next.component(kCard + "MusicToggle", "Image")["sprite"],
                  c.music ? "ui_music_on" : "ui_music_off");
        EXPECT_EQ(next.component(kCard + "VibrationToggle", "Image")["sprite"],
                  c.vibrate ? "ui_vibration_on" : "ui_vibration_off");

        // Switched on again: on at the start after.
        std::string on = "wait 0.1\ntap " + kSettings + "\n";
        // A toggle flips the setting, so the same taps that switched it off now switch it back on.
        for (auto& t : c.toggles)
            on += "tap " + kCard + t + "\n";
        ASSERT_EQ(g.run(on + "wait 0.1\n").status, 0);
        // A third start, to tell a stored change from one that lived only in the run that made it.
        // All three settings are checked, also those the case never touched.
        auto again = g.run("wait 0.1\n");
        EXPECT_TRUE(again.component("/Manager", "GameManager")["isSound"].get<bool>());
        EXPECT_TRUE(again.component("/Manager", "GameManager")["isMusic"].get<bool>());
        EXPECT_EQ(again.component(kCard + "VibrationToggle", "Image")["sprite"], "ui_vibration_on");
    }
}

// ---- the way home ----

const std::string kHome = kCard + "HomeButton";

TEST(Home, BackOpensTheCardInALevelAndBackAgainClosesIt) {
    harness::Game g;
    // Back goes through the same opening and closing as the buttons, with the pause, the hint
    // button and a click sound each time.
    auto r = g.run("wait 0.1\nback\nwait 0.1\n"
                   "expect active /Manager/Canvas/SettingsScreen true\n"
                   "expect field /Manager GameManager.isLevelPause true\n"
                   "expect active /Manager/Canvas/HintButton false\n"
                   "back\nwait 0.1\n"
                   "expect active /Manager/Canvas/SettingsScreen false\n"
                   "expect field /Manager GameManager.isLevelPause false\n"
                   "expect active /Manager/Canvas/HintButton true\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "uitap").size(), 2u);
}

// Home in the middle of a story: the menu comes behind the bar, and nothing of the level goes
// on (no level end, no coins, nothing marked solved, no load counted, its loops silent).
TEST(Home, TheHomeButtonLeavesAnUnsolvedLevelForTheMenuAndKeepsEverything) {
    harness::Game g;
    // Each value differs from what a fresh start or a solved Level0 would leave, so a reset shows
    // as well as an unwanted change.
    g.setPrefs({{"CurrentLevel", 3}, {"coin", 120}, {"showad", 1}, {"LevelsSolved", 6}});
    // The right pair is picked so that a story is under way when home is pressed. Half a second
    // later the menu is already loaded behind the bar, and after 0.6 s more the bar is gone. The
    // last 10 s give leftovers of the story time to show up, and back must not open the card in
    // the menu.
    auto r = g.run("wait 0.1\ntap " + item("Button2", "Shower") + "\ntap " + item("Button6", "Tap") +
                   "\nwait 1\nback\nwait 0.1\ntap " + kHome +
                   "\nwait 0.5\nexpect scene Menu\n"
                   "expect active /Manager/Canvas/LoadingScreen true\nwait 0.6\n"
                   "expect active /Manager/Canvas/LoadingScreen false\n"
                   "expect active /Manager/Canvas/SettingsScreen false\n"
                   "expect active /Manager/Canvas/LevelInfoPanel false\n"
                   "expect active /Manager/Canvas/HintButton false\n"
                   "expect field /Manager GameManager.isLevelPause false\n"
                   "expect sound fire silent\nexpect sound bgmusic playing\n"
                   "back\nwait 10\nexpect active /Manager/Canvas/SettingsScreen false\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["CurrentLevel"], 3);
    EXPECT_EQ(r.prefs["coin"], 120);
    EXPECT_EQ(r.prefs["showad"], 1);
    EXPECT_EQ(r.prefs["LevelsSolved"], 6);
    // Had the story gone on behind the menu, the level end would have sounded and paid out. Going
    // home is no counted load either, so no interstitial may be asked for.
    EXPECT_EQ(r.first("sound.play", "name", "levelcomplete"), -1);
    EXPECT_EQ(r.first("ad", "op", "showInterstitial"), -1);
    auto l = loads(r);
    EXPECT_EQ(l, (std::vector<std::string>{"Level0", "Menu"}));
}

// The gear works over the complete panel; home from a solved level goes on from the next one.
TEST(Home, FromTheCompletePanelPlayGoesOnToTheNextLevel) {
    harness::Game g;
    // The level is solved but the next one was not started. Solving has stored level 1, so going
    // home loses nothing and the play button leads to Level1, with the coins paid once.
    auto r = g.run(kSolveLevel0 + "tap " + kSettings +
                   "\nexpect active /Manager/Canvas/SettingsScreen true\ntap " + kHome +
                   "\nwait 1.1\nexpect scene Menu\n"
                   "expect active /Manager/Canvas/LevelCompletePanel false\n"
                   "expect active /Manager/Confetti false\n"
                   "tap PlayButton\nwait 0.6\nexpect scene Level1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_EQ(r.prefs["CurrentLevel"], 1);
}

// Home while the complete panel is still growing: the panel's next showing starts from scratch.
TEST(Home, HomeDuringTheLevelEndLeavesNothingBehind) {
    harness::Game g;
    // The wait of 8.9 s lands in the level end, with the confetti out and the panel's parts still
    // growing. Three more seconds would let a tween that survived the way home go on and leave its
    // mark.
    auto r = g.run("wait 0.1\ntap " + item("Button2", "Shower") + "\ntap " + item("Button6", "Tap") +
                   "\nwait 8.9\nexpect active /Manager/Confetti true\ntap " + kSettings + "\ntap " + kHome +
                   "\nwait 3\nexpect active /Manager/Confetti false\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* child : {"NextButton", "CoinReward", "WellDone", "ReplayButton"}) {
        auto o = r.object(std::string("/Manager/Canvas/LevelCompletePanel/") + child);
        // Exactly 0 is wanted, as the parts grow from nothing; a part left halfway would show at
        // once the next time the panel opens.
        EXPECT_EQ(o["localScale"][0].get<double>(), 0) << child;
    }
}

// Counters at the top stay there (no wrap to a negative number), and a stored negative count,
// which play never writes, reads as absent.
TEST(Counters, SaturateAtTheTopAndANegativeOneReadsAsAbsent) {
    {
        harness::Game g;
        // The largest 32-bit signed number. Both the 50 coins and the counted load would go past
        // it, so the addition has to check for the limit before it adds.
        g.setPrefs({{"coin", 2147483647}, {"showad", 2147483647}});
        auto r = g.run(kSolveLevel0 + "tap " + kNext + "\nwait 1.1\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.prefs["coin"], 2147483647);
        EXPECT_EQ(r.prefs["showad"], 2147483647);
    }
    // A second game with its own stored values; the block above keeps the first one from living on
    // beside it.
    harness::Game g;
    // Read as absent, the coins start at 0 and end at 50, where -120 would give -70. The load
    // count becomes 1, which is odd; taken as stored, -7 + 1 = -6 is even and would ask for an
    // interstitial. The level falls back to Level0.
    g.setPrefs({{"coin", -120}, {"showad", -7}, {"CurrentLevel", -3}, {"houseAdMenu", -4}});
    auto r =
        g.run("wait 0.1\nexpect active /MenuCanvas/HouseAd/Ad1 true\ntap PlayButton\nwait 0.6\n"
              "expect scene Level0\nexpect text /Manager/Canvas/LevelInfoPanel/CoinBox/cointext \"0\"\n" +
                  kSolveLevel0 + "tap " + kNext + "\nwait 1.1\n",
              {"--scene", "Menu"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The message after the check is evaluated only when the check fails, and then the list has a
    // first entry to print.
    EXPECT_TRUE(r.events("log", "level", "error").empty()) << r.events("log", "level", "error")[0];
    EXPECT_EQ(r.prefs["houseAdMenu"], 1);
    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_EQ(r.prefs["showad"], 1);
    EXPECT_EQ(r.first("ad", "op", "showInterstitial"), -1);
}

} // namespace
