// The umbrella level played through the player's own input path: the umbrella and the raincoat
// keep the boy dry while the rain goes on to the next level.
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

// Scripted play sessions of one level, checked in two ways. The expect lines inside a script test
// the scene at a given moment. After the run, the journal of timed events and the final scene
// state are compared with the expected story. Nearly all times hang on the second pick: the pair
// arrives 0.3 s later, and the later steps are offsets from that arrival. The wrong-pair test
// replays one script with three different closing waits, so that each run ends as a snapshot of
// another stage.
const std::vector<std::string> kScene = {"--scene", "Level1"};
const std::string kUmbrella = item("Button1", "Umbrella"), kRaincoat = item("Button4", "Raincoat"),
                  kFan = item("Button3", "Fan"), kSunglasses = item("Button2", "Sunglasses");
const std::string kHint = "/Manager/Canvas/HintButton";
const std::string kHandUmbrella = "/LevelCanvas/selectionpanel/Button1/HandUmbrella",
                  kHandRaincoat = "/LevelCanvas/selectionpanel/Button4/HandRaincoat";
const std::string kSolve = "wait 0.5\ntap " + kUmbrella + "\ntap " + kRaincoat + "\n";

// Reads the x component alone, which is enough to tell an item shrunk to 0 from one at its full
// size of 1.
double scale(const harness::Run& r, const std::string& path) {
    return r.object(path)["localScale"][0].get<double>();
}

TEST(Level1, RightPairOpensTheUmbrellaWhileTheRainGoesOn) {
    harness::Game g;
    // Waits after the second pick; the pair arrives 0.3 s after it.
    auto r = g.run("wait 0.1\nexpect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level2\"\n" + kSolve +
                       "wait 1.45\nexpect active /FancyBoy/Umbrella false\n" // arrival + 1.15
                       "wait 0.1\nexpect active /FancyBoy/Umbrella true\n"   // arrival + 1.25
                       "expect active /LevelCanvas/selectionpanel true\ntap " +
                       kFan +
                       "\nwait 0.5\nexpect active /LevelCanvas/selectionpanel false\n" // arrival + 1.78
                       "wait 3.5\nexpect sound rain playing\n",
                   kScene);
    // A failed script ends the test here with its error text, before the checks below read a
    // journal that may have been cut short.
    ASSERT_EQ(r.status, 0) << r.err;
    // At the start the umbrella's rain is silenced before the street's rain begins.
    ASSERT_GE(r.journal.size(), 3u);
    // first() gives -1 when no event matches. That is why the stop is also checked to be at least
    // 0: a missing stop would otherwise pass as earlier than the rain.
    double rainStop = r.first("sound.stop", "name", "rainumbrella"),
           rain = r.first("sound.play", "name", "rain");
    EXPECT_GE(rainStop, 0);
    EXPECT_LE(rainStop, rain);
    double pick = secondPick(r), arrival = pick + 0.3;
    // The spin sound has to carry the time of the pick itself, while the steps after it may be up
    // to kFrame off their offsets.
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), pick, 1e-9);
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    EXPECT_NEAR(r.events("log", "text", "Match").at(0)["t"].get<double>(), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "rainumbrella"), arrival + 1.2, kFrame);
    EXPECT_NEAR(r.first("anim.play", "state", "fancyboyumbrella"), arrival + 1.2, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "girlhappy"), arrival + 1.7, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 3.7, kFrame);
    EXPECT_EQ(r.first("sound.stop", "name", "rain"), -1) << "the rain is never stopped by the level";
    // The script taps three times: umbrella, raincoat and, after the match, the fan. Only the
    // first two may sound.
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u) << "taps after the match are ignored";
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 0u);

    EXPECT_EQ(r.prefs["coin"], 50);
    // The pause set by the match is still on after the level is complete, which keeps further
    // picks out.
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    // The pair stays at the staging point, shrunk away; the selection is kept.
    EXPECT_EQ(r.component("/Level", "UmbrellaLevel")["selectedObj1"], "/LevelCanvas/StagingPoint/Umbrella");
    EXPECT_EQ(r.component("/FancyBoy", "Animator")["state"], "fancyboyumbrella");
    EXPECT_FALSE(r.object("/Manager/Canvas/HintButton")["active"].get<bool>());
    // A matched pair is moved under the staging point in the hierarchy, so its paths differ from
    // kUmbrella and kRaincoat. A wrong pair keeps its button paths even while it sits at the same
    // spot.
    for (auto* p : {"/LevelCanvas/StagingPoint/Umbrella", "/LevelCanvas/StagingPoint/Raincoat"})
        EXPECT_NEAR(scale(r, p), 0, 1e-6) << p;
    for (auto& h : {kHandUmbrella, kHandRaincoat})
        EXPECT_NEAR(scale(r, h), 0, 1e-6) << h;
}

