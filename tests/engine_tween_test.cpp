// Tweens: easing, delay, loops, rotate modes, completion, and dying with the target.
#include "engine_fixture.h"

#include <cmath>

using namespace pt;
using enginetest::EngineTest;

// Gives each test a fresh object `o` to animate, made after the base SetUp because it needs the
// fixture's world.
class Tweens : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        o = world->createObject("O");
    }
    // Runs until `seconds` of simulated time have passed since the test began.
    void runTo(double seconds) {
        // The time is absolute, not a duration: runTo(2) after runTo(0.5) runs 1.5 s more, and a
        // time already passed runs nothing. The slack of 1e-6 keeps rounding in the summed frame
        // times from adding one frame too many.
        while (world->time < seconds - 1e-6)
            step();
    }
    Object* o = nullptr;
};

TEST_F(Tweens, EasingAtMidTime) {
    Object* lin = world->createObject("Linear");
    doLocalMoveX(*lin, 10, 1).setEase(Ease::Linear);
    // Out-quad at half time is 1 - 0.5 * 0.5 = 0.75, hence 7.5 where the linear tween stands at 5.
    doLocalMoveX(*o, 10, 1); // the default easing is out-quad
    runTo(0.5);
    EXPECT_NEAR(lin->localPosition.x, 5, 1e-3);
    EXPECT_NEAR(o->localPosition.x, 7.5, 1e-3);
    runTo(2);
    // After the end the value must be the target itself and not the last eased step, so the
    // comparison is tighter than at mid time.
    EXPECT_FLOAT_EQ(lin->localPosition.x, 10);
    EXPECT_FLOAT_EQ(o->localPosition.x, 10);
}

// Every curve at a quarter and at half time; each starts at 0 and ends at 1.
TEST(Easing, EveryCurveAtAQuarterAndAtHalfTime) {
    struct Case {
        Ease ease;
        double quarter, half;
    };
    // The values follow from the formulas. Out-quad at a quarter is 1 - 0.75^2 = 0.4375, and
    // in-out-quad is 2 * 0.25^2 = 0.125. Out-back is 1 + 2.70158 * (t - 1)^3 + 1.70158 * (t -
    // 1)^2, which passes 1 by half time already.
    const Case cases[] = {
        {Ease::Linear, 0.25, 0.5},
        {Ease::OutQuad, 0.4375, 0.75},
        {Ease::InQuad, 0.0625, 0.25},
        {Ease::InOutQuad, 0.125, 0.5},
        {Ease::OutBack, 0.8174097, 1.0876975}, // overshoot constant 1.70158
        {Ease::InOutSine, (1 - std::cos(3.14159265358979 / 4)) / 2, 0.5},
        {Ease::OutCubic, 1 - std::pow(0.75, 3), 0.875},
    };
    for (const Case& c : cases) {
        // The checks share their lines for all curves, so the trace adds the number of the curve
        // that failed.
        SCOPED_TRACE(int(c.ease));
        EXPECT_NEAR(applyEase(c.ease, 0.25f), c.quarter, 1e-5);
        EXPECT_NEAR(applyEase(c.ease, 0.5f), c.half, 1e-5);
        EXPECT_NEAR(applyEase(c.ease, 0.0f), 0.0, 1e-6);
        EXPECT_NEAR(applyEase(c.ease, 1.0f), 1.0, 1e-6);
    }
    // At 0.75 the curve stands at about 1.064, so applyEase must not clamp its result to 1.
    EXPECT_GT(applyEase(Ease::OutBack, 0.75f), 1.0) << "out-back overshoots before it settles";
}

TEST_F(Tweens, OneAxisMovesLeaveTheOtherAxesAlone) {
    o->localPosition = {1, 2, 3};
    doLocalMoveY(*o, 8, 1).setEase(Ease::Linear);
    runTo(0.5);
    // Written in the middle of the tween. A tween that stored the whole vector at its start would
    // put x back to 1.
    o->localPosition.x = 4; // moved by someone else meanwhile
    runTo(1.5);
    EXPECT_EQ(o->localPosition, Vec3(4, 8, 3));
}

