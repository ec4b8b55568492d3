// The cycle-race level: the booster story played through taps, and the endless track watched
// step by step in process.
#include "game_fixture.h"
#include "harness.h"

#include "game/core/SafeArea.h"
#include "game/levels/CycleRaceLevel.h"
#include "platform/AdMediation.h"

#include <gtest/gtest.h>

#include <functional>

using harness::kFrame;
using harness::secondPick;

using harness::item;
using harness::json;

namespace {

const std::vector<std::string> kScene = {"--scene", "Level8"};
const std::string kRocket = item("Button1", "Rocket"), kMatches = item("Button3", "Matches"),
                  kBalloon = item("Button2", "Balloon"), kTap = item("Button4", "Tap");
// With physics steps of 0.02 s this is 0.14 units. The track tests use it both as the exact length
// of one move and as slack where the number of steps in a stretch of frames is not exact.
const float kStep = 7 * pt::World::fixedDeltaTime; // one physics step of the track
const float kSpawnX = 9.75f;                       // the track template's own position

TEST(Level8, BoosterWinsTheRaceAndTheLevelPays) {
    harness::Game g;
    auto r = g.run("wait 0.5\ntap " + kRocket + "\ntap " + kMatches + "\nwait 6\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double start = r.first("sound.play", "name", "cycling");
    // first gives -1 when no event matches, so a missing sound stops the test here and does not
    // turn into misleading offsets below.
    ASSERT_GE(start, 0);
    EXPECT_NEAR(r.first("sound.play", "name", "girlannoying"), start + 0.5, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "boylaugh"), start + 0.9, kFrame);
    // The story's times count from arrival, not from the tap: the booster burns from arrival + 1.9
    // to arrival + 3.4, so for 1.5 s, and the pay follows one second later.
    double pick = secondPick(r), arrival = pick + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "magicspin"), pick, 1e-9);
    EXPECT_NEAR(r.first("log", "text", "Match"), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "matchtask"), arrival, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "booster"), arrival + 1.9, kFrame);
    EXPECT_NEAR(r.first("particle.play", "object", "/Girl/SpeedBooster/Power"), arrival + 1.9, kFrame);
    EXPECT_NEAR(r.first("sound.stop", "name", "cycling"), arrival + 3.4, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "girlevil"), arrival + 3.4, kFrame);
    EXPECT_NEAR(r.first("particle.stop", "object", "/Girl/SpeedBooster/Power"), arrival + 3.4, kFrame);
    EXPECT_NEAR(r.first("sound.play", "name", "levelcomplete"), arrival + 4.4, kFrame);
    EXPECT_EQ(r.events("sound.play", "name", "girlannoying").size(), 1u);
    EXPECT_EQ(r.prefs["coin"], 50);

    // x reads the position within the parent and worldX the position in the scene. The wheels hang
    // under the bikes, so only their world value can be compared with the finish line.
    auto x = [&](const std::string& path) { return r.object(path)["localPosition"][0].get<double>(); };
    auto worldX = [&](const std::string& path) { return r.object(path)["worldPosition"][0].get<double>(); };
    EXPECT_NEAR(x("/Girl"), 2.51, 1e-4);
    // She has crossed the line, he has not: the booster won the race.
    EXPECT_GT(worldX("/Girl/Bike/WheelFront"), worldX("/FinishLine"));
    EXPECT_LT(worldX("/Boy/Bike/WheelFront"), worldX("/FinishLine")) << "the boy reached the line too";
    EXPECT_LT(x("/Boy"), x("/Girl") - 1);
    EXPECT_NEAR(x("/Main Camera"), 3, 1e-4);
    EXPECT_NEAR(x("/FinishLine"), r.object("/FinishLineEndPoint")["worldPosition"][0].get<double>(), 1e-4);
    EXPECT_TRUE(r.object("/FinishLine")["active"].get<bool>());
    EXPECT_TRUE(r.object("/Girl/SpeedBooster/Boost/Flame")["active"].get<bool>());
    EXPECT_NEAR(r.object("/Girl/SpeedBooster")["localScale"][0].get<double>(), 1, 1e-6);
    auto girl = r.component("/Girl", "Animator");
    EXPECT_FALSE(girl["enabled"].get<bool>());
    EXPECT_NEAR(girl["speed"].get<double>(), 1.5, 1e-6);
    EXPECT_TRUE(r.component("/Level", "CycleRaceLevel")["islevelend"].get<bool>());
    EXPECT_FALSE(r.object("/LevelCanvas/selectionpanel")["active"].get<bool>());
    EXPECT_TRUE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
}

