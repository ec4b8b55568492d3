// The escape level played through the player's own input path: one tap, one item, and the
// item's name decides.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/BoyEscapeLevel.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kScene = {"--scene", "Level11"};
const std::string kPolice = item("Button1", "police"), kBalloon = item("Button2", "Balloon"),
                  kFan = item("Button3", "Fan");
const std::string kHand = "/LevelCanvas/selectionpanel/Button1/HandPolice";

double firstTap(const harness::Run& r) {
    return r.first("sound.play", "name", "tap");
}

TEST(Level11, PoliceSaveTheBoyAndTheLevelPays) {
    harness::Game g;
    // A tap long after the match goes through the same entry point the buttons use.
    auto r = g.run("wait 0.5\ntap " + kPolice + "\nwait 7\ncall /Level BoyEscapeLevel.ObjectSelectFun " +
                       kFan + "\nwait 0.1\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(r.first("sound.play", "name", "malejugling"), 0.2, 2 * kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "prisonerfear"), 0.2, 2 * kFrame);
    double tap = firstTap(r), arrival = tap + 0.3;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 1u) << "the late tap was ignored";
    EXPECT_EQ(r.events("haptic", "kind", "light").size(), 1u);
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), tap, 1e-9);

    // The opening: "Match" and the magic come before "matchtask" in the same frame.
    size_t matchAt = 0, magicAt = 0, taskAt = 0;
    for (size_t i = 0; i < r.journal.size(); ++i) {
        auto& e = r.journal[i];
        if (e["event"] == "log" && e["text"] == "Match" && !matchAt) matchAt = i;
        if (e["event"] == "particle.play" && e["object"] == "/magic" && !magicAt) magicAt = i;
        if (e["event"] == "sound.play" && e["name"] == "matchtask") taskAt = i;
    }
    ASSERT_GT(matchAt, 0u);
    EXPECT_LT(matchAt, magicAt);
    EXPECT_LT(magicAt, taskAt);
    EXPECT_NEAR(r.journal[taskAt]["t"].get<double>(), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "policesound"), arrival + 2.7, kFrame);
    EXPECT_NEAR(r.first("anim.play", "object", "/Decoit"), arrival + 2.7, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "boylaughter"), arrival + 3.3, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 5.8, kFrame);
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 0u);

    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_TRUE(r.object("/Policeman")["active"].get<bool>());
    EXPECT_FALSE(r.object("/LevelCanvas/selectionpanel")["active"].get<bool>());
    EXPECT_FALSE(r.object("/Manager/Canvas/HintButton")["active"].get<bool>());
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_NEAR(r.object("/LevelCanvas/StagingPoint/police")["localScale"][0].get<double>(), 0, 1e-6);
    // The robber ran ten units to the left of where he stood.
    EXPECT_NEAR(r.object("/Decoit")["worldPosition"][0].get<double>(), (265.0 - 540) / 192 - 10, 1e-3);
}