// The start value is read when the delay ends, at 0.5 s, and is 4 by then. Halfway through the
// move, at 1.0 s, x is 4 + 6 / 2 = 7; a start captured at creation would give 5.
TEST_F(Tweens, DelayCapturesTheStartValueWhenItIsOver) {
    doLocalMoveX(*o, 10, 1).setDelay(0.5f).setEase(Ease::Linear);
    runTo(0.25);
    o->localPosition.x = 4;
    runTo(0.45);
    EXPECT_FLOAT_EQ(o->localPosition.x, 4) << "nothing moves during the delay";
    runTo(1.0);
    EXPECT_NEAR(o->localPosition.x, 7, 1e-3);
}

TEST_F(Tweens, MoveReachesAWorldPointUnderAScaledParent) {
    Object* p = world->createObject("P");
    p->localPosition = {5, 0, 0};
    p->localEuler = {0, 0, 90};
    p->localScale = {2, 2, 1};
    Object* c = world->createObject("C", p);
    // The target is a world point and has to be turned into the parent's space. From (5, 0) to (1,
    // 1) is (-4, 1); turned back by 90 degrees and halved it becomes the local point (0.5, 2).
    doMove(*c, {1, 1, 0}, 0.5f);
    runTo(1);
    EXPECT_NEAR(c->position().x, 1, 1e-4);
    EXPECT_NEAR(c->position().y, 1, 1e-4);
}

// One reading of a looping tween. A negative `loops` runs forever, and `name` serves as the test
// name unchanged, so it may hold only letters, digits and underscores.
struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    Ease ease;
    double at;
    float expected; // the x value at time `at`; x goes from 0 towards 10 in 1 s per loop
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

class TweenLoops : public Tweens, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValueAtTime) {
    const LoopCase& c = GetParam();
    bool done = false;
    // The callback writes to a local by reference, which is fine because the frames that can call
    // it all run inside this test body.
    doLocalMoveX(*o, 10, 1).setLoops(c.loops, c.type).setEase(c.ease).onComplete([&] { done = true; });
    runTo(c.at);
    EXPECT_NEAR(o->localPosition.x, c.expected, 1e-3);
    // A loop lasts 1 s, so the whole tween lasts `loops` seconds: three loops are done at 3.5 but
    // not at 1.5, and an endless tween never is. The margin leaves room for the frame in which the
    // end falls.
    EXPECT_EQ(done, c.loops >= 0 && c.at > c.loops + 0.02);
}

