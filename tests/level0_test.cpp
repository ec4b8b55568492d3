// The fire-and-shower level played through the player's own input path.
#include "harness.h"

#include <cmath>

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

// Shower and tap are the right pair; every wrong pair here is built from the others or mixes in
// the shower. The same path strings are compared with selectedObj1 in the dump.
const std::string kShower = item("Button2", "Shower"), kTap = item("Button6", "Tap"),
                  kFan = item("Button1", "Fan"), kFuel = item("Button3", "FuelCan");

// Button numbers start at 1, so the loop runs 1 to 6 inclusive.
std::vector<std::string> buttons() {
    std::vector<std::string> b;
    for (int i = 1; i <= 6; ++i)
        b.push_back("/LevelCanvas/selectionpanel/Button" + std::to_string(i));
    return b;
}

std::vector<json> logs(const harness::Run& r, const std::string& text) {
    return r.events("log", "text", text);
}

// Times are checked against the second pick. The levelcomplete sound is due at 0.3 + 7.2 = 7.5 s
// after it, so the 11 s wait leaves about 3.5 s for the complete routine to finish before the dump
// is taken.
TEST(Level0, RightPairPlaysTheShowerStoryAndPays) {
    harness::Game g;
    auto r = g.run("wait 0.5\ntap " + kShower + "\ntap " + kTap + "\nwait 11\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // first gives the time of the first matching event and -1 when there is none, so "at least 0"
    // only asks that the sound was played at some time.
    EXPECT_GE(r.first("sound.play", "name", "fire"), 0);
    EXPECT_GE(r.first("sound.play", "name", "femalegasp"), 0);
    auto taps = r.events("sound.play", "name", "tap");
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 2u);
    // The two items fly for 0.3 s to the staging point. The match is judged on arrival, so the
    // later story beats are measured from there and not from the tap.
    double pick = secondPick(r), arrival = pick + 0.3;
    // The spin sound belongs to the pick itself, hence the near-exact tolerance; beats that wait
    // on a timer may land up to a frame away.
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), pick, 1e-9);
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    ASSERT_EQ(logs(r, "Match").size(), 1u);
    EXPECT_NEAR(logs(r, "Match")[0]["t"].get<double>(), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "shower"), arrival + 2.8, kFrame);
    EXPECT_NEAR(r.first("sound.stop", "name", "fire"), arrival + 5.2, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "girlfabulous"), arrival + 5.2, kFrame);
    EXPECT_NEAR(r.first("anim.play", "state", "girlhappy"), arrival + 5.2, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 7.2, kFrame);
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 0u);

    // The game starts without coins, so 50 is exactly the reward for one solved level.
    EXPECT_EQ(r.prefs["coin"], 50);
    auto& cm = r.dump["objects"];
    ASSERT_FALSE(cm.empty());
    EXPECT_TRUE(r.object("/Manager/Canvas/LevelCompletePanel")["active"].get<bool>());
    // The level stays paused after a win, the same flag that is raised while a pair is being
    // judged.
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_EQ(r.component("/Manager/Canvas/LevelInfoPanel/CoinBox/cointext", "Text")["text"], "50");
    // After the routine: the banner popped out again, the button and the reward grew in.
    for (auto [child, scale] : {std::pair{"NextButton", 1.0}, {"CoinReward", 1.0}, {"WellDone", 0.0}})
        EXPECT_NEAR(r.object(std::string("/Manager/Canvas/LevelCompletePanel/") + child)["localScale"][0]
                        .get<double>(),
                    scale, 1e-4)
            << child;
    EXPECT_FALSE(r.object("/Manager/Canvas/HintButton")["active"].get<bool>());
    EXPECT_FALSE(r.object("/LevelCanvas/selectionpanel")["active"].get<bool>());
    EXPECT_FALSE(r.object("/Manager/Confetti")["active"].get<bool>());
    EXPECT_TRUE(r.component("/Manager/FinishCamera", "Camera")["enabled"].get<bool>());
    // The shower ends on its point above the fire, and the fire's effects were stopped.
    auto showerPos = r.object("/Shower")["worldPosition"],
         pointPos = r.object("/ShowerPoint")["worldPosition"];
    EXPECT_NEAR(showerPos[0].get<double>(), pointPos[0].get<double>(), 1e-3);
    EXPECT_NEAR(showerPos[1].get<double>(), pointPos[1].get<double>(), 1e-3);
    // The lower bound also catches an effect that was never stopped, because its time would be -1.
    for (auto* fx : {"/Fire/Flames", "/Fire/Core", "/Fire/Embers", "/Fire/Smoke"})
        EXPECT_GE(r.first("particle.stop", "object", fx), arrival + 5.2 - kFrame) << fx;
}