// The umbrella's rain starts 1.5 s after the second pick and the level completes at 4 s, so a wait
// of 7 s finds both rains sounding and the next button ready to tap.
TEST(Level1, LoadingTheNextLevelStopsBothRains) {
    harness::Game g;
    auto r =
        g.run(kSolve + "wait 7\nexpect sound rainumbrella playing\ntap /Manager/Canvas/LevelCompletePanel/"
                       "NextButton\nwait 1.2\nexpect scene Level2\nexpect sound rain silent\n"
                       "expect sound rainumbrella silent\n",
              kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double next = r.first("sound.play", "name", "uitap");
    // Rules out the -1 of a tap that made no sound, since the stops below are measured against
    // this time.
    ASSERT_GT(next, 0);
    for (auto* name : {"rain", "rainumbrella"}) {
        auto stops = r.events("sound.stop", "name", name);
        ASSERT_FALSE(stops.empty()) << name;
        // The last stop is the one that counts, because the umbrella's rain was already stopped
        // once at the level's start. It must fall at the tap itself, not later when the new scene
        // loads.
        EXPECT_NEAR(stops.back()["t"].get<double>(), next, 1e-9) << name;
    }
}

TEST(Level1, ReplayWhileTheUmbrellaRainSoundsSilencesItFirst) {
    harness::Game g;
    auto r =
        g.run(kSolve + "wait 7\ncall /Manager GameManager.ReplayLevel\nwait 1.2\n"
                       "expect scene Level1\nexpect sound rainumbrella silent\nexpect sound rain playing\n",
              kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    auto loads = r.events("scene.load");
    // One load opens the level and the second is the replay; the index below relies on there being
    // two.
    ASSERT_EQ(loads.size(), 2u);
    double reload = loads[1]["t"].get<double>();
    // The first sound calls of the reloaded level: the stop, then the rain.
    std::vector<std::string> after;
    // Events stamped with the same time as the load are kept too, since the level's first sound
    // calls may come in that very frame. Journal order is preserved, so the order of the calls can
    // be compared.
    for (auto& e : r.journal)
        if (e["t"].get<double>() >= reload && (e["event"] == "sound.play" || e["event"] == "sound.stop"))
            after.push_back(e["event"].get<std::string>() + " " + e["name"].get<std::string>());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "sound.stop rainumbrella");
    EXPECT_EQ(after[1], "sound.play rain");
}

// A wrong pair, with and without a bought hint: the first hand comes back at the shake, 0.8 s
// after arrival, while the items still sit at the staging point; the buttons reset at 1.3 s.
struct WrongPairCase {
    // Becomes the suffix of the generated test's name, so it has to be unique among the cases and
    // made of letters, digits or underscores.
    const char* name;
    bool hintBought;
};
// GoogleTest prints a parameter through this operator when it finds one in the type's own
// namespace; without it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const WrongPairCase& c) {
    return os << c.name;
}

class Level1WrongPair : public ::testing::TestWithParam<WrongPairCase> {};

