// The love-letter level played through the player's own input path: pen and paper make the
// letter, the boy's animation hands it over, and the level pays once.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/PurposeLevel.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kScene = {"--scene", "Level7"};
const std::string kPen = item("Button1", "Pen"), kPaper = item("Button2", "Paper"),
                  kFish = item("Button3", "Fish"), kSock = item("Button6", "Sock");

std::string expectLetter(bool withGirl) {
    return std::string("expect active /Boy/Letter ") + (withGirl ? "false" : "true") +
           "\nexpect active /Girl/Letter " + (withGirl ? "true" : "false") + "\n";
}

TEST(Level7, RightPairHandsTheLetterOverAndPaysOnce) {
    harness::Game g;
    g.setPrefs({{"coin", 30}});
    // Waits after the second pick; the pair arrives 0.3 s after it. The letter animation starts
    // at arrival + 1.9 and hands the letter over 0.9 s into its clip.
    auto r = g.run("wait 0.5\ntap " + kPen + "\ntap " + kPaper +
                       "\nwait 2.15\nexpect active /LevelCanvas/selectionpanel true\n" // arrival + 1.85
                       "wait 0.1\nexpect active /LevelCanvas/selectionpanel false\n"   // arrival + 1.95
                       "wait 0.7\n" +
                       expectLetter(false) +               // arrival + 2.65
                       "wait 0.2\n" + expectLetter(true) + // arrival + 2.85
                       "expect field /Boy Animator.state loveletteranim\n"
                       "wait 4.5\ncall /Boy PurposeAnimEvent.DeactiveLetter\nwait 3\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3, boyangry = r.first("sound.play", "name", "boyangry");
    EXPECT_NEAR(boyangry, 0, 2 * kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "femaleevil"), boyangry + 1, kFrame)
        << "picks inside that second do not hold it back";
    EXPECT_LT(secondPick(r), boyangry + 1);
    EXPECT_NEAR(r.first("anim.play", "state", "loveletteranim"), arrival + 1.9, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "boyletter"), arrival + 1.9, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "girlpurpose"), arrival + 2.9, kFrame);
    double handOver = arrival + 1.9 + 0.9;
    EXPECT_NEAR(r.first("anim.param", "name", "happy"), handOver + 0.4, 2 * kFrame);
    EXPECT_NEAR(r.first("anim.play", "state", "Letterboyidle"), handOver + 0.7, 2 * kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 5.4, kFrame);

    // The story script pays; neither the hand-over's end nor a second hand-over pays again.
    EXPECT_EQ(r.events("sound.play", "name", "levelcomplete").size(), 1u);
    EXPECT_EQ(r.prefs["coin"], 80);
    EXPECT_TRUE(r.component("/Girl", "Animator")["enabled"].get<bool>());
    EXPECT_EQ(r.component("/Girl", "Animator")["state"], "girlhappy");
    EXPECT_EQ(r.component("/Boy", "Animator")["state"], "Letterboyidle");
}

TEST(Level7, WrongPairDoesNotRepeatTheQuarrel) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kFish + "\ntap " + kSock + "\nwait 1.7\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "boyangry").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "femaleevil").size(), 1u);
    EXPECT_EQ(r.first("anim.play", "state", "loveletteranim"), -1);
    EXPECT_TRUE(r.component("/Level", "PurposeLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// An animation that never reaches its event: the letters and the girl stay as the scene set
// them, and the level still completes, once.
class Level7NoHandOver : public GameFixture {};

TEST_F(Level7NoHandOver, LettersStayAndTheLevelStillCompletes) {
    world->loadBuildList(pt::assetPath("scenes/build.json"));
    world->loadNow("Level7");
    step(2);
    auto& level = *world->findFirst<pt::PurposeLevel>();
    level.BoyAnimator->speed = 0; // the clip never plays on to its event
    level.ObjectSelectFun(world->findByName("Pen").at(0));
    level.ObjectSelectFun(world->findByName("Paper").at(0));
    step(60 * 8);
    EXPECT_EQ(count("anim.play", "state", "loveletteranim"), 1u);
    EXPECT_TRUE(world->findPath("/Boy/Letter")->activeSelf());
    EXPECT_FALSE(world->findPath("/Girl/Letter")->activeSelf());
    EXPECT_FALSE(level.GirlAnimator->enabled());
    EXPECT_EQ(count("anim.param", "name", "happy"), 0u);
    EXPECT_EQ(count("anim.play", "state", "Letterboyidle"), 0u);
    EXPECT_EQ(count("sound.play", "name", "levelcomplete"), 1u);
    EXPECT_EQ(world->prefs.getInt("coin"), 50);
}

} // namespace
