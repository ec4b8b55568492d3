// The jeep-fuel level played through the player's own input path: refuelling, the drive-off,
// the scream that comes whatever the player does, and this level's own order of sounds.
#include "game_fixture.h"
#include "harness.h"

#include "game/levels/JeepFuelLevel.h"

#include <gtest/gtest.h>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

// The right pair is the fuel can and the funnel, the wrong pair the tyre and the tap. Each path
// serves both as the target of a scripted tap and as a key for looking the object up in the dump.
const std::vector<std::string> kScene = {"--scene", "Level10"};
const std::string kFuelCan = item("Button1", "FuelCan"), kFunnel = item("Button4", "Funnel"),
                  kTyre = item("Button2", "Tyre"), kTap = item("Button5", "Tap");

// Gives -1 when the sound never played, so a caller has to check for a negative value before
// adding offsets to it.
double sceneStart(const harness::Run& r) {
    return r.first("sound.play", "name", "jeepsound");
}

// Keeps the order of the events passed in, so index 0 is the first play and index 1 the second.
std::vector<double> times(const std::vector<json>& events) {
    std::vector<double> t;
    for (auto& e : events)
        t.push_back(e["t"].get<double>());
    return t;
}

// The default index reads the x axis; passing 1 or 2 reads y or z from the same kind of array.
double x(const json& v, int i = 0) {
    return v[i].get<double>();
}

TEST(Level10, RightPairRefuelsTheJeepAndItDrivesOff) {
    harness::Game g;
    // The level completes 9.0 s after the second pick (0.3 s of flight plus 8.7 s), so 10.5 s
    // leaves time for the end state checked at the bottom.
    auto r = g.run("wait 0.1\ntap " + kFuelCan + "\ntap " + kFunnel + "\nwait 10.5\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double start = sceneStart(r), pick = secondPick(r), arrival = pick + 0.3;
    ASSERT_GE(start, 0);
    // As start is not negative, an arrival before 3 is also before start + 3, when the scream is
    // due.
    ASSERT_LT(pick + 0.3, 3) << "the pair must be in before the scream for this test";
    // The scream comes 3 s in although the problem is already being solved.
    ASSERT_EQ(r.events("sound.play", "name", "femalescream").size(), 1u);
    EXPECT_NEAR(r.first("sound.play", "name", "femalescream"), start + 3, kFrame);

    // The opening: "matchtask" comes after the "Match" line and the magic, in the same frame.
    long matchAt = -1, magicAt = -1, taskAt = -1;
    // Events of one frame can share a timestamp, so their order is judged by position in the
    // journal. Magic counts only once "Match" has been logged, which keeps an earlier play of the
    // same particle from passing for this one.
    for (size_t i = 0; i < r.journal.size(); ++i) {
        auto& e = r.journal[i];
        if (e["event"] == "log" && e["text"] == "Match" && matchAt < 0) matchAt = long(i);
        if (e["event"] == "particle.play" && e["object"] == "/magic" && matchAt >= 0 && magicAt < 0)
            magicAt = long(i);
        if (e["event"] == "sound.play" && e["name"] == "matchtask") taskAt = long(i);
    }
    ASSERT_GE(matchAt, 0);
    EXPECT_LT(matchAt, magicAt);
    EXPECT_LT(magicAt, taskAt);
    EXPECT_NEAR(r.journal[size_t(taskAt)]["t"].get<double>(), arrival, kFrame);
    // The tight tolerance asks for the very timestamp of the pick, where the story's other times
    // may be a frame off.
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), pick, 1e-9);

    // Sound and liquid start together, and the pour lasts 1.6 s, from 2.6 to 4.2 after arrival.
    EXPECT_NEAR(r.first("sound.play", "name", "fuel"), arrival + 2.6, kFrame);
    EXPECT_NEAR(r.first("particle.play", "object", "/FuelLiquid"), arrival + 2.6, kFrame);
    EXPECT_NEAR(r.first("particle.stop", "object", "/FuelLiquid"), arrival + 4.2, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "girlhappyfuel"), arrival + 4.7, kFrame);
    EXPECT_NEAR(r.first("anim.param", "name", "happy"), arrival + 5.7, kFrame);
    // Each tyre plays its animation at the start and again as the jeep leaves.
    for (auto* tyre : {"/Road/Jeep/TyreLeft", "/Road/Jeep/TyreRight"}) {
        auto t = times(r.events("anim.play", "object", tyre));
        // Stops the test before t[0] and t[1] are read if a play is missing, and also rejects a
        // third one.
        ASSERT_EQ(t.size(), 2u) << tyre;
        EXPECT_NEAR(t[0], start, kFrame) << tyre;
        EXPECT_NEAR(t[1], arrival + 6.7, kFrame) << tyre;
    }
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 8.7, kFrame);
    EXPECT_EQ(r.events("log", "text", "Not Match").size(), 0u);

    EXPECT_EQ(r.prefs["coin"], 50);
    EXPECT_NEAR(x(r.object("/Road/Jeep")["localPosition"]), 13.11, 1e-4);
    auto can = r.object("/FuelCane");
    EXPECT_TRUE(can["active"].get<bool>());
    for (int i : {0, 1, 2})
        EXPECT_NEAR(x(can["localPosition"], i), (std::vector<double>{8.9, 4, 1})[size_t(i)], 1e-4);
    for (int i : {0, 1, 2})
        EXPECT_NEAR(x(r.object("/Road/Jeep/Lid")["localScale"], i), 1, 1e-4);
    // Index 3 of the colour is alpha: the girl is faded out part by part, while her object and its
    // animator can still be read.
    for (auto* part : {"Body", "Outfit", "Head", "Face", "Hair"})
        EXPECT_NEAR(r.component(std::string("/Road/Jeep/FuelGirl/") + part, "SpriteRenderer")["color"][3].get<double>(),
                    0, 1e-4)
            << part;
    EXPECT_EQ(r.component("/Road/Jeep/FuelGirl", "Animator")["state"], "happy");
    EXPECT_FALSE(r.object("/LevelCanvas/selectionpanel")["active"].get<bool>());
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_TRUE(r.object("/Manager/Canvas/LevelCompletePanel")["active"].get<bool>());
}