// The routine starts 7.5 s after the second pick, so waiting 8.65 s lands 1.15 s into it, 0.15 s
// after the banner begins to grow.
TEST(Level0, CompleteRoutineTimeline) {
    harness::Game g;
    // Stop inside the routine to see its steps: child 2 grows at 1 s, shrinks after 2.3 s.
    auto r = g.run("wait 0.1\ntap " + kShower + "\ntap " + kTap + "\nwait 8.65\n");
    ASSERT_EQ(r.status, 0) << r.err;
    double start = r.first("sound.play", "name", "levelcomplete");
    ASSERT_GT(start, 0);
    double now = r.dump["time"].get<double>();
    // This checks that the sample really falls inside the growth; otherwise a shifted start would
    // make the scale checks below fail for a misleading reason.
    ASSERT_NEAR(now - start, 1.15, 0.05); // mid-way through the banner's growth
    double s = r.object("/Manager/Canvas/LevelCompletePanel/WellDone")["localScale"][0].get<double>();
    // The wide range proves only that the banner is between its end values, without fixing the
    // easing curve.
    EXPECT_GT(s, 0.2);
    EXPECT_LT(s, 0.8);
    EXPECT_TRUE(r.object("/Manager/Confetti")["active"].get<bool>());
    // The next button must still be at zero here; it grows in later in the routine, as the
    // full-length test above sees.
    EXPECT_NEAR(r.object("/Manager/Canvas/LevelCompletePanel/NextButton")["localScale"][0].get<double>(), 0,
                1e-6);
}

