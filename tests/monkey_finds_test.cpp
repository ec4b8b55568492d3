// Faults the monkey found, kept as the player's own input so they stay mended.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

bool dragOn(const harness::Run& r, const std::string& path) {
    auto c = r.component(path, "DragTranslate");
    return !c.is_null() && c["enabled"].get<bool>();
}

// An item pressed at its edge while it pulsed shrank out from under the finger, missed its
// release and then followed every later drag anywhere on the screen.
TEST(MonkeyFinds, AnItemThatShrinksFromUnderTheFingerIsStillLetGo) {
    harness::Game g;
    auto r = g.run("wait 0.5\npress /SelectionPanel/Hammer\nmove 540 700\nrelease 540 700\n"
                   "press /SelectionPanel/Jacket\nmove 790 972\nrelease 790 972\nwait 0.034\n"
                   "press 312 1475\nwait 0.5\nrelease 312 1475\nwait 0.5\n"
                   "press 540 300\nmove 540 100\nmove 540 -1500\nrelease 540 -1500\nwait 0.5\n",
                   {"--scene", "Level4"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto hammer = r.object("/SelectionPanel/Hammer");
    ASSERT_FALSE(hammer.is_null());
    EXPECT_FALSE(dragOn(r, "/SelectionPanel/Hammer"));
    EXPECT_LT(hammer["worldPosition"][1].get<double>(), 0) << "the hammer went back to the panel";
}

// A press in the frame right after a release found the lipstick still at the drop spot and
// made that spot its home.
TEST(MonkeyFinds, ThePressRightAfterAReleaseKeepsTheLipsticksHome) {
    harness::Game g;
    const std::string start = "wait 0.5\ntap /LevelCanvas/selectionpanel/Button1/Lipstick\n"
                              "tap /LevelCanvas/selectionpanel/Button2/Mirror\nwait 3.5\n";
    auto home = g.run(start, {"--scene", "Level6"});
    ASSERT_EQ(home.status, 0) << home.err;
    auto at = home.object("/lipstick")["worldPosition"];
    auto r = g.run(
        start + "press /lipstick\nmove 540 90\nrelease 540 90\npress 540 90\nrelease 540 90\nwait 0.5\n",
        {"--scene", "Level6"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto now = r.object("/lipstick")["worldPosition"];
    EXPECT_NEAR(now[0].get<double>(), at[0].get<double>(), 1e-3);
    EXPECT_NEAR(now[1].get<double>(), at[1].get<double>(), 1e-3);
}

} // namespace
