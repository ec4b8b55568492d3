// The robbery level played through the player's own input path: the magnifier's scan finds the
// thief, the level completes on its own clock, and being the last level it leads back to Level0.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/RobberyAnimEvent.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

#include <cstdlib>
#include <fstream>
#include <memory>

using harness::item;
using harness::json;

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kScene = {"--scene", "Level12"};
const std::string kMagnifier = item("Button2", "Magnifier"), kTorch = item("Button6", "Torch"),
                  kFan = item("Button3", "Fan"), kTap = item("Button4", "Tap");
const std::string kNext = "/Manager/Canvas/LevelCompletePanel/NextButton";
const std::vector<std::string> kCharacters = {"/Clerk", "/Suspect1", "/Suspect2", "/Thief"};

// The right pair, the story, the complete panel's button (grown in 2.6 s after the routine
// starts) and the load that follows.
const std::string kSolveAndGoOn =
    "wait 0.1\ntap " + kMagnifier + "\ntap " + kTorch + "\nwait 14.5\ntap " + kNext + "\nwait 1.2\n";

TEST(Level12, TheScanFindsTheThiefAndTheLastLevelLeadsBackToLevel0) {
    harness::Game g;
    auto r = g.run(kSolveAndGoOn, kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "whisper").size(), 1u);
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("log", "text", "Match"), arrival, kFrame);
    double maleah = r.first("sound.play", "name", "maleah");
    EXPECT_NEAR(maleah, arrival + 1.8, kFrame);

    // The scan clip's marker fires once, 2.21 s into the clip; the animator runs from the frame
    // after it is enabled.
    auto found = r.events("sound.play", "name", "scanclip");
    ASSERT_EQ(found.size(), 1u);
    double at = found[0]["t"].get<double>();
    EXPECT_NEAR(at, maleah + 2.21, 2 * kFrame);
    auto thief = r.events("anim.param", "name", "thief");
    ASSERT_EQ(thief.size(), kCharacters.size());
    for (size_t i = 0; i < kCharacters.size(); ++i) {
        EXPECT_EQ(thief[i]["object"], kCharacters[i]);
        EXPECT_NEAR(thief[i]["t"].get<double>(), at, 1e-9);
    }
    EXPECT_EQ(r.events("sound.play", "name", "robberyfound").size(), 1u);
    EXPECT_NEAR(r.first("sound.play", "name", "robberyfound"), at + 0.9, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "robberclip"), at + 1.4, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 10.4, kFrame);

    // The next-level button: this is the last level, so the sequence starts again.
    EXPECT_EQ(r.prefs["CurrentLevel"], 0);
    EXPECT_EQ(r.prefs["coin"], 50);
    auto loads = r.events("scene.load");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]["name"], "Level0");
    EXPECT_EQ(r.dump["scene"], "Level0");
}

// Up to the moment of the scan, then just after the find: the money is out of the masks' reach.
TEST(Level12, TheMoneyShowsAndTheArmComesOnlyAfterTheFind) {
    harness::Game g;
    auto before = g.run("wait 0.1\ntap " + kMagnifier + "\ntap " + kTorch + "\nwait 3.8\n", kScene);
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_EQ(before.first("sound.play", "name", "scanclip"), -1);
    EXPECT_TRUE(before.component("/Magnifier", "Animator")["enabled"].get<bool>());
    EXPECT_NEAR(before.object("/Magnifier")["localScale"][0].get<double>(), 1, 1e-4);
    EXPECT_EQ(before.component("/Thief/Money", "SpriteRenderer")["maskInteraction"], "visibleInsideMask");
    EXPECT_FALSE(before.object("/ScanParticle")["active"].get<bool>());
    EXPECT_FALSE(before.object("/LevelCanvas/selectionpanel")["active"].get<bool>());

    auto after = g.run("wait 0.1\ntap " + kMagnifier + "\ntap " + kTorch + "\nwait 5.8\n", kScene);
    ASSERT_EQ(after.status, 0) << after.err;
    ASSERT_GE(after.first("sound.play", "name", "scanclip"), 0);
    EXPECT_EQ(after.component("/Thief/Money", "SpriteRenderer")["maskInteraction"], "none");
    EXPECT_TRUE(after.object("/ScanParticle")["active"].get<bool>());
    EXPECT_TRUE(after.object("/Arm2")["active"].get<bool>());
    for (auto& c : kCharacters)
        EXPECT_EQ(after.component(c, "Animator")["state"], "found") << c;
}

// The same scene with the magnifier's clip frozen: its marker never comes, the level still ends
// on time and the next-level button still goes back to Level0.
class Level12FrozenScan : public ::testing::Test {
  protected:
    void SetUp() override {
        bool frozen = false;
        assets = std::make_unique<harness::PatchedScene>("Level12", [&frozen](json& scene) {
            for (auto& o : scene["objects"])
                if (o.value("name", "") == "Magnifier")
                    for (auto& c : o["components"])
                        if (c["type"] == "Animator") {
                            c["speed"] = 0;
                            frozen = true;
                        }
        });
        ASSERT_TRUE(frozen);
    }
    std::unique_ptr<harness::PatchedScene> assets;
};

TEST_F(Level12FrozenScan, TheLevelCompletesWithoutTheFind) {
    harness::Game g;
    auto r = g.run(kSolveAndGoOn, kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.first("sound.play", "name", "scanclip"), -1);
    EXPECT_TRUE(r.events("anim.param", "name", "thief").empty());
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), secondPick(r) + 0.3 + 10.4, kFrame);
    EXPECT_EQ(r.prefs["CurrentLevel"], 0);
    EXPECT_EQ(r.dump["scene"], "Level0");
}

TEST(Level12, WrongPairIsTheSharedNotMatchAndTheLevelIsLastFromTheStart) {
    harness::Game g;
    auto r = g.run("wait 0.1\nexpect field /Level LevelEssentials.isLastLevel true\ntap " + kFan + "\ntap " +
                       kTap + "\nwait 1.7\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "shimmer"), arrival, kFrame);
    EXPECT_NEAR(r.first("log", "text", "Not Match"), arrival + 0.8, kFrame);
    EXPECT_EQ(r.events("sound.play", "name", "whisper").size(), 1u);
    EXPECT_EQ(r.first("sound.play", "name", "maleah"), -1);
    EXPECT_FALSE(r.object("/Magnifier")["active"].get<bool>());
    EXPECT_TRUE(r.component("/Level", "RobberLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// The find with nobody to turn: the rest of its steps and the timed arm and sounds still come.
class Level12Find : public GameFixture {};

TEST_F(Level12Find, WithNoCharactersTheFindStillRunsItsSteps) {
    world->loadBuildList(pt::assetPath("scenes/build.json"));
    world->loadNow("Level12");
    step(2);
    auto* found = world->findFirst<pt::RobberyAnimEvent>();
    ASSERT_NE(found, nullptr);
    found->Characters.clear();
    events.clear();
    found->RobberyFoundEvent();
    EXPECT_EQ(count("anim.param"), 0u);
    EXPECT_EQ(count("sound.play", "name", "scanclip"), 1u);
    EXPECT_TRUE(world->findPath("/ScanParticle")->activeSelf());
    EXPECT_EQ(found->money->maskInteraction, "none");
    auto* arm = world->findPath("/Arm2");
    step(23); // 0.38 s
    EXPECT_FALSE(arm->activeSelf());
    step(2);
    EXPECT_TRUE(arm->activeSelf());
    step(60);
    EXPECT_EQ(count("sound.play", "name", "robberyfound"), 1u);
    EXPECT_EQ(count("sound.play", "name", "robberclip"), 1u);
}

} // namespace