// At 1.25 s the eased yoyo is a quarter into its way back, which mirrors 0.75 of the way there: 10
// * (1 - 0.25^2) = 9.375. Easing the return afresh would give 5.625. Incremental loops start where
// the last one ended, so 1.5 s reads 10 + 5.
INSTANTIATE_TEST_SUITE_P(
    Loops, TweenLoops,
    ::testing::Values(LoopCase{"RestartSecondHalf", LoopType::Restart, 3, Ease::Linear, 1.5, 5},
                      LoopCase{"RestartEnd", LoopType::Restart, 3, Ease::Linear, 3.5, 10},
                      LoopCase{"YoyoOnTheWayBack", LoopType::Yoyo, 2, Ease::Linear, 1.25, 7.5},
                      LoopCase{"YoyoEndsAtTheStart", LoopType::Yoyo, 2, Ease::Linear, 2.5, 0},
                      LoopCase{"YoyoOddCountEndsAtTheEnd", LoopType::Yoyo, 3, Ease::Linear, 3.5, 10},
                      // The way back is the way there played backwards.
                      LoopCase{"YoyoEasedBack", LoopType::Yoyo, 2, Ease::OutQuad, 1.25, 9.375f},
                      LoopCase{"IncrementalSecondLoop", LoopType::Incremental, 3, Ease::Linear, 1.5, 15},
                      LoopCase{"IncrementalEnd", LoopType::Incremental, 3, Ease::Linear, 4, 30},
                      LoopCase{"ForeverStillGoing", LoopType::Restart, -1, Ease::Linear, 7.25, 2.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, RotateModes) {
    // Eight loops of 0.25 s add 180 degrees each, so the angle must reach 1440 after 2 s without
    // being wrapped at 360.
    Object* full = world->createObject("Full");
    doLocalRotate(*full, {0, 0, 180}, 0.25f, RotateMode::FastBeyond360)
        .setLoops(8, LoopType::Incremental)
        .setEase(Ease::Linear);
    // Fast takes the shortest way, and from 0 to -360 that is no turn at all.
    Object* none = world->createObject("None");
    doLocalRotate(*none, {0, 0, -360}, 1, RotateMode::Fast).setEase(Ease::Linear);
    // Both start at 350 and aim for 10. Fast goes on by 20 degrees through 360, while
    // FastBeyond360 takes the numbers as they are and runs down by 340, passing 180 at half time.
    Object* shortWay = world->createObject("Short");
    shortWay->localEuler.z = 350;
    doLocalRotate(*shortWay, {0, 0, 10}, 1, RotateMode::Fast).setEase(Ease::Linear);
    Object* longWay = world->createObject("Long");
    longWay->localEuler.z = 350;
    doLocalRotate(*longWay, {0, 0, 10}, 1, RotateMode::FastBeyond360).setEase(Ease::Linear);

    runTo(0.5);
    EXPECT_FLOAT_EQ(none->localEuler.z, 0);
    EXPECT_NEAR(shortWay->localEuler.z, 360, 1e-3) << "through 0, not back through 180";
    EXPECT_NEAR(longWay->localEuler.z, 180, 1e-3);
    runTo(3);
    EXPECT_NEAR(full->localEuler.z, 1440, 1e-3);
    EXPECT_FLOAT_EQ(none->localEuler.z, 0);
    // Fast may end at 370 or at 10, which are the same direction, so the angle is compared modulo
    // 360.
    EXPECT_NEAR(std::fmod(shortWay->localEuler.z, 360.f), 10, 1e-3);
    EXPECT_NEAR(longWay->localEuler.z, 10, 1e-3);
}

TEST_F(Tweens, CompletionFiresOnceAndMayStartTheNextTween) {
    int done = 0, second = 0;
    // The callback adds a tween while the tweens are being updated, so the update has to cope with
    // its list growing under it.
    doLocalMoveX(*o, 10, 0.5f).onComplete([&] {
        ++done;
        doLocalMoveY(*o, 4, 0.5f).onComplete([&] { ++second; });
    });
    runTo(3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FLOAT_EQ(o->localPosition.y, 4);
    EXPECT_EQ(world->tweens.live(), 0u);
}

// Three ways to die before the end: the target object goes, the target component goes while its
// object stays, and the tweens of a living object are killed. None of them counts as completion,
// so no callback may run.
TEST_F(Tweens, ATweenDiesWithItsTarget) {
    int done = 0;
    doLocalMoveX(*o, 10, 1).onComplete([&] { ++done; });
    Object* pic = world->createObject("Pic");
    auto* sr = pic->addComponent<SpriteRenderer>();
    doFade(*sr, 0, 1).onComplete([&] { ++done; });
    Object* killed = world->createObject("Killed");
    doScale(*killed, {2, 2, 1}, 1).onComplete([&] { ++done; });
    runTo(0.3);
    world->destroy(o);
    world->destroy(sr); // the component alone
    EXPECT_EQ(killTweens(*killed), 1);
    runTo(2);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(world->tweens.live(), 0u);
    EXPECT_LT(killed->localScale.x, 2);
}

TEST_F(Tweens, FadeAndFillAmount) {
    auto* sr = o->addComponent<SpriteRenderer>();
    auto* img = world->createObject("Bar")->addComponent<Image>();
    // Alpha and fill amount both start at 1, so at half time they read 0.5 and 1 - 0.8 / 2 = 0.6.
    doFade(*sr, 0, 1).setEase(Ease::Linear);
    doFillAmount(*img, 0.2f, 1).setEase(Ease::Linear);
    runTo(0.5);
    EXPECT_NEAR(sr->color.a, 0.5, 1e-3);
    EXPECT_NEAR(img->fillAmount, 0.6, 1e-3);
    runTo(1.5);
    EXPECT_FLOAT_EQ(sr->color.a, 0);
    EXPECT_FLOAT_EQ(img->fillAmount, 0.2f);
    EXPECT_FLOAT_EQ(sr->color.r, 1) << "only alpha fades";
}

// Handles name one tween: once it has ended, its slot may hold a new tween that the old handle
// must not reach.
TEST_F(Tweens, AHandleOfAnEndedTweenDoesNothing) {
    int calls = 0;
    TweenHandle first = doLocalMoveX(*o, 10, 0.1f);
    runTo(0.5);
    EXPECT_FALSE(first.alive());
    TweenHandle second = doLocalMoveX(*o, 20, 1).setEase(Ease::Linear);
    // Had these calls reached the second tween, the delay would hold x at 10 and the callback
    // would add 100. Instead x must be halfway from 10 to 20 at 1.0 s.
    first.setEase(Ease::OutBack).setDelay(5).setLoops(-1).onComplete([&] { calls += 100; });
    first.kill();
    second.onComplete([&] { ++calls; });
    EXPECT_TRUE(second.alive());
    runTo(1.0);
    EXPECT_NEAR(o->localPosition.x, 15, 1e-3);
    runTo(2);
    EXPECT_EQ(calls, 1);
    // A handle that never named a tween takes the same calls, including chained ones, without
    // effect.
    TweenHandle none;
    none.kill();
    EXPECT_FALSE(none.setEase(Ease::Linear).alive());
}

// Of tweens on one value the newest is applied last, also after older ones died around it and
// a new tween took a dead one's slot. All three below end in the same frame.
TEST_F(Tweens, KilledTweensLeaveTheOthersInTheirOrder) {
    std::vector<TweenHandle> h;
    for (float end : {10.f, 20.f, 30.f, 40.f})
        h.push_back(doLocalMoveX(*o, end, 1).setEase(Ease::Linear));
    runTo(0.25);
    // The newest and one from the middle die, so the survivors are not neighbours and there are
    // gaps for a new tween to fill.
    h[3].kill();
    h[1].kill();
    EXPECT_EQ(world->tweens.live(), 2u);
    runTo(0.5);
    // Starts at 0.5 s and lasts 0.5 s, so it ends together with the survivors at 1 s. Were slots
    // applied by position, a reused one could let 30 win over 50.
    doLocalMoveX(*o, 50, 0.5f);
    runTo(2);
    EXPECT_FLOAT_EQ(o->localPosition.x, 50);
    EXPECT_EQ(world->tweens.live(), 0u);
    EXPECT_FALSE(h[0].alive());
}

// A completion callback that unloads the scene frees the targets of tweens later in the same
// frame: those must die untouched (the sanitizers catch a touch).
TEST_F(Tweens, TargetsFreedByAnEarlierCallbackInTheSameFrame) {
    Object* later = world->createObject("Later");
    auto* sr = later->addComponent<SpriteRenderer>();
    int laterDone = 0;
    // This tween was made first, so its callback runs before the other two are handled, although
    // all three end in the same frame.
    doLocalMoveX(*o, 1, 0.1f).onComplete([&] {
        world->loadParsed("Empty", 0, "empty.json", nlohmann::json{{"objects", nlohmann::json::array()}});
    });
    TweenHandle move = doLocalMoveY(*later, 1, 0.1f).onComplete([&] { ++laterDone; });
    doFade(*sr, 0, 0.1f).onComplete([&] { ++laterDone; });
    runTo(0.5);
    EXPECT_EQ(laterDone, 0);
    EXPECT_FALSE(move.alive());
    EXPECT_EQ(world->tweens.live(), 0u);
    // The unloaded scene must leave the tweens in working order, so a new one has to run to its
    // end.
    Object* fresh = world->createObject("Fresh");
    doLocalMoveX(*fresh, 3, 0.1f);
    runTo(1);
    EXPECT_FLOAT_EQ(fresh->localPosition.x, 3);
}