TEST(Level11, PanelComesUpAFifthOfASecondIn) {
    harness::Game g;
    auto r = g.run("wait 0.15\nexpect active /LevelCanvas/selectionpanel false\n"
                   "wait 0.1\nexpect active /LevelCanvas/selectionpanel true\n",
                   kScene);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Level11, WrongItemFliesBackToTheFrontOfItsButton) {
    harness::Game g;
    // A tap while the item is home-bound and paused is ignored; one after the reset counts.
    auto r = g.run("wait 0.3\ntap " + kBalloon + "\nwait 0.6\ntap " + kFan + "\nwait 1.0\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = firstTap(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "shimmer"), arrival, kFrame);
    EXPECT_NEAR(r.first("camera.shake"), arrival + 0.8, kFrame);
    auto notMatch = r.events("log", "text", "Not Match");
    ASSERT_EQ(notMatch.size(), 1u);
    EXPECT_NEAR(notMatch[0]["t"].get<double>(), arrival + 0.8, kFrame);
    EXPECT_EQ(r.first("sound.play", "name", "matchtask"), -1);
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 1u);

    auto balloon = r.object(kBalloon);
    ASSERT_FALSE(balloon.is_null());
    EXPECT_EQ(balloon["siblingIndex"], 0);
    EXPECT_NEAR(balloon["localPosition"][0].get<double>(), 0, 1e-3);
    EXPECT_NEAR(balloon["localPosition"][1].get<double>(), 0, 1e-3);
    EXPECT_NEAR(balloon["localScale"][0].get<double>(), 1, 1e-6);
    for (int i = 1; i <= 6; ++i) {
        std::string b = "/LevelCanvas/selectionpanel/Button" + std::to_string(i);
        EXPECT_NEAR(r.object(b)["localScale"][0].get<double>(), 1, 1e-6) << b;
        EXPECT_TRUE(r.component(b, "Image")["enabled"].get<bool>()) << b;
        EXPECT_FALSE(r.component(b + "/outline", "Image")["enabled"].get<bool>()) << b;
    }
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_EQ(r.prefs.value("coin", 0), 0);
}

TEST(Level11, BoughtHandStaysThroughTheFlightAndComesBackAtTheShake) {
    harness::Game g;
    g.setPrefs({{"coin", 50}});
    // Times from the click: in flight at 0.1, arrived at 0.5, after the shake step (1.1) at 1.3.
    auto r = g.run("wait 0.3\ntap /Manager/Canvas/HintButton\nwait 0.1\ntap " + kBalloon +
                       "\nwait 0.1\nexpect active " + kHand + " true\n" + "wait 0.4\nexpect active " + kHand +
                       " false\n" + "wait 0.8\nexpect active " + kHand + " true\n" + "wait 0.5\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.component(kHand, "Image")["enabled"].get<bool>());
}

// The fault mended here: a second tap in the 0.3 s flight used to start a second flight and take
// over preparent, so the first item flew back to the wrong button.
TEST(Level11, TapsDuringTheFlightAreIgnored) {
    harness::Game g;
    auto r = g.run("wait 0.3\ntap " + kBalloon + "\ntap " + kFan + "\ntap " + kPolice + "\nwait 2\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "magicspin").size(), 1u);
    EXPECT_EQ(r.first("log", "text", "Match"), -1);
    auto level = r.component("/Level", "BoyEscapeLevel");
    EXPECT_EQ(level["preparent"], "/LevelCanvas/selectionpanel/Button2");
    EXPECT_FALSE(level["itemInFlight"].get<bool>());
    EXPECT_EQ(r.object(kBalloon)["siblingIndex"], 0) << "home on its own button";
    EXPECT_FALSE(r.object(kFan).is_null()) << "the fan never left its button";
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// The name decides, whatever the tags say.
class Level11Names : public GameFixture {};

TEST_F(Level11Names, OnlyTheNamePoliceIsRight) {
    struct Case {
        const char* item;
        const char* tag;
        bool right;
    };
    for (Case c : {Case{"police", "Untagged", true}, Case{"Balloon", "Police", false}}) {
        SCOPED_TRACE(c.item);
        events.clear();
        gm().setLevelPause(false); // the manager outlives the scene, and a match leaves it paused
        world->loadBuildList(pt::assetPath("scenes/build.json"));
        world->loadNow("Level11");
        step(20);
        auto* picked = world->findByName(c.item).at(0);
        picked->tag = c.tag;
        world->findFirst<pt::BoyEscapeLevel>()->ObjectSelectFun(picked);
        step(25);
        EXPECT_EQ(count("log", "text", "Match"), c.right ? 1u : 0u);
        EXPECT_EQ(count("sound.play", "name", "shimmer"), c.right ? 0u : 1u);
        EXPECT_EQ(count("sound.play", "name", "tap"), 1u);
    }
}

} // namespace