TEST_P(Level1WrongPair, HandReturnsAtTheShakeAndTheSelectionClearsAfterTheFlyBack) {
    const bool bought = GetParam().hintBought;
    // The first wait lets the panel's shuffle settle before anything is tapped.
    const std::string pick = "wait 0.1\n" + (bought ? "tap " + kHint + "\n" : std::string()) + "tap " + kFan +
                             "\ntap " + kSunglasses + "\n";
    harness::Game g;
    // Called before every run, so that each of the three starts with the same coins and the hint
    // can be bought each time.
    auto setPrefs = [&] { g.setPrefs(bought ? json{{"coin", 50}} : json{}); };

    setPrefs();
    auto before = g.run(pick + "wait 1.05\n", kScene); // arrival + 0.75
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_FALSE(before.component(kHandUmbrella, "Image")["enabled"].get<bool>());
    // The hand has two switches, the object's active flag and its image. Without a hint the object
    // stays active with its image off; with one, the pick deactivates the object until the shake
    // brings it back.
    EXPECT_EQ(before.object(kHandUmbrella)["active"].get<bool>(), !bought)
        << "a bought hint hides at the pick";
    EXPECT_EQ(before.first("camera.shake"), -1);

    setPrefs();
    auto shake = g.run(pick + "wait 1.2\n", kScene); // arrival + 0.9
    ASSERT_EQ(shake.status, 0) << shake.err;
    double arrival = secondPick(shake) + 0.3;
    EXPECT_NEAR(shake.first("camera.shake"), arrival + 0.8, kFrame);
    // The count is asserted first because the next line indexes the list.
    ASSERT_EQ(shake.events("log", "text", "Not Match").size(), 1u);
    EXPECT_NEAR(shake.events("log", "text", "Not Match")[0]["t"].get<double>(), arrival + 0.8, kFrame);
    EXPECT_EQ(shake.component(kHandUmbrella, "Image")["enabled"].get<bool>(), bought);
    EXPECT_TRUE(shake.object(kHandUmbrella)["active"].get<bool>());
    // Just the first hand returns, even with the hint bought.
    EXPECT_FALSE(shake.component(kHandRaincoat, "Image")["enabled"].get<bool>());
    // Still waiting at the staging point, the selection not yet cleared.
    auto stage = shake.object("/LevelCanvas/StagingPoint")["worldPosition"];
    // World positions are compared because the items still belong to their buttons, so their local
    // positions are relative to different parents.
    for (auto& p : {kFan, kSunglasses}) {
        auto at = shake.object(p)["worldPosition"];
        EXPECT_NEAR(at[0].get<double>(), stage[0].get<double>(), 1e-3) << p;
        EXPECT_NEAR(at[1].get<double>(), stage[1].get<double>(), 1e-3) << p;
    }
    EXPECT_EQ(shake.component("/Level", "UmbrellaLevel")["selectedObj1"], kFan);
    EXPECT_TRUE(shake.component("/Manager", "GameManager")["isLevelPause"].get<bool>());

    setPrefs();
    auto reset = g.run(pick + "wait 1.65\n", kScene); // arrival + 1.35
    ASSERT_EQ(reset.status, 0) << reset.err;
    // An empty selection together with a lifted pause means the level is ready for a new pair.
    EXPECT_TRUE(reset.component("/Level", "UmbrellaLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(reset.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_EQ(reset.component(kHandUmbrella, "Image")["enabled"].get<bool>(), bought);
    // All six buttons are checked, not just the two picked, since none may be left shrunk, hidden
    // or outlined.
    for (int i = 1; i <= 6; ++i) {
        std::string b = "/LevelCanvas/selectionpanel/Button" + std::to_string(i);
        EXPECT_NEAR(scale(reset, b), 1, 1e-6) << b;
        EXPECT_TRUE(reset.component(b, "Image")["enabled"].get<bool>()) << b;
        EXPECT_FALSE(reset.component(b + "/outline", "Image")["enabled"].get<bool>()) << b;
    }
    for (auto& p : {kFan, kSunglasses}) {
        // A local x of 0 means the item has flown back to its own button.
        EXPECT_NEAR(reset.object(p)["localPosition"][0].get<double>(), 0, 1e-3) << p;
        EXPECT_NEAR(scale(reset, p), 1, 1e-6) << p;
    }
    EXPECT_EQ(reset.first("sound.stop", "name", "rain"), -1);
}

// Yields two tests, ending in /Bought and /NotBought, so a failure names the case it came from.
INSTANTIATE_TEST_SUITE_P(Hint, Level1WrongPair,
                         ::testing::Values(WrongPairCase{"Bought", true}, WrongPairCase{"NotBought", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
