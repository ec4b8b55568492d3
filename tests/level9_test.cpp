// The surprise-box level played through the player's own input path: a box and a ribbon make
// the surprise, which is given only once it has grown to full size.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/SurprisingBoxLevel.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kScene = {"--scene", "Level9"};
const std::string kBox = item("Button1", "GiftBox"), kRibbon = item("Button2", "Ribbon"),
                  kFish = item("Button3", "Fish"), kHammer = item("Button5", "Hammer");
const std::string kSurprise = "/Couple/SurpriseBox";

TEST(Level9, RightPairGivesTheSurpriseAndCompletes) {
    harness::Game g;
    // Waits after the second pick; the pair arrives 0.3 s after it.
    auto r = g.run("wait 0.5\ntap " + kBox + "\ntap " + kRibbon + "\nwait 1.45\nexpect active " + kSurprise +
                       " false\n" // arrival + 1.15
                       "wait 0.1\nexpect active " +
                       kSurprise +
                       " true\n" // arrival + 1.25
                       "expect field /Couple Animator.state date\n"
                       "wait 4\ntap " +
                       kFish + "\nwait 0.5\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3, romantic = r.first("sound.play", "name", "girlromantic");
    EXPECT_NEAR(romantic, 0, 2 * kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "boydatemock"), romantic + 1, kFrame);
    double date = r.first("sound.play", "name", "femaledate");
    EXPECT_NEAR(date, arrival + 2.2, kFrame);
    EXPECT_NEAR(r.first("anim.param", "name", "give"), date, 1e-9);
    EXPECT_NEAR(r.first("sound.play", "name", "boyyeh"), date + 0.5, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), date + 2.5, kFrame);
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u) << "taps after the match are ignored";
    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_FALSE(r.object("/LevelCanvas/selectionpanel")["active"].get<bool>());
    EXPECT_EQ(r.component("/Couple", "Animator")["state"], "give");
    EXPECT_NEAR(r.object(kSurprise)["localScale"][0].get<double>(), 1, 1e-6);
    // Handed over: the animator carried the box across to the girl.
    EXPECT_GT(r.object(kSurprise)["worldPosition"][0].get<double>(), 0.5);
}

TEST(Level9, WrongPairDoesNotRepeatTheDate) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kFish + "\ntap " + kHammer + "\nwait 1.7\nexpect active " + kSurprise +
                       " false\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "girlromantic").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "boydatemock").size(), 1u);
    EXPECT_EQ(r.first("anim.param", "name", "give"), -1);
    EXPECT_TRUE(r.component("/Level", "SurprisingBoxLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// Frame by frame: the box keeps its scene scale for 0.3 s after it appears, and "give" comes
// in the frame it reaches full size, not before.
class Level9Box : public GameFixture {};

TEST_F(Level9Box, KeepsItsStartScaleThenGivesAtFullSize) {
    world->loadBuildList(pt::assetPath("scenes/build.json"));
    world->loadNow("Level9");
    step(2);
    auto& level = *world->findFirst<pt::SurprisingBoxLevel>();
    pt::Object& box = *level.SurpriseBox;
    const float start = box.localScale.x;
    ASSERT_LT(start, 1);
    level.ObjectSelectFun(world->findByName("GiftBox").at(0));
    level.ObjectSelectFun(world->findByName("Ribbon").at(0));
    double shownAt = -1;
    for (int f = 0; f < 60 * 3 && count("anim.param", "name", "give") == 0; ++f) {
        step();
        if (shownAt < 0 && box.activeSelf()) shownAt = world->time;
        if (shownAt >= 0 && world->time < shownAt + 0.3 - 1e-6) {
            EXPECT_EQ(box.localScale.x, start) << world->time;
        }
        if (count("anim.param", "name", "give") == 0) {
            EXPECT_LT(box.localScale.x, 1) << world->time;
        }
    }
    ASSERT_GE(shownAt, 0);
    ASSERT_EQ(count("anim.param", "name", "give"), 1u);
    EXPECT_NEAR(world->time, shownAt + 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(box.localScale.x, 1);
    EXPECT_EQ(count("sound.play", "name", "femaledate"), 1u);
}

} // namespace