// The reset comes 0.3 + 1.3 = 1.6 s after the second pick, so a wait of 1.7 s looks at the level
// just after it.
TEST(Level0, WrongPairFliesBackAndClearsTheSelection) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\nwait 1.7\n");
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "shimmer"), arrival, kFrame);
    // The shake and the "Not Match" log share one moment, 0.8 s after arrival, while the items are
    // still away from their buttons.
    EXPECT_NEAR(r.first("camera.shake"), arrival + 0.8, kFrame);
    ASSERT_EQ(logs(r, "Not Match").size(), 1u);
    EXPECT_NEAR(logs(r, "Not Match")[0]["t"].get<double>(), arrival + 0.8, kFrame);
    EXPECT_EQ(r.first("sound.play", "name", "matchtask"), -1);
    // The default of 0 covers a coin pref that was never written.
    EXPECT_EQ(r.prefs.value("coin", 0), 0);
    // All six buttons are checked, not just the two picked, so a stray outline or a hidden image
    // elsewhere fails too.
    for (auto& b : buttons()) {
        EXPECT_NEAR(r.object(b)["localScale"][0].get<double>(), 1, 1e-6) << b;
        EXPECT_TRUE(r.component(b, "Image")["enabled"].get<bool>()) << b;
        EXPECT_FALSE(r.component(b + "/outline", "Image")["enabled"].get<bool>()) << b;
    }
    // Both items are home again, drawn beneath their outlines, at scale 1.
    for (auto& p : {kFan, kShower}) {
        auto o = r.object(p);
        ASSERT_FALSE(o.is_null()) << p;
        EXPECT_EQ(o["siblingIndex"], 0);
        EXPECT_NEAR(o["localPosition"][0].get<double>(), 0, 1e-3);
        EXPECT_NEAR(o["localPosition"][1].get<double>(), 0, 1e-3);
        EXPECT_NEAR(o["localScale"][0].get<double>(), 1, 1e-6);
    }
    // A null first selection and a lifted pause together mean that the next tap starts a new pair.
    auto level = r.component("/Level", "ObjectSelection");
    EXPECT_TRUE(level["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// The pair waits a full second at the staging point and is home, the selection cleared, 1.3 s
// after it arrived: not a frame or two before.
TEST(Level0, WrongPairIsBackAndClearedExactly1300MsAfterArriving) {
    struct Moment {
        double after; // seconds after the arrival
        bool home;
    };
    // 1.24 and 1.36 stand 0.06 s on either side of the 1.3 s reset: one that comes too early fails
    // the second case, one that comes too late fails the third. Each case plays a fresh game,
    // since the state can be seen only where the run ends.
    for (Moment m : {Moment{0.95, false}, Moment{1.24, false}, Moment{1.36, true}}) {
        SCOPED_TRACE(m.after);
        harness::Game g;
        // The script waits from the second tap, so the 0.3 s flight is added: 1.24 s after arrival
        // becomes a wait of 1.54 s.
        auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\nwait " +
                       std::to_string(0.3 + m.after) + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const bool paused = r.component("/Manager", "GameManager")["isLevelPause"].get<bool>();
        const bool cleared = r.component("/Level", "ObjectSelection")["selectedObj1"].is_null();
        const auto pos = r.object(kFan)["localPosition"];
        const bool atHome = std::hypot(pos[0].get<double>(), pos[1].get<double>()) < 1e-3;
        // Pause, selection and position must all change at the same reset. Any one of them running
        // ahead would let a tap in while the items are still moving, or leave the level locked
        // with the items home.
        EXPECT_EQ(!paused, m.home);
        EXPECT_EQ(cleared, m.home);
        EXPECT_EQ(atHome, m.home) << pos;
    }
}

// A wrong pair says "no" on screen: a cross beside the two items while they wait at the staging
// point, gone (not just hidden) by the time they are home.
TEST(Level0, WrongPairShowsACrossUntilTheItemsFlyBack) {
    const std::string cross = "/LevelCanvas/StagingPoint/NoMatchCross";
    harness::Game g;
    // The cross is looked for 0.5 s after the second tap, 0.2 s after arrival. The further 1.2 s
    // brings the run to 1.7 s, just past the reset at 1.6 s.
    auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\nwait 0.5\nexpect active " + cross +
                   " true\nwait 1.2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // A hidden object would still be in the dump; null means it is no longer there.
    EXPECT_TRUE(r.object(cross).is_null());
    // The girl shakes her head at it and ends where she stood.
    const double home = 1.3542;
    EXPECT_NEAR(r.object("/Girl")["localPosition"][0].get<double>(), home, 1e-4);
    // 0.37 s after the second tap is 0.07 s after arrival, early in the head shake, when she must
    // be measurably off her place.
    auto mid = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\nwait 0.37\n");
    ASSERT_EQ(mid.status, 0) << mid.err;
    EXPECT_GT(std::abs(mid.object("/Girl")["localPosition"][0].get<double>() - home), 0.01) << "shaking";
    harness::Game right;
    // The same 0.5 s moment as in the wrong-pair run, so the missing cross cannot be put down to
    // timing.
    auto ok = right.run("wait 0.1\ntap " + kShower + "\ntap " + kTap + "\nwait 0.5\n");
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(ok.object(cross).is_null()) << "a right pair shows no cross";
}

// The cross leaves the wrong items in sight: beside them (towards the middle of the screen) or,
// where a level says so, above or below them; never over them, never off the screen.
TEST(Level0, TheCrossStandsBesideTheWrongItemsNotOverThem) {
    struct Case {
        const char* scene;
        std::string a, b;
        int dx, dy; // the side it must stand on
    };
    // The three levels cover three different sides. Each pair is a wrong one for its level, and
    // dx, dy is the direction from the items to the cross.
    for (const Case& c : {Case{"Level0", kFan, item("Button5", "Balloon"), 0, 1},
                          Case{"Level2", item("Button4", "Chili"), item("Button5", "Firewood"), 1, 0},
                          Case{"Level6", item("Button5", "Tyre"), item("Button6", "FuelCan"), 0, -1}}) {
        SCOPED_TRACE(c.scene);
        harness::Game g;
        // 0.6 s after the second tap is 0.3 s after arrival, so the items are at rest at the
        // staging point and the cross is up.
        auto r = g.run("wait 0.1\ntap " + c.a + "\ntap " + c.b + "\nwait 0.6\n", {"--scene", c.scene});
        ASSERT_EQ(r.status, 0) << r.err;
        auto cross = r.object("/LevelCanvas/StagingPoint/NoMatchCross");
        ASSERT_FALSE(cross.is_null());
        auto at = [](const json& o, int k) { return o["worldPosition"][k].get<double>(); };
        // Only the width is read, so cross and items are treated as squares in the checks below.
        const double half =
            0.5 * r.component("/LevelCanvas/StagingPoint/NoMatchCross", "Image")["size"][0].get<double>();
        for (const std::string& p : {c.a, c.b}) {
            auto o = r.object(p);
            const double itemHalf = 0.5 * r.component(p, "Image")["size"][0].get<double>();
            double dx = at(cross, 0) - at(o, 0), dy = at(cross, 1) - at(o, 1);
            // Two squares do not overlap if their centres are at least the sum of their half sizes
            // apart on one axis. With half sizes of 50 and 80, for instance, 130 on either x or y
            // is enough.
            EXPECT_TRUE(std::abs(dx) >= half + itemHalf || std::abs(dy) >= half + itemHalf) << p;
            // The product with the wanted direction is positive only on the right side. For Level6
            // the direction is 0, -1, so the sum is -dy and the cross must have the lower y.
            EXPECT_GT(dx * c.dx + dy * c.dy, 0) << p;
        }
        // World x is 0 at the middle of a frame 1080 wide, so the outer edge of the cross may
        // reach 540 at most.
        EXPECT_LE(std::abs(at(cross, 0)) + half, 540);
    }
}

TEST(Level0, TapsAreIgnoredWhilePausedAndAcceptedAfterTheReset) {
    harness::Game g;
    // Arrival at pick+0.3; the reset at pick+1.6. A tap at ~pick+1.0 is ignored, one at ~pick+1.8 counts.
    auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\nwait 0.6\ntap " + kFuel +
                   "\nwait 1.0\ntap " + kFuel + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto taps = r.events("sound.play", "name", "tap");
    // Two picks and one accepted fuel tap; the tap during the pause gives neither sound nor
    // haptic.
    ASSERT_EQ(taps.size(), 3u);
    // The time shows which fuel tap was counted: the third sound must come after the reset, not
    // during the pause.
    EXPECT_GT(taps[2]["t"].get<double>(), secondPick(r) + 1.6 - kFrame);
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 3u);
    // After the reset the fuel can is a first pick again, not the second half of the old pair.
    EXPECT_EQ(r.component("/Level", "ObjectSelection")["selectedObj1"], kFuel);
}

TEST(Level0, AThirdTapDuringTheFlightIsIgnored) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kShower + "\ntap " + kFuel + "\nwait 2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u);
    EXPECT_EQ(r.events("sound.play", "name", "magicspin").size(), 1u);
    auto level = r.component("/Level", "ObjectSelection");
    // The remembered parents must still be the buttons of the first two picks, in pick order, even
    // after the late tap.
    EXPECT_EQ(level["preparent1"], "/LevelCanvas/selectionpanel/Button1");
    EXPECT_EQ(level["preparent2"], "/LevelCanvas/selectionpanel/Button2");
    // The lookup is by full path, so finding the can proves that it is still under its own button.
    EXPECT_FALSE(r.object(kFuel).is_null()) << "the fuel can stayed on its button";
}

