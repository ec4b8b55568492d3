// The hungry-boy level played by dragging, through the player's own input path.
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::json;

namespace {

// Sessions of a level played by dragging items onto characters instead of picking a pair. The
// donut belongs to the boy and the jacket to the girl; each right drop adds one to the level's
// taskCounter, and the level completes two seconds after the second. The other tests cover drops
// on a wrong target, a press made too early, and the shouldTap flag that decides whether an item
// can be picked up. That flag is off during a drag and the return, and comes back by a delayed
// callback.
const std::vector<std::string> kLevel = {"--scene", "Level4"};
const std::string kPanel = "/SelectionPanel", kDonut = kPanel + "/FoodDonut", kJacket = kPanel + "/Jacket",
                  kHammer = kPanel + "/Hammer";

double num(const json& j) {
    return j.get<double>();
}

// Builds one script line with its own line break, so that drags can be joined with other commands
// by plain concatenation.
std::string drag(const std::string& item, const std::string& onto) {
    return "drag " + item + " " + onto + " 0.4\n";
}

TEST(Level4, BothTasksInEitherOrderEndTheLevelTwoSecondsAfterTheSecond) {
    struct Order {
        // Prefixes the failure messages, since both orders run inside one test.
        const char* name;
        std::string first, second;
    };
    const Order orders[] = {{"boy first", drag(kDonut, "/boy"), drag(kJacket, "/girl")},
                            {"girl first", drag(kJacket, "/girl"), drag(kDonut, "/boy")}};
    // A new game for each order, so nothing from the first can count towards the second.
    for (auto& o : orders) {
        harness::Game g;
        // The panel has to survive the first task and be gone right after the second. The closing
        // 3.2 s then cover the two seconds until the level completes.
        auto r = g.run("wait 0.2\n"
                       "expect active /Manager/Canvas/HintButton false\n"
                       "expect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level5\"\n" +
                           o.first + "expect active " + kPanel + " true\nwait 0.5\n" + o.second +
                           "expect active " + kPanel + " false\nwait 3.2\n",
                       kLevel);
        ASSERT_EQ(r.status, 0) << o.name << ": " << r.err;
        EXPECT_LT(r.first("sound.play", "name", "boyhungry"), 0.1) << o.name;

        // The boy's task, all in the frame of the drop.
        ASSERT_EQ(r.events("log", "text", "w").size(), 1u) << o.name;
        double fed = r.first("log", "text", "w");
        // Exact equality, because the animation, the food sound and the end of the hungry sound
        // must share the frame of the drop.
        EXPECT_EQ(r.first("anim.play", "state", "boyhungryhappy"), fed) << o.name;
        EXPECT_EQ(r.first("sound.play", "name", "boyfood"), fed) << o.name;
        EXPECT_EQ(r.first("sound.stop", "name", "boyhungry"), fed) << o.name;
        // The girl's task: no log line, no haptic of its own.
        double dressed = r.first("anim.play", "state", "coldhappygirl");
        // Without this, a missing animation and a missing laugh would both give -1 and compare as
        // equal.
        ASSERT_GT(dressed, 0) << o.name;
        EXPECT_EQ(r.first("sound.play", "name", "girllaugh"), dressed) << o.name;
        EXPECT_EQ(r.events("haptic", "kind", "light").size(), 3u)
            << o.name << ": two pick-ups and the boy's task";

        // Whichever task came later starts the countdown, so the same check serves both orders.
        double second = std::max(fed, dressed);
        EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), second + 2, kFrame) << o.name;
        EXPECT_EQ(r.prefs["coin"], 50) << o.name;

        // Each character swaps its wish for the fulfilled picture: Fed for the boy, Warm for the
        // girl.
        for (auto* who : {"/boy", "/girl"}) {
            auto ch0 = r.object(std::string(who) + (std::string(who) == "/boy" ? "/Fed" : "/Warm"));
            EXPECT_TRUE(ch0["active"].get<bool>()) << o.name << " " << who;
            EXPECT_FALSE(r.object(std::string(who) + "/Wish")["active"].get<bool>()) << o.name << " " << who;
        }
        for (auto* p :
             {"/boy/StarBurstBoy", "/girl/StarBurstGirl", "/girl/JacketBody", "/girl/JacketSleeves"})
            EXPECT_TRUE(r.object(p)["active"].get<bool>()) << o.name << " " << p;
        EXPECT_NEAR(num(r.object("/boy/Donut")["localScale"][0]), 0.8, 1e-5) << o.name;
        // The dragged items are switched off once used; the donut and jacket seen on the
        // characters are objects of their own.
        for (auto* p : {"/SelectionPanel/FoodDonut", "/SelectionPanel/Jacket"})
            EXPECT_FALSE(r.object(p)["active"].get<bool>()) << o.name << " " << p;
        EXPECT_EQ(r.component("/Level", "HungryBoyLevel")["taskCounter"], 2) << o.name;
        EXPECT_TRUE(r.object("/Manager/Canvas/LevelCompletePanel")["active"].get<bool>()) << o.name;
    }
}