TEST(Level10, TheLidSwingsOpenAndIsShutOneSecondAfterThePourPlusItsTween) {
    // The pour stops 4.2 s after arrival; the lid waits 1 s, then closes over 0.7 s.
    struct Case {
        double sinceArrival;
        std::vector<double> scale;
    };
    // The samples sit about 0.05 s either side of the closing: it starts at 4.2 + 1 = 5.2, so 5.15
    // still sees the lid open, and ends at 5.2 + 0.7 = 5.9, so 5.95 sees it shut. The 2.7 sample
    // falls just after the pour begins at 2.6.
    for (const Case& c : {Case{2.7, {-1, 1, 0}}, Case{5.15, {-1, 1, 0}}, Case{5.95, {1, 1, 1}}}) {
        SCOPED_TRACE(c.sinceArrival);
        harness::Game g;
        // The panel is shuffled at the start, so the taps wait a frame for it; arrival comes 0.3 s
        // after the second pick.
        auto r = g.run("wait 0.1\ntap " + kFuelCan + "\ntap " + kFunnel + "\nwait " +
                           std::to_string(0.3 + c.sinceArrival) + "\n",
                       kScene);
        ASSERT_EQ(r.status, 0) << r.err;
        double now = r.dump["time"].get<double>(), arrival = secondPick(r) + 0.3;
        // Two frames of drift are less than the 0.05 s margin, so a sample that passes here is on
        // the intended side of the tween.
        ASSERT_NEAR(now - arrival, c.sinceArrival, 2 * kFrame);
        auto s = r.object("/Road/Jeep/Lid")["localScale"];
        for (int i : {0, 1, 2})
            EXPECT_NEAR(x(s, i), c.scale[size_t(i)], 1e-4) << "axis " << i;
    }
}

TEST(Level10, WrongPairFliesBackAndTheStoryNeverStarts) {
    harness::Game g;
    // The shake comes 1.1 s after the second pick, which leaves 0.6 s for both items to fly home.
    auto r = g.run("wait 0.1\ntap " + kTyre + "\ntap " + kTap + "\nwait 1.7\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double pick = secondPick(r), arrival = pick + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), pick, 1e-9);
    EXPECT_NEAR(r.first("sound.play", "name", "shimmer"), arrival, kFrame);
    EXPECT_NEAR(r.first("camera.shake"), arrival + 0.8, kFrame);
    EXPECT_NEAR(r.first("log", "text", "Not Match"), arrival + 0.8, kFrame);
    EXPECT_EQ(r.first("sound.play", "name", "matchtask"), -1);
    EXPECT_EQ(r.first("sound.play", "name", "fuel"), -1);
    EXPECT_FALSE(r.object("/FuelCane")["active"].get<bool>());
    for (auto& p : {kTyre, kTap}) {
        // The path includes the item's button, so finding the object at all shows it is back under
        // its own parent; sibling index 0 then puts it in front of the button's other children.
        auto o = r.object(p);
        ASSERT_FALSE(o.is_null()) << p;
        EXPECT_EQ(o["siblingIndex"], 0) << p;
        EXPECT_NEAR(x(o["localPosition"]), 0, 1e-3) << p;
    }
    // With the selection cleared and the pause lifted, the player can try another pair.
    EXPECT_TRUE(r.component("/Level", "JeepFuelLevel")["selectedObj1"].is_null());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

// "magicspin" comes before either item starts its fly-in: seen from inside the frame, at the
// moment the sound is asked for.
class Level10Frame : public GameFixture {};

TEST_F(Level10Frame, MagicspinPlaysBeforeBothFlyIns) {
    world->loadBuildList(pt::assetPath("scenes/build.json"));
    world->loadNow("Level10");
    step(2);
    auto* a = world->findByName("Tyre").at(0);
    auto* b = world->findByName("Tap").at(0);
    // Starts at -1 so that a sound that never played fails the final check instead of looking like
    // zero fly-ins.
    long flyInsAtSpin = -1;
    // The observer runs while the event is being journalled, so it sees the tweens as they stand
    // at that instant, before the rest of the pick has run.
    pt::journal().observer = [&](const json& e) {
        if (e["event"] != "sound.play" || e["name"] != "magicspin") return;
        flyInsAtSpin = 0;
        for (auto& t : world->tweens.all())
            if (t->kind == pt::TweenKind::LocalMove && (t->target == a || t->target == b)) ++flyInsAtSpin;
    };
    auto* level = world->findFirst<pt::JeepFuelLevel>();
    // Both picks are made with no step between them, so a fly-in begun by the first pick would
    // still be in the tween list when the sound is asked for. A count of 0 therefore shows that
    // neither item moves until the pair is complete.
    level->ObjectSelectFun(a);
    level->ObjectSelectFun(b);
    EXPECT_EQ(flyInsAtSpin, 0);
}

} // namespace