TEST(Level0, TappingThePickedItemAgainFormsNoPair) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kFan + "\ntap " + kFan + "\nwait 0.5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The repeated tap still gets its sound and haptic; only the pairing is refused, which the
    // missing spin sound shows.
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u);
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 2u);
    EXPECT_EQ(r.first("sound.play", "name", "magicspin"), -1);
    // A picked button stands at scale 1.1 with its outline on, and the second tap must not toggle
    // that off.
    EXPECT_NEAR(r.object("/LevelCanvas/selectionpanel/Button1")["localScale"][0].get<double>(), 1.1, 1e-4);
    EXPECT_TRUE(r.component("/LevelCanvas/selectionpanel/Button1/outline", "Image")["enabled"].get<bool>());
    EXPECT_EQ(r.component("/Level", "ObjectSelection")["selectedObj1"], kFan);
}

TEST(Level0, SecondPickDropsTheFirstButtonBackButKeepsItsOutline) {
    harness::Game g;
    // The dump is taken 0.1 s after the second pick, inside the 0.3 s flight, so these are the
    // marks of a pair under way and not those left by a reset.
    auto r = g.run("wait 0.1\ntap " + kFan + "\nwait 0.3\ntap " + kShower + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(r.object("/LevelCanvas/selectionpanel/Button1")["localScale"][0].get<double>(), 1, 1e-6);
    EXPECT_TRUE(r.component("/LevelCanvas/selectionpanel/Button1/outline", "Image")["enabled"].get<bool>());
    EXPECT_TRUE(r.component("/LevelCanvas/selectionpanel/Button2/outline", "Image")["enabled"].get<bool>());
}

// ---- hints ----

const std::string kHint = "/Manager/Canvas/HintButton";
// Each hand is a child of the button it points at: the shower's hand is the first hint, the tap's
// hand is the one for the partner.
const std::string kHandShower = "/LevelCanvas/selectionpanel/Button2/HandShower";
const std::string kHandTap = "/LevelCanvas/selectionpanel/Button6/HandTap";

// 49 is one coin short of the price, the closest balance that must be refused.
TEST(Level0Hints, FortyNineCoinsOnlyBlinkTheButton) {
    harness::Game g;
    g.setPrefs({{"coin", 49}});
    auto blink = g.run("wait 0.1\ntap " + kHint + "\nwait 0.1\n");
    ASSERT_EQ(blink.status, 0) << blink.err;
    // The blink is done by scale alone, so the object stays active while it cannot be seen.
    EXPECT_NEAR(blink.object(kHint)["localScale"][0].get<double>(), 0, 1e-6) << "blinked out";
    EXPECT_TRUE(blink.object(kHint)["active"].get<bool>());
    auto back = g.run("wait 0.1\ntap " + kHint + "\nwait 0.5\n");
    EXPECT_NEAR(back.object(kHint)["localScale"][0].get<double>(), 1, 1e-6) << "and back after 0.3 s";
    EXPECT_EQ(back.prefs["coin"], 49);
    EXPECT_EQ(back.component("/Manager/Canvas/LevelInfoPanel/CoinBox/cointext", "Text")["text"], "49");
    EXPECT_FALSE(back.component("/Level", "LevelEssentials")["isHintCall"].get<bool>());
    EXPECT_FALSE(back.component(kHandShower, "Image")["enabled"].get<bool>());
    EXPECT_EQ(back.events("sound.play").size(), 2u) << "only the level's own start-up sounds";
}

// Exactly the price is enough, and the balance ends at 0. The button goes away, so the hint cannot
// be bought twice in the level.
TEST(Level0Hints, FiftyCoinsBuyTheHint) {
    harness::Game g;
    g.setPrefs({{"coin", 50}});
    auto r = g.run("wait 0.1\ntap " + kHint + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.prefs["coin"], 0);
    EXPECT_EQ(r.component("/Manager/Canvas/LevelInfoPanel/CoinBox/cointext", "Text")["text"], "0");
    EXPECT_FALSE(r.object(kHint)["active"].get<bool>());
    EXPECT_TRUE(r.component("/Level", "LevelEssentials")["isHintCall"].get<bool>());
    EXPECT_TRUE(r.component(kHandShower, "Image")["enabled"].get<bool>());
    // Only one hand shows at a time; the partner's waits until the shower is picked.
    EXPECT_FALSE(r.component(kHandTap, "Image")["enabled"].get<bool>());
}

// Here the pick comes before the purchase, so the hint must skip the item already chosen. The
// price is 50, which leaves 10 of the 60 coins.
TEST(Level0Hints, APickBeforeBuyingMovesTheHintToThePartner) {
    harness::Game g;
    g.setPrefs({{"coin", 60}});
    auto r = g.run("wait 0.1\ntap " + kShower + "\ntap " + kHint + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.object(kHandShower)["active"].get<bool>()) << "the picked button's hand was put away";
    EXPECT_TRUE(r.component(kHandTap, "Image")["enabled"].get<bool>());
    EXPECT_EQ(r.prefs["coin"], 10);
}

// The reverse order of the test above must end the same way, with the hand on the tap's button.
TEST(Level0Hints, AfterBuyingTheHandMovesToThePartner) {
    harness::Game g;
    g.setPrefs({{"coin", 50}});
    auto r = g.run("wait 0.1\ntap " + kHint + "\ntap " + kShower + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.object(kHandShower)["active"].get<bool>());
    EXPECT_FALSE(r.component(kHandShower, "Image")["enabled"].get<bool>());
    EXPECT_TRUE(r.object(kHandTap)["active"].get<bool>());
    EXPECT_TRUE(r.component(kHandTap, "Image")["enabled"].get<bool>());
}

TEST(Level0Hints, RightPairScalesEveryHandToZeroEvenWithoutAHint) {
    harness::Game g;
    // The hands are already at zero 0.1 s after the second pick, so this happens at the pick and
    // does not wait for the match 0.3 s after it.
    auto r = g.run("wait 0.1\ntap " + kShower + "\ntap " + kTap + "\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto& h : {kHandShower, kHandTap})
        EXPECT_NEAR(r.object(h)["localScale"][0].get<double>(), 0, 1e-6) << h;
}

TEST(Level0Hints, WrongPairHidesTheHandsAndTheResetShowsTheFirst) {
    harness::Game g;
    g.setPrefs({{"coin", 50}});
    // Neither fan nor fuel can belongs to the hinted pair. 0.5 s after the second pick the items
    // are at the staging point and no hand may show.
    auto during = g.run("wait 0.1\ntap " + kHint + "\ntap " + kFan + "\ntap " + kFuel + "\nwait 0.5\n");
    ASSERT_EQ(during.status, 0) << during.err;
    for (auto& h : {kHandShower, kHandTap})
        EXPECT_FALSE(during.object(h)["active"].get<bool>()) << h;
    // The first run spent its coins on the hint, so the balance is set again for the second
    // purchase.
    g.setPrefs({{"coin", 50}});
    auto after = g.run("wait 0.1\ntap " + kHint + "\ntap " + kFan + "\ntap " + kFuel + "\nwait 1.7\n");
    // At 1.7 s the reset has just passed: the paid hint starts over from the first hand and does
    // not have to be bought again.
    EXPECT_TRUE(after.object(kHandShower)["active"].get<bool>());
    EXPECT_TRUE(after.component(kHandShower, "Image")["enabled"].get<bool>());
    EXPECT_FALSE(after.object(kHandTap)["active"].get<bool>());
}

// The expect lines in the script decide the run's status, so that is all the test has to check.
// The name shown counts from 1: scene Level0 reads "Level1".
TEST(Level0, LevelInfoPanelShowsGuideAndName) {
    harness::Game g;
    auto r = g.run("wait 0.1\nexpect text /Manager/Canvas/LevelInfoPanel/LevelTitle \"Put out the fire!\"\n"
                   "expect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level1\"\n"
                   "expect active /Manager/Canvas/HintButton true\n"
                   "expect text /Manager/Canvas/LevelInfoPanel/CoinBox/cointext \"0\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace

namespace {

TEST(Level0, TheTipGoesAwayWhenTappedOrAtTheFirstPick) {
    harness::Game g;
    // The null selection shows that the tap closed the tip without also picking an item.
    auto tapped = g.run(
        "wait 0.2\nexpect active /LevelCanvas/Tutorial true\ntap /LevelCanvas/Tutorial\n"
        "expect active /LevelCanvas/Tutorial false\nexpect field /Level ObjectSelection.selectedObj1 null\n");
    EXPECT_EQ(tapped.status, 0) << tapped.err;
    // This run never taps the tip itself; a single pick is enough to close it.
    auto picked =
        g.run("wait 0.2\ntap " + item("Button1", "Fan") + "\nexpect active /LevelCanvas/Tutorial false\n");
    EXPECT_EQ(picked.status, 0) << picked.err;
}

} // namespace
