// The key-and-door level played through the player's own input path: the key and the padlock
// open the door. The key's chain of tween callbacks runs beside the timed story, and only their
// durations put the thumbs-up before "boyheal".
#include "harness.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kScene = {"--scene", "Level3"};
const std::string kKey = item("Button2", "Key"), kTorch = item("Button5", "Torch"),
                  kBanana = item("Button1", "Banana"), kTap = item("Button3", "Tap");
const std::string kHandKey = "/LevelCanvas/selectionpanel/Button2/HandKey",
                  kHandTorch = "/LevelCanvas/selectionpanel/Button5/HandTorch";
const std::string kSolve = "wait 0.1\ntap " + kKey + "\ntap " + kTorch + "\n";

void expectVec(const json& got, std::vector<double> want, double tol, const std::string& what) {
    ASSERT_TRUE(got.is_array()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i].get<double>(), want[i], tol) << what << "[" << i << "]";
}

TEST(Level3, RightPairUnlocksTheDoorAndTheBoyWalksIn) {
    harness::Game g;
    // Waits after the second pick; the pair arrives 0.3 s after it.
    auto r = g.run("wait 0.05\nexpect text /Manager/Canvas/LevelInfoPanel/LevelName \"Level4\"\n" + kSolve +
                       "wait 1.45\nexpect active /KeyHolder/Key false\n"             // arrival + 1.15
                       "wait 0.1\nexpect active /KeyHolder/Key true\n"               // arrival + 1.25
                       "wait 0.5\nexpect active /LevelCanvas/selectionpanel false\n" // arrival + 1.75
                       "wait 0.8\nexpect active /CloseDoor true\n"                   // arrival + 2.55
                       "wait 0.1\nexpect active /CloseDoor false\nexpect active /OpenDoor true\n" // + 2.65
                       "wait 4.5\n",
                   kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    EXPECT_NEAR(r.events("log", "text", "Match").at(0)["t"].get<double>(), arrival, kFrame);
    struct Step {
        const char* event;
        const char* key;
        const char* value;
        double at; // seconds after arrival
    };
    for (const Step& s :
         {Step{"sound.play", "name", "doorunlock", 1.9}, Step{"sound.play", "name", "dooropen", 2.6},
          Step{"anim.play", "state", "boythumbsup", 3.3}, Step{"sound.play", "name", "boyheal", 3.7},
          Step{"sound.play", "name", "levelcomplete", 6.7}}) {
        ASSERT_EQ(r.events(s.event, s.key, s.value).size(), 1u) << s.value;
        EXPECT_NEAR(r.first(s.event, s.key, s.value), arrival + s.at, kFrame) << s.value;
    }
    EXPECT_LT(r.first("anim.play", "state", "boythumbsup"), r.first("sound.play", "name", "boyheal"));
    EXPECT_EQ(r.first("sound.stop", "name", "boyscared"), -1) << "the level never stops the scared sound";

    // The key is back where it started, fully faded, its scale flipped with a z of 0.
    auto key = r.object("/KeyHolder/Key");
    expectVec(key["localPosition"], {0, 0, 0}, 1e-4, "key position");
    expectVec(key["localScale"], {-0.4, 0.4, 0}, 1e-5, "key scale");
    EXPECT_NEAR(r.component("/KeyHolder/Key", "SpriteRenderer")["color"][3].get<double>(), 0, 1e-5);
    EXPECT_FALSE(r.object("/CloseDoor")["active"].get<bool>());
    EXPECT_TRUE(r.object("/OpenDoor")["active"].get<bool>());
    expectVec(r.object("/OpenDoor")["localScale"], {-1, 1, 0}, 1e-5, "open door scale");
    // The boy stands on the end point in the world, though he lives in the yard.
    auto end = r.object("/BoyEndPoint");
    expectVec(r.object("/Yard/Boy")["worldPosition"],
              {end["worldPosition"][0].get<double>(), end["worldPosition"][1].get<double>()}, 1e-4,
              "boy position");
    expectVec(r.object("/Yard/Boy")["localScale"], end["localScale"].get<std::vector<double>>(), 1e-5,
              "boy scale");
    EXPECT_EQ(r.component("/Yard/Boy", "Animator")["state"], "boythumbsup");

    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_EQ(r.component("/Level", "KeyDoorLevel")["selectedObj1"], "/LevelCanvas/StagingPoint/Key");
    for (auto& h : {kHandKey, kHandTorch})
        EXPECT_NEAR(r.object(h)["localScale"][0].get<double>(), 0, 1e-6) << h;
}

TEST(Level3, TheKeyTurnsInItsParentsSpace) {
    harness::Game g;
    // At the turn of its out-and-back move, 0.15 s after "doorunlock": pick + 0.3 + 1.9 + 0.15.
    auto r = g.run(kSolve + "wait 2.35\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    auto key = r.object("/KeyHolder/Key"), holder = r.object("/KeyHolder");
    const double oneFrame = 1.64 / 0.15 / 60 + 1e-3; // how far the key goes in one frame
    expectVec(key["localPosition"], {1.64, -0.26}, oneFrame, "key at the lock");
    // The holder is scaled down so that the move is a short push into the lock.
    const double sx = holder["localScale"][0].get<double>(), sy = holder["localScale"][1].get<double>();
    expectVec(key["worldPosition"],
              {holder["worldPosition"][0].get<double>() + sx * key["localPosition"][0].get<double>(),
               holder["worldPosition"][1].get<double>() + sy * key["localPosition"][1].get<double>()},
              1e-4, "key in the world");
    EXPECT_NEAR(r.component("/KeyHolder/Key", "SpriteRenderer")["color"][3].get<double>(), 1, 1e-6)
        << "not fading yet";
}

// With a bought hint: the first hand comes back at the shake, 0.8 s after arrival, while the
// items still wait at the staging point; the buttons reset at 1.3 s.
TEST(Level3, WrongPairShowsTheHandAtTheShakeAndResetsAfterTheFlyBack) {
    const std::string pick =
        "wait 0.1\ntap /Manager/Canvas/HintButton\ntap " + kBanana + "\ntap " + kTap + "\n";
    harness::Game g;
    auto at = [&](double afterPick) {
        g.setPrefs({{"coin", 50}});
        auto r = g.run(pick + "wait " + std::to_string(afterPick) + "\n", kScene);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };

    auto before = at(1.05); // arrival + 0.75
    EXPECT_FALSE(before.object(kHandKey)["active"].get<bool>());
    EXPECT_EQ(before.first("camera.shake"), -1);

    auto shake = at(1.2); // arrival + 0.9
    double arrival = secondPick(shake) + 0.3;
    EXPECT_NEAR(shake.first("camera.shake"), arrival + 0.8, kFrame);
    EXPECT_NEAR(shake.events("log", "text", "Not Match").at(0)["t"].get<double>(), arrival + 0.8, kFrame);
    EXPECT_TRUE(shake.object(kHandKey)["active"].get<bool>());
    EXPECT_TRUE(shake.component(kHandKey, "Image")["enabled"].get<bool>());
    EXPECT_FALSE(shake.component(kHandTorch, "Image")["enabled"].get<bool>());
    auto stage = shake.object("/LevelCanvas/StagingPoint")["worldPosition"];
    for (auto& p : {kBanana, kTap})
        EXPECT_NEAR(shake.object(p)["worldPosition"][1].get<double>(), stage[1].get<double>(), 1e-3) << p;
    EXPECT_EQ(shake.component("/Level", "KeyDoorLevel")["selectedObj1"], kBanana);

    auto reset = at(1.65); // arrival + 1.35
    EXPECT_TRUE(reset.component("/Level", "KeyDoorLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(reset.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_TRUE(reset.component(kHandKey, "Image")["enabled"].get<bool>());
    for (int i = 1; i <= 6; ++i) {
        std::string b = "/LevelCanvas/selectionpanel/Button" + std::to_string(i);
        EXPECT_NEAR(reset.object(b)["localScale"][0].get<double>(), 1, 1e-6) << b;
        EXPECT_FALSE(reset.component(b + "/outline", "Image")["enabled"].get<bool>()) << b;
    }
    EXPECT_EQ(reset.first("sound.play", "name", "doorunlock"), -1);
    EXPECT_TRUE(reset.object("/CloseDoor")["active"].get<bool>());
}

} // namespace