TEST(Level8, WrongPairIsTheSharedOneAndTheRaceGoesOn) {
    harness::Game g;
    auto r = g.run(
        "wait 0.5\ntap " + kBalloon + "\ntap " + kTap + "\nwait 1.7\nexpect sound cycling playing\n", kScene);
    ASSERT_EQ(r.status, 0) << r.err;
    double arrival = secondPick(r) + 0.3;
    EXPECT_NEAR(r.first("sound.play", "name", "shimmer"), arrival, kFrame);
    EXPECT_NEAR(r.first("log", "text", "Not Match"), arrival + 0.8, kFrame);
    EXPECT_EQ(r.first("sound.play", "name", "matchtask"), -1);
    EXPECT_EQ(r.first("sound.stop", "name", "cycling"), -1);
    EXPECT_EQ(r.events("sound.play", "name", "girlannoying").size(), 1u);
    EXPECT_EQ(r.events("sound.play", "name", "boylaugh").size(), 1u);
    auto level = r.component("/Level", "CycleRaceLevel");
    EXPECT_TRUE(level["selectedObj1"].is_null());
    EXPECT_FALSE(level["islevelend"].get<bool>());
    EXPECT_FALSE(r.component("/Manager", "GameManager")["isLevelPause"].get<bool>());
    EXPECT_EQ(r.object(kBalloon)["siblingIndex"], 0);
}

// ---- the track, in process ----

// A track template that is not there is a broken scene: the sequence that lays the next piece
// ends the run as a scene error would anywhere else, naming the template, instead of racing on
// without a road.
TEST(Level8, AMissingTrackTemplateEndsTheRunAndNamesIt) {
    harness::PatchedScene assets("Level8", [](json& scene) {
        for (auto& o : scene["objects"])
            if (o.value("name", "") == "Level")
                for (auto& c : o["components"])
                    if (c["type"] == "CycleRaceLevel") c["TrackTemplate"] = "NoSuchTrack";
    });
    harness::Game g;
    auto r = g.run("wait 3\n", kScene);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("NoSuchTrack"), std::string::npos) << r.err;
    EXPECT_TRUE(r.events("log", "level", "error").empty()) << "fatal, not only logged";
}

// Loads the level in the test's own process so that positions can be read between frames. level
// points into the loaded scene and is not owned here. The fatal check in SetUp keeps a test body
// from running with a null level.
class Level8Track : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        world->loadBuildList(pt::assetPath("scenes/build.json"));
        world->loadNow("Level8");
        step();
        level = world->findFirst<pt::CycleRaceLevel>();
        ASSERT_NE(level, nullptr);
    }
    // Looks the pieces up afresh at each call. The raw pointers hold only until the next step,
    // which may destroy a piece, so tests that keep one across steps wrap it in a Ref.
    std::vector<pt::Object*> pieces() const { return world->findByName("TrackPiece"); }
    pt::CycleRaceLevel* level = nullptr;
};

