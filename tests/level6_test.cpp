// The lipstick level: the right pair brings out the lipstick; dragging it over her lips ends it.
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

#include <cstdlib>

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kLevel = {"--scene", "Level6"};
const std::string kLipstick = item("Button1", "Lipstick"), kMirror = item("Button2", "Mirror"),
                  kLips = "/Girl/Lips";

// The contact steps' log lines: the value before each step, and nothing else is a number.
std::vector<json> contacts(const harness::Run& r) {
    std::vector<json> out;
    for (auto& e : r.events("log")) {
        std::string t = e["text"];
        char* end = nullptr;
        std::strtod(t.c_str(), &end);
        if (!t.empty() && *end == 0) out.push_back(e);
    }
    return out;
}

std::string expectActive(const std::string& path, bool on) {
    return "expect active " + path + (on ? " true\n" : " false\n");
}

TEST(Level6, TheRightPairBringsOutTheLipstickAndRedLipsEndTheLevel) {
    harness::Game g;
    // From the second pick: arrival 0.3; the lipstick at 1.5, the panel gone at 2.0, the hint at 2.5.
    auto r =
        g.run("wait 0.2\ntap " + kLipstick + "\ntap " + kMirror + "\nwait 1.4\n" +
                  expectActive("/lipstick", false) + "wait 0.2\n" + expectActive("/lipstick", true) +
                  expectActive("/LevelCanvas/selectionpanel", true) + "wait 0.4\n" +
                  expectActive("/LevelCanvas/selectionpanel", false) + "wait 0.3\n" +
                  expectActive("/LipstickHint", false) + "wait 0.2\n" + expectActive("/LipstickHint", true) +
                  // A press on the lips finds no lipstick: nothing happens.
                  "press " + kLips + "\nrelease " + kLips + "\n" + expectActive("/LipstickHint", true) +
                  "press lipstick\n" + expectActive("/LipstickHint", false) + "move " + kLips +
                  "\nwait 1.2\nrelease " + kLips + "\nwait 1.6\n",
              kLevel);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.first("sound.play", "name", "girlhumming"), 0.1);
    EXPECT_EQ(r.events("sound.stop", "name", "girlhumming").size(), 0u);
    auto taps = r.events("sound.play", "name", "tap");
    ASSERT_EQ(taps.size(), 2u);
    double arrival = taps[1]["t"].get<double>() + 0.3;
    EXPECT_NEAR(r.first("log", "text", "Match"), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "task"), arrival + 1.2, kFrame);

    auto steps = contacts(r);
    ASSERT_GE(steps.size(), 52u);
    EXPECT_EQ(steps[0]["text"], "0");
    EXPECT_EQ(steps[1]["text"], "0.02");
    EXPECT_EQ(steps[50]["text"], "0.9999996");
    EXPECT_EQ(steps[51]["text"], "1.02");
    double sigh = r.first("sound.play", "name", "femalesigh");
    ASSERT_GT(sigh, steps[50]["t"].get<double>());
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), sigh + 0.5, kFrame);
    EXPECT_EQ(r.prefs["coin"], 50);
    // Two item taps, the pick-up, and a light haptic every sixth colour step (6, 12, ... 48).
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 11u);

    auto lips = r.component("/Girl/LipsRed", "SpriteRenderer");
    EXPECT_NEAR(lips["color"][3].get<double>(), 0.9999996, 1e-6) << "the 51st step changes no colour";
    EXPECT_TRUE(r.component(kLips, "BoxCollider2D").is_null()) << "the level end removes the lips' collider";
    auto fn = r.component(kLips, "LipStickFunctionality");
    EXPECT_TRUE(fn["islevelend"].get<bool>());
    EXPECT_EQ(fn["vibcounter"], 50);
    EXPECT_TRUE(fn["shouldTap"].get<bool>()) << "the last pulse ended";
    // The lipstick went back to where it was picked up.
    auto stick = r.object("/lipstick")["worldPosition"];
    EXPECT_NEAR(stick[0].get<double>(), fn["StartPoint"][0].get<double>(), 1e-4);
    EXPECT_NEAR(stick[1].get<double>(), fn["StartPoint"][1].get<double>(), 1e-4);
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// The drag hint is gone by the complete panel, also when the lipstick was picked up while it
// was still growing (before the story would show the hint).
TEST(Level6, TheDragHintIsHiddenAtTheEndWheneverTheDragBegan) {
    for (double before : {1.6, 2.8}) {
        SCOPED_TRACE(before);
        harness::Game g;
        auto r = g.run("wait 0.2\ntap " + kLipstick + "\ntap " + kMirror + "\nwait " +
                           std::to_string(before) + "\npress lipstick\nmove " + kLips + "\nwait 1.6\n" +
                           expectActive("/LipstickHint", false) + "release " + kLips + "\nwait 3.5\n" +
                           expectActive("/Manager/Canvas/LevelCompletePanel", true) +
                           expectActive("/LipstickHint", false),
                       kLevel);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// At 50 frames a second every frame has one physics step, so each step can be placed. A
// release checks the colour after its own frame's step; the lipstick leaves the lips one step later.
TEST(Level6, FiftyContactStepsDoNotEndTheLevelAndTheFiftyFirstDoes) {
    harness::Game g;
    const std::string red = "expect field " + kLips + " LipStickFunctionality.rednessval ",
                      ended = "expect field " + kLips + " LipStickFunctionality.islevelend ";
    auto r = g.run("wait 0.2\ntap " + kLipstick + "\ntap " + kMirror + "\nwait 2.5\n" +
                       // 48 steps on the lips, then the one after the release.
                       "press lipstick\nmove " + kLips + "\nwait 0.94\nrelease " + kLips + "\n" + red +
                       "0.96\n" + ended + "false\nwait 0.1\n" + red +
                       "0.98\n"
                       // Picked up again during its pulse: 50 steps at this release, 51 after it.
                       "press lipstick\nmove " +
                       kLips + "\nrelease " + kLips + "\n" + red + "1\n" + ended + "false\nwait 0.4\n" + red +
                       "1.02\n"
                       // A release anywhere, with no new pick-up, now ends it.
                       "press 540 1500\nrelease 540 1500\n" +
                       ended + "true\nwait 1\n",
                   {"--scene", "Level6", "--fps", "50"});
    ASSERT_EQ(r.status, 0) << r.err;
    double sigh = r.first("sound.play", "name", "femalesigh");
    ASSERT_GT(sigh, 0);
    size_t before = 0;
    for (auto& s : contacts(r))
        if (s["t"].get<double>() <= sigh) ++before;
    EXPECT_EQ(before, 51u);
    EXPECT_EQ(r.events("sound.play", "name", "femalesigh").size(), 1u);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), sigh + 0.5, 0.02 + 1e-6);
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 12u)
        << "two taps, two pick-ups, eight colour haptics";
}

} // namespace