TEST(Level4, AWrongDropSendsTheItemBackAndPulsesIt) {
    harness::Game g;
    // The girl, the empty sky, another item: each drop returns the donut and changes nothing else.
    const std::string shouldTap = "expect field " + kDonut + " DragAndDrop.shouldTap ";
    // Straight after the drop the donut can't be picked up, and 0.3 s later it can. The
    // half-second waits between drops are needed for the same reason: a press during the pulse
    // would be ignored and the next drag would not happen.
    auto r =
        g.run("wait 0.2\n" + drag(kDonut, "/girl") + shouldTap + "false\nwait 0.3\n" + shouldTap + "true\n" +
                  "press " + kDonut + "\nmove 540 700\nmove 540 500\nrelease 540 500\nwait 0.5\n" +
                  drag(kDonut, kHammer) + "wait 0.5\n",
              kLevel);
    ASSERT_EQ(r.status, 0) << r.err;
    // Three pick-ups give three light haptics; a completed task would have added a fourth.
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 3u);
    EXPECT_EQ(r.first("log", "text", "w"), -1);
    EXPECT_EQ(r.first("sound.play", "name", "boyfood"), -1);
    EXPECT_EQ(r.first("anim.play", "state", "coldhappygirl"), -1);
    EXPECT_TRUE(r.object("/girl/Wish")["active"].get<bool>());
    EXPECT_FALSE(r.object("/girl/Warm")["active"].get<bool>());
    auto donut = r.object(kDonut);
    EXPECT_TRUE(donut["active"].get<bool>());
    EXPECT_NEAR(num(donut["worldPosition"][0]), 0, 1e-4);
    // The donut's home height: (960 - 1475) / 192 is about -2.68 in world units. Three returns
    // must not let it drift from there.
    EXPECT_NEAR(num(donut["worldPosition"][1]), (960 - 1475) / 192.0, 1e-4);
    EXPECT_NEAR(num(donut["localScale"][0]), 1, 1e-4);
    EXPECT_FALSE(r.component(kDonut, "DragTranslate")["enabled"].get<bool>());
    // The hammer under the drop took no part: the dragged donut kept the release.
    EXPECT_TRUE(r.component(kHammer, "DragAndDrop")["Temp"].is_null());
    // None of the three drops may count as a task.
    EXPECT_EQ(r.component("/Level", "HungryBoyLevel")["taskCounter"], 0);
}

// The press follows the failed drop with no wait, so it falls in the stretch where shouldTap is
// still false.
TEST(Level4, APressWhileTheItemStillPulsesIsIgnored) {
    harness::Game g;
    auto r = g.run("wait 0.2\n" + drag(kDonut, "/girl") + "press " + kDonut +
                       "\nmove 540 400\nrelease 540 400\nwait 0.5\n",
                   kLevel);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 1u) << "only the first pick-up";
    EXPECT_NEAR(num(r.object(kDonut)["worldPosition"][1]), (960 - 1475) / 192.0, 1e-4) << "it did not follow";
}

TEST(Level4, TheDonutsCallbackReachesTheFirstActiveItem) {
    harness::Game g;
    // The hammer is picked up just after the boy is fed; 0.3 s later the donut's shrink ends and
    // hands shouldTap to the first active item in the scene: the hammer, although it is held.
    const std::string hammerTap = "expect field " + kHammer + " DragAndDrop.shouldTap ";
    // The checks fall about 0.1 s and 0.4 s after the hammer is pressed, on either side of the end
    // of the donut's shrink. Temp still naming the hammer shows that it is being held when its
    // flag turns true.
    auto r = g.run("wait 0.2\n" + drag(kDonut, "/boy") + "press " + kHammer + "\nwait 0.1\n" + hammerTap +
                       "false\nwait 0.3\n" + hammerTap + "true\nexpect field " + kHammer +
                       " DragAndDrop.Temp " + kHammer + "\nrelease " + kHammer + "\nwait 0.5\n",
                   kLevel);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the fed boy counts: letting go of the hammer where it was picked up completes nothing.
    EXPECT_EQ(r.component("/Level", "HungryBoyLevel")["taskCounter"], 1);
}

} // namespace