// Frames are 1/60 s and physics steps 0.02 s, so a frame holds at most one move and no position is
// missed. From 9.75 to the end at -15 a piece takes 177 moves of 0.14 (to -15.03) and goes at the
// next step, about 3.56 s after it was made.
TEST_F(Level8Track, WithoutAPickPiecesComeEverySecondAndGoPastMinusFifteen) {
    // piece turns null once the object is destroyed, while lastX keeps the last position seen. A
    // lastX of 1e9 marks a piece whose end was already counted, so that later frames skip it.
    struct Seen {
        pt::Ref<pt::Object> piece;
        float lastX;
    };
    std::vector<Seen> seen;
    int created = 0, destroyed = 0;
    size_t most = 0;
    for (int f = 0; f < 30 * 60 + 20; ++f) {
        step();
        auto now = pieces();
        most = std::max(most, now.size());
        for (auto& s : seen)
            if (!s.piece && s.lastX != 1e9f) {
                ++destroyed;
                EXPECT_LT(s.lastX, -15.f);
                EXPECT_GE(s.lastX, -15.f - kStep - 1e-3f) << "it went at its first step past the end";
                s.lastX = 1e9f;
            }
        for (auto* p : now) {
            // Matching through the Ref matters: a destroyed piece's entry is null, so a new piece
            // that happens to get the same address is not taken for the old one.
            auto it =
                std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.piece.get() == p; });
            if (it == seen.end()) {
                // Pieces found at the first look are recorded but not counted, since they were
                // there before the loop began and need not stand at the spawn point.
                if (f > 0) {
                    ++created;
                    EXPECT_FLOAT_EQ(p->position().x, kSpawnX) << "frame " << f;
                }
                seen.push_back({p, p->position().x});
            } else {
                it->lastX = p->position().x;
            }
        }
    }
    // 1820 frames are 30.3 s, with one new piece each second. Those made in the last 3.56 s or so,
    // four at most, are still on their way, which leaves at least 30 - 4 = 26 destroyed.
    EXPECT_EQ(created, 30);
    EXPECT_GE(destroyed, 26);
    EXPECT_LE(most, 5u) << "pieces are destroyed as fast as they come";
}

TEST_F(Level8Track, PiecesMoveSevenUnitsASecondEvenWhilePaused) {
    gm().setLevelPause(true);
    step(60);
    auto before = pieces();
    ASSERT_FALSE(before.empty());
    pt::Ref<pt::Object> p = before.back();
    float x0 = p->position().x;
    step(60);
    ASSERT_TRUE(p);
    // Sixty frames are one second, or about 50 steps of 0.14 = 7 units. One step of slack is
    // allowed because frames and physics steps do not line up.
    EXPECT_NEAR(x0 - p->position().x, 7, kStep + 1e-3);
}

// A piece checks its position before it moves. At -16 it is already past -15 and goes without
// moving; at exactly -15 it is not past, moves to -15.14 and goes at the following step.
TEST_F(Level8Track, APieceAtTheEndMovesOnlyWhileNotPastIt) {
    struct Case {
        float x;
        int moves; // steps it takes before the one that destroys it
    };
    for (Case c : {Case{-16, 0}, Case{-15, 1}}) {
        SCOPED_TRACE(c.x);
        pt::Object* made = world->instantiate("TrackPiece");
        made->setPosition({c.x, 0, 0});
        pt::Ref<pt::Object> p = made;
        float last = c.x;
        // last is read before each step, so when the loop ends it holds where the piece stood as
        // the step that destroyed it began. Ten frames hold about 8 physics steps, more than the
        // two needed.
        for (int f = 0; f < 10 && p && !p->destroyPending(); ++f) {
            last = p->position().x;
            step();
        }
        EXPECT_FALSE(p);
        EXPECT_NEAR(last, c.x - float(c.moves) * kStep, 1e-4);
    }
}

TEST_F(Level8Track, AfterTheBoostTheTrackStandsAndAtMostOneMoreComes) {
    auto* rocket = world->findByName("Rocket").at(0);
    auto* matches = world->findByName("Matches").at(0);
    level->ObjectSelectFun(rocket);
    level->ObjectSelectFun(matches);
    // The limit of 6 s keeps a story that never ends from looping forever; the assertion after the
    // loop then fails.
    for (int f = 0; f < 6 * 60 && !level->islevelend; ++f)
        step();
    ASSERT_TRUE(level->islevelend);
    std::vector<std::pair<pt::Ref<pt::Object>, float>> stopped;
    for (auto* p : pieces())
        stopped.push_back({p, p->position().x});
    // At one piece a second, a sequence still running would lay about three more in this time, so
    // the limit of one extra below tells a stopped sequence from a running one.
    step(3 * 60);
    for (auto& [p, x] : stopped) {
        ASSERT_TRUE(p);
        EXPECT_FLOAT_EQ(p->position().x, x);
    }
    auto after = pieces();
    ASSERT_LE(after.size(), stopped.size() + 1);
    for (auto* p : after) {
        bool isNew =
            std::none_of(stopped.begin(), stopped.end(), [&](auto& s) { return s.first.get() == p; });
        if (isNew) {
            EXPECT_FLOAT_EQ(p->position().x, kSpawnX) << "the last piece stands where it was made";
        }
    }
}

