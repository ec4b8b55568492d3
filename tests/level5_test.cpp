// The wedding level played through the player's own input path: flour and eggs bring the cake,
// and the faces turn happy as it reaches full size.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/WeddingLevel.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

// Tests the level both from outside and from inside. The first two drive it with scripts and read
// the journal and final state, for a right pair and a wrong one. The last loads the scene into the
// fixture's own world, so it can shorten the level's list of happy faces before matching the pair
// by direct calls. In each case the outcome to watch is the switch from sad to happy faces, which
// comes after the cake has appeared.
const std::vector<std::string> kScene = {"--scene", "Level5"};
const std::string kFlour = item("Button1", "Flour"), kEggs = item("Button2", "Eggs"),
                  kHammer = item("Button3", "Hammer"), kSock = item("Button4", "Sock");
// The two arrays run in parallel: one index gives the sad and the happy face of the same person.
const char* kSad[] = {"/Groom/FaceSad", "/Bride/FaceSad"};
const char* kHappy[] = {"/Groom/FaceHappy", "/Bride/FaceHappy"};

// Writes four expect lines, two for each person. Both faces are checked every time, so a state
// that shows the two at once, or neither, fails.
std::string expectFaces(bool happy) {
    std::string s;
    for (int i = 0; i < 2; ++i)
        s += std::string("expect active ") + kSad[i] + (happy ? " false\n" : " true\n") + "expect active " +
             kHappy[i] + (happy ? " true\n" : " false\n");
    return s;
}

// The faces are still sad at arrival + 2.45 and happy at 2.55, which pins the switch to a tenth of
// a second. The later tap on the hammer comes about 4.55 s after arrival, when the level is
// already complete.
TEST(Level5, RightPairBringsTheCakeAndTheFacesTurnHappyAsItIsFull) {
    harness::Game g;
    // Waits after the second pick; the pair arrives 0.3 s after it.
    auto r = g.run("wait 0.1\n"
                   "expect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level6\"\n"
                   "expect active /Manager/Canvas/HintButton true\n"
                   "wait 0.4\ntap " +
                       kFlour + "\ntap " + kEggs +
                       "\nwait 1.45\nexpect active /Cake false\n"                    // arrival + 1.15
                       "wait 0.1\nexpect active /Cake true\n"                        // arrival + 1.25
                       "expect active /LevelCanvas/selectionpanel true\n"            //
                       "wait 0.5\nexpect active /LevelCanvas/selectionpanel false\n" // arrival + 1.75
                       "wait 0.7\n" +
                       expectFaces(false) + // arrival + 2.45
                       "wait 0.1\n" + expectFaces(true) + "wait 2\ntap " + kHammer + "\nwait 1.5\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3;
    EXPECT_EQ(r.events("sound.play", "name", "girlromantic").size(), 1u);
    EXPECT_EQ(r.first("sound.stop", "name", "girlromantic"), -1);
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "malesurprise"), arrival + 1.2, kFrame);
    // The bride's sound comes first: it starts at 2.2 s, while the faces are still sad at 2.45 s.
    EXPECT_NEAR(r.first("sound.play", "name", "femalelove"), arrival + 2.2, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 4.2, kFrame);
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 2u) << "taps after the match are ignored";
    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_NEAR(r.object("/Cake")["localScale"][0].get<double>(), 1, 1e-6);
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// The check at 1.7 s after the second pick is arrival + 1.4, later than the 1.2 s at which a right
// pair would have brought the cake.
TEST(Level5, WrongPairLeavesTheCakeHiddenAndTheFacesSad) {
    harness::Game g;
    auto r = g.run("wait 0.1\ntap " + kHammer + "\ntap " + kSock + "\nwait 1.7\n" + expectFaces(false) +
                       "expect active /Cake false\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 1u);
    EXPECT_EQ(r.first("sound.play", "name", "malesurprise"), -1);
    EXPECT_EQ(r.events("sound.play", "name", "girlromantic").size(), 1u);
    EXPECT_TRUE(r.component("/Level", "WeddingLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// Fewer happy faces than sad ones: only the paired ones switch, and the story still ends.
class Level5Faces : public GameFixture {};

TEST_F(Level5Faces, OnlyFacesWithAHappyPartnerSwitch) {
    // With none left nobody switches; with one left the groom does and the bride stays sad.
    for (size_t happy : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(happy);
        gm().setLevelPause(false); // the manager outlives the scene, and a match leaves it paused
        world->loadBuildList(pt::assetPath("scenes/build.json"));
        world->loadNow("Level5");
        step(2);
        // Looked up again in each pass, because loading the scene creates a new level object.
        auto& level = *world->findFirst<pt::WeddingLevel>();
        // Shortening the list drops entries from its end, so the faces that remain are those with
        // an index below happy.
        level.HappyExpressions.resize(happy);
        // The coins carry over from one pass to the next, so the reward is checked as a difference
        // of 50 rather than as a total.
        int coins = world->prefs.getInt("coin");
        level.ObjectSelectFun(world->findByName("Flour").at(0));
        level.ObjectSelectFun(world->findByName("Eggs").at(0));
        // Five seconds at 60 steps a second, enough for the level to complete 4.5 s after the
        // second pick.
        step(60 * 5);
        EXPECT_EQ(world->prefs.getInt("coin"), coins + 50);
        EXPECT_NEAR(level.Cake->localScale.x, 1, 1e-6);
        // For happy = 1, index 0 must have sad off and happy on, and index 1 the reverse.
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(world->findPath(kSad[i])->activeSelf(), i >= happy) << kSad[i];
            EXPECT_EQ(world->findPath(kHappy[i])->activeSelf(), i < happy) << kHappy[i];
        }
    }
}

} // namespace
