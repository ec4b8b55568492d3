// The crying-baby level played through the player's own input path: the teddy and the rattle
// stop the crying; wrong pairs leave it going.
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

// Scripted sessions of the level whose crying sound runs from the start until the right pair is
// matched. The winning run checks the crying, tears and toy just before and just after the story's
// turn, then the journal for exact times. The wrong-pair test plays the same picks three times
// with growing waits and looks at the state before the shake, just after it and after the reset.
// Times are counted from the pair's arrival, 0.3 s after the second pick.
const std::vector<std::string> kScene = {"--scene", "Level2"};
const std::string kTeddy = item("Button2", "Teddy"), kRattle = item("Button6", "Rattle"),
                  kChili = item("Button4", "Chili"), kScissors = item("Button1", "Scissors");
const std::string kHandTeddy = "/LevelCanvas/selectionpanel/Button2/HandTeddy",
                  kHandRattle = "/LevelCanvas/selectionpanel/Button6/HandRattle";

// The waits after the second pick add up to 4.05 s, so the run ends at arrival + 3.75, about a
// second after the level completes at arrival + 2.7.
TEST(Level2, RightPairBringsTheToyAndTheCryingStops) {
    harness::Game g;
    // Waits after the second pick; the pair arrives 0.3 s after it.
    auto r = g.run("wait 0.1\nexpect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level3\"\n"
                   "expect active /Toy false\nexpect active /Baby/Tears true\ntap " +
                       kTeddy + "\ntap " + kRattle +
                       "\nwait 1.45\nexpect sound babycrying playing\n" // arrival + 1.15
                       "wait 0.1\nexpect sound babycrying silent\n"     // arrival + 1.25
                       "expect active /Toy true\nexpect active /Baby/Tears false\n"
                       "expect active /LevelCanvas/selectionpanel true\n"
                       "wait 0.5\nexpect active /LevelCanvas/selectionpanel false\n" // arrival + 1.75
                       "wait 2\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    // A single start for the whole run: the crying heard at arrival + 1.15 is still the one begun
    // with the level.
    EXPECT_EQ(r.events("sound.play", "name", "babycrying").size(), 1u);
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    EXPECT_NEAR(r.events("log", "text", "Match").at(0)["t"].get<double>(), arrival, kFrame);
    // The crying stops in the very frame the laugh starts.
    double stop = r.first("sound.stop", "name", "babycrying");
    EXPECT_NEAR(stop, arrival + 1.2, kFrame);
    // Exact equality is meant here, as both events must carry the same frame's time. The line
    // above has already ruled out that both are the -1 of a missing event.
    EXPECT_EQ(r.first("sound.play", "name", "babyhappy"), stop);
    EXPECT_NEAR(r.first("anim.play", "state", "babyhappy"), stop, 1e-9);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 2.7, kFrame);

    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    // The path shows the teddy moved from its button to the staging point, and the selection is
    // not cleared after a win.
    EXPECT_EQ(r.component("/Level", "BabyCryingLevel")["selectedObj1"], "/LevelCanvas/StagingPoint/Teddy");
    EXPECT_EQ(r.component("/Baby", "Animator")["state"], "babyhappy");
    for (auto& h : {kHandTeddy, kHandRattle})
        EXPECT_NEAR(r.object(h)["localScale"][0].get<double>(), 0, 1e-6) << h;
}

// With a bought hint: the first hand comes back at the shake, 0.8 s after arrival, while the
// items still wait at the staging point; the buttons reset at 1.3 s. The baby cries throughout.
TEST(Level2, WrongPairShowsTheHandAtTheShakeAndTheCryingGoesOn) {
    const std::string pick =
        "wait 0.1\ntap /Manager/Canvas/HintButton\ntap " + kChili + "\ntap " + kScissors + "\n";
    harness::Game g;
    // Plays the picks and stops afterPick seconds later, with tail adding script checks for that
    // last moment. The coins are set again for each run so the hint can be bought every time. The
    // status uses EXPECT because ASSERT returns without a value, which a lambda returning a run
    // can't do; a failed run is therefore still handed to the checks that follow.
    auto at = [&](double afterPick, const std::string& tail = "") {
        g.setPrefs({{"coin", 50}});
        auto r = g.run(pick + "wait " + std::to_string(afterPick) + "\n" + tail, kScene);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };

    auto before = at(1.05); // arrival + 0.75
    // The bought hint's hand is hidden by the pick and has not come back 0.05 s before the shake
    // is due.
    EXPECT_FALSE(before.object(kHandTeddy)["active"].get<bool>());
    EXPECT_EQ(before.first("camera.shake"), -1);

    auto shake = at(1.2); // arrival + 0.9
    double arrival = secondPick(shake) + 0.3;
    EXPECT_NEAR(shake.first("camera.shake"), arrival + 0.8, kFrame);
    EXPECT_NEAR(shake.events("log", "text", "Not Match").at(0)["t"].get<double>(), arrival + 0.8, kFrame);
    // Both the object and its image must be on for the hand to show. The second hand's image stays
    // off, so one hand alone gives the hint.
    EXPECT_TRUE(shake.object(kHandTeddy)["active"].get<bool>());
    EXPECT_TRUE(shake.component(kHandTeddy, "Image")["enabled"].get<bool>());
    EXPECT_FALSE(shake.component(kHandRattle, "Image")["enabled"].get<bool>());
    auto stage = shake.object("/LevelCanvas/StagingPoint")["worldPosition"];
    for (auto& p : {kChili, kScissors})
        EXPECT_NEAR(shake.object(p)["worldPosition"][1].get<double>(), stage[1].get<double>(), 1e-3) << p;
    // Unlike a matched pair, the chili keeps its path under its button while it waits at the
    // staging point.
    EXPECT_EQ(shake.component("/Level", "BabyCryingLevel")["selectedObj1"], kChili);

    // 1.65 s after the pick is arrival + 1.35, just past the reset at 1.3. The crying is checked
    // by the script because the journal tells when sounds start and stop, while this asks whether
    // one is still playing at that moment.
    auto reset = at(1.65, "expect sound babycrying playing\n"); // arrival + 1.35
    EXPECT_TRUE(reset.component("/Level", "BabyCryingLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(reset.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_TRUE(reset.component(kHandTeddy, "Image")["enabled"].get<bool>());
    for (int i = 1; i <= 6; ++i) {
        std::string b = "/LevelCanvas/selectionpanel/Button" + std::to_string(i);
        EXPECT_NEAR(reset.object(b)["localScale"][0].get<double>(), 1, 1e-6) << b;
        EXPECT_FALSE(reset.component(b + "/outline", "Image")["enabled"].get<bool>()) << b;
    }
    // Over the whole run there is no stop and no laugh, so the crying was not broken off and
    // started again.
    EXPECT_EQ(reset.first("sound.stop", "name", "babycrying"), -1);
    EXPECT_EQ(reset.first("sound.play", "name", "babyhappy"), -1);
    EXPECT_TRUE(reset.object("/Baby/Tears")["active"].get<bool>());
}

} // namespace