// ---- the race on the screen ----

// From the moment the girl passes the boy until the complete panel is up, both riders stand whole
// on the screen, every frame, at a phone's shape, a tall phone's and in landscape, and clear of
// the advert banner where one is up (in landscape it lies across the story too): the overtaking
// is seen and the loser is still there at the end.
struct Shape {
    int w, h;
    int banner; // the banner's edge: 0 top, 1 bottom, -1 none
};

class Level8OnScreen : public GameFixture, public ::testing::WithParamInterface<Shape> {
  protected:
    // The mediation object is shared by the whole process, so a banner shown for one shape would
    // otherwise still be up for the next.
    void TearDown() override {
        pt::AdMediation::Instance().reset();
        GameFixture::TearDown();
    }
};

TEST_P(Level8OnScreen, BothRidersStayWholeFromTheOvertakingToTheEnd) {
    const Shape shape = GetParam();
    world->screen = pt::Viewport::fit(shape.w, shape.h);
    world->loadBuildList(pt::assetPath("scenes/build.json"));
    world->loadNow("Level8");
    step();
    auto* level = world->findFirst<pt::CycleRaceLevel>();
    ASSERT_NE(level, nullptr);
    pt::Object* girl = world->findPath("/Girl");
    pt::Object* boy = world->findPath("/Boy");
    ASSERT_TRUE(girl && boy);
    if (shape.banner >= 0) pt::AdMediation::Instance().showBanner(shape.banner, 0);
    level->ObjectSelectFun(world->findByName("Rocket").at(0));
    level->ObjectSelectFun(world->findByName("Matches").at(0));

    const pt::ScreenRect screen = world->screen.full();
    const pt::ScreenRect strip = shape.banner >= 0 ? pt::bannerStrip(shape.banner) : pt::ScreenRect{};
    // Every drawn part of a rider: the figure and the bicycle, wheels and all.
    std::function<void(const pt::Object&, int)> whole = [&](const pt::Object& o, int frame) {
        if (pt::ScreenRect r; pt::screenRectOf(o, r)) {
            EXPECT_TRUE(screen.contains(r, 1)) << o.path() << " at frame " << frame << ": " << r.x0 << ","
                                               << r.y0 << " - " << r.x1 << "," << r.y1;
            if (shape.banner >= 0) {
                EXPECT_FALSE(strip.overlaps(r, 1)) << o.path() << " under the banner at frame " << frame;
            }
        }
        for (auto& c : o.children())
            whole(*c, frame);
    };
    int passedAt = -1, paidAt = -1;
    // Runs for one second past the payment, so that the time after it is covered too, and for 10 s
    // at most if the payment never comes.
    for (int f = 0; f < 10 * 60 && (paidAt < 0 || f < paidAt + 60); ++f) {
        step();
        if (passedAt < 0 && girl->localPosition.x > boy->localPosition.x) passedAt = f;
        if (paidAt < 0 && count("sound.play", "name", "levelcomplete") > 0) paidAt = f;
        if (passedAt < 0) continue;
        for (pt::Object* rider : {girl, boy})
            for (const char* part : {"Figure", "Bike"})
                whole(*world->findPath(rider->path() + "/" + part), f);
        if (HasFailure()) return; // one frame's faults say it
    }
    ASSERT_GE(passedAt, 0) << "the girl never passed the boy";
    ASSERT_GE(paidAt, passedAt) << "the level did not pay";
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// Three shapes are 2400 by 1080, so the banner suffix is what keeps them apart, as in
// 2400x1080_bannerTop.
std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    const Shape& s = info.param;
    const char* banner = s.banner == 0 ? "_bannerTop" : s.banner == 1 ? "_bannerBottom" : "";
    return std::to_string(s.w) + "x" + std::to_string(s.h) + banner;
}

INSTANTIATE_TEST_SUITE_P(Shapes, Level8OnScreen,
                         ::testing::Values(Shape{1080, 1920, -1}, Shape{1080, 2340, -1},
                                           Shape{2400, 1080, -1}, Shape{1080, 2340, 1}, Shape{2400, 1080, 1},
                                           Shape{2400, 1080, 0}),
                         shapeName);

} // namespace
