// The game without a pointer: Tab and the arrows move the focus over what can be pressed now,
// Return and Space press it, Escape is Back; a switch player's focus moves by itself.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

const std::string kFocus = "/KeyboardFocus";

std::string focusOf(const harness::Run& r) {
    auto c = r.component(kFocus, "FocusRing");
    return c.is_null() || c["focused"].is_null() ? "" : c["focused"].get<std::string>();
}

} // namespace

// With the harness's seed the panel reads Shower, Can, Tap / Balloon, Fan, Wood; before them come
// the hint, the gear and the tutorial card.
TEST(Keyboard, Level0IsSolvedByKeysAlone) {
    harness::Game g;
    auto r = g.run("wait 0.5\nkey Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.3\n" // the card goes
                   "key Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.3\n"           // the shower
                   "key Right\nkey Right\nkey Space\nwait 9\n"                   // the tap
                   "expect pref coin 50\nexpect active LevelCompletePanel true\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u);
}

TEST(Keyboard, FocusGoesOnlyToWhatIsShownAndUncovered) {
    harness::Game g;
    // The settings card (Back in a level) dims the level: its buttons are all there is.
    auto r = g.run("wait 0.5\nkey Escape\nwait 0.3\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\n"
                   "key Tab\nwait 0.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(focusOf(r).rfind("/Manager/Canvas/SettingsScreen/Card/", 0), 0u) << focusOf(r);
    // Shown only to a keyboard player: a tap hides it.
    auto tapped = g.run("wait 0.5\nkey Tab\npress 540 1000\nrelease 540 1000\nwait 0.1\n");
    EXPECT_EQ(focusOf(tapped), "");
    EXPECT_FALSE(tapped.object(kFocus)["active"].get<bool>());
    // A run without keys has no ring at all.
    EXPECT_TRUE(g.run("wait 0.5\n").object(kFocus).is_null());
}

TEST(Keyboard, TabGoesRoundAndArrowsGoThatWay) {
    harness::Game g;
    const std::string panel = "/LevelCanvas/selectionpanel/";
    struct Case {
        const char* keys;
        std::string want;
    };
    const Case cases[] = {
        {"key Tab\n", "/Manager/Canvas/HintButton"},
        {"key Tab\nkey Shift+Tab\nkey Shift+Tab\n", panel + "Button1"},        // round to the last: the wood
        {"key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Down\n", panel + "Button5"}, // under the shower
    };
    for (auto& c : cases) {
        auto r = g.run(std::string("wait 0.5\n") + c.keys + "wait 0.1\n");
        EXPECT_EQ(focusOf(r), c.want) << c.keys;
    }
}

TEST(Keyboard, SwitchScanMovesTheFocusAndSpacePresses) {
    harness::Game g;
    g.setPrefs({{"SwitchScan", 1}});
    // Space shows the focus on the hint; two scans later it is on the tutorial card, which Space
    // then closes.
    auto r = g.run("wait 0.5\nkey Space\nwait 4.2\nkey Space\nwait 0.3\n"
                   "expect active /LevelCanvas/Tutorial false\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Reduced motion: a wrong pair dims the view gently instead of shaking it.
TEST(ReducedMotion, AWrongPairFadesInsteadOfShaking) {
    harness::Game g;
    const std::string wrong = "wait 0.3\ntap " + harness::item("Button2", "Shower") + "\ntap " +
                              harness::item("Button1", "Fan") + "\nwait 2\n";
    auto shaking = g.run(wrong);
    ASSERT_EQ(shaking.status, 0) << shaking.err;
    ASSERT_EQ(shaking.events("camera.shake").size(), 1u);
    g.setPrefs({{"ReducedMotion", 1}});
    auto calm = g.run(wrong);
    ASSERT_EQ(calm.status, 0) << calm.err;
    EXPECT_EQ(calm.events("camera.shake").size(), 0u);
    EXPECT_EQ(calm.events("camera.fade").size(), 1u);
    EXPECT_EQ(calm.events("log", "text", "Not Match").size(), 1u); // the same try, told as before
}
