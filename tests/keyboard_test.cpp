// The game without a pointer: Tab and the arrows move the focus over what can be pressed now,
// Return and Space press it, Escape is Back; a switch player's focus moves by itself.
#include "harness.h"

#include <gtest/gtest.h>

#include <set>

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

// The drag levels by keys: Return picks the thing up and holds it, Tab carries it over the
// places it can go, Return lets it go there. With the harness's seed Level4's focus reads the
// gear, then Hammer, Donut, Sunglasses, Jacket...; its places are the boy, then the girl. In
// Level6 the pair is the mirror (third) and the lipstick (seventh); then the gear and the
// lipstick, whose one place is her lips, held there until they are red.
TEST(Keyboard, TheDragLevelsAreSolvedByKeysAlone) {
    struct Case {
        const char* scene;
        std::string keys;
    };
    const Case cases[] = {
        {"Level4", "key Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.1\n" // the donut
                   "key Tab\nwait 0.1\nexpect field /SelectionPanel/FoodDonut DragAndDrop.shouldTap false\n"
                   "key Return\nwait 0.6\n"                                      // on the boy
                   "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.1\n"  // the jacket
                   "key Tab\nkey Tab\nwait 0.1\nkey Return\nwait 4\n"},          // on the girl
        {"Level6", "key Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.1\n"           // the mirror
                   "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Return\nwait 2.5\n"  // the lipstick
                   "key Tab\nkey Tab\nkey Return\nwait 0.1\nkey Tab\nwait 1.5\n" // held on her lips
                   "key Return\nwait 5\n"},
    };
    for (auto& c : cases) {
        harness::Game g;
        auto r = g.run("wait 0.3\n" + c.keys + "expect pref coin 50\nexpect active LevelCompletePanel true\n",
                       {"--scene", c.scene});
        EXPECT_EQ(r.status, 0) << c.scene << ": " << r.err;
    }
}

// A thing carried by the keyboard goes back where it came from when it is let go on no place,
// and the ring follows it while it is in hand.
TEST(Keyboard, ACarriedThingLetGoOnNoPlaceGoesBack) {
    harness::Game g;
    auto r = g.run("wait 0.3\nkey Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.1\n", {"--scene", "Level4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(focusOf(r), "/SelectionPanel/FoodDonut") << "the ring stays on the thing in hand";
    auto home = r.object("/SelectionPanel/FoodDonut")["worldPosition"];
    auto back = g.run("wait 0.3\nkey Tab\nkey Tab\nkey Tab\nkey Return\nwait 0.1\nkey Tab\nkey Tab\n"
                      "wait 0.1\nkey Return\nwait 1\n",
                      {"--scene", "Level4"});
    ASSERT_EQ(back.status, 0) << back.err;
    // On the girl, who wants the jacket: the donut comes home, the level goes on.
    EXPECT_EQ(back.object("/SelectionPanel/FoodDonut")["worldPosition"], home);
    EXPECT_TRUE(back.object("/SelectionPanel/FoodDonut")["activeInHierarchy"].get<bool>());
    EXPECT_FALSE(back.object("/boy/Fed")["activeInHierarchy"].get<bool>());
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

// A tall phone's screen reaches below the reference frame: the panel's bottom row is there too.
TEST(Keyboard, OnATallPhoneTheFocusReachesEveryItem) {
    harness::Game g;
    std::set<std::string> items;
    std::string keys;
    for (int i = 1; i <= 9; ++i) { // the hint, the gear, the card, then six items
        keys += "key Tab\n";
        auto r = g.run("wait 0.7\n" + keys + "wait 0.1\n", {"--size", "1170x2532"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (focusOf(r).rfind("/LevelCanvas/selectionpanel/", 0) == 0) items.insert(focusOf(r));
    }
    EXPECT_EQ(items.size(), 6u);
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
