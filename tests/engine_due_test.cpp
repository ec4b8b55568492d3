// When the world next needs a frame (what a window sleeps until), and the idle time it skips.
#include "engine_fixture.h"

#include "engine/Sequence.h"
#include "engine/Tween.h"

using namespace pt;
using enginetest::EngineTest;

namespace {

class Due : public EngineTest {
  protected:
    // Steps until the starts and the tree's changes have settled.
    void settle() { step(2); }
};

Sequence waitThenPoke(enginetest::Probe& p, float s) {
    co_await wait(s);
    p.Poke();
}

TEST_F(Due, NothingDueIsNeverAndEachSourceNamesItsMoment) {
    Object* o = world->createObject("O");
    auto* p = probe(*o);
    settle();
    EXPECT_EQ(world->nextDue(), kNever);

    double now = world->time;
    world->schedule(*p, 3, [] {});
    EXPECT_NEAR(world->nextDue(), now + 3, 1e-9);
    startSequence(*p, waitThenPoke(*p, 1.5f));
    EXPECT_NEAR(world->nextDue(), now + 1.5, 1e-9);
    doLocalMoveX(*o, 5, 1).setDelay(0.5f);
    EXPECT_NEAR(world->nextDue(), now + 0.5, 1e-9);
    doLocalMoveX(*o, 5, 1); // running from now on
    EXPECT_EQ(world->nextDue(), world->time);
}

TEST_F(Due, InputAndTreeChangesWantTheNextFrame) {
    auto* p = probe(*world->createObject("O"));
    settle();
    ASSERT_EQ(world->nextDue(), kNever);
    world->queuePointer({PointerEvent::Move, {10, 10}});
    EXPECT_EQ(world->nextDue(), world->time);
    step();
    EXPECT_EQ(world->nextDue(), kNever);
    world->schedule(*p, 0, [&] { world->createObject("New"); });
    step();
    EXPECT_EQ(world->nextDue(), world->time) << "the frame that changed the tree gets one more";
    step();
    EXPECT_EQ(world->nextDue(), kNever);
}

// Skipping idle time reaches what was due then, and what counts time in its update counts it.
TEST_F(Due, SkippedTimeReachesTheDueCallAndCountsInDeltaTime) {
    Object* o = world->createObject("O");
    auto* p = probe(*o);
    settle();
    bool fired = false;
    world->schedule(*p, 10, [&] { fired = true; });
    double due = world->nextDue();
    long frames = long(std::ceil((due - world->time) * 60 - 1e-6));
    world->skipIdle(double(frames - 1) / 60);
    EXPECT_FALSE(fired);
    step();
    EXPECT_TRUE(fired);
    EXPECT_NEAR(world->deltaTime, double(frames) / 60, 1e-4);
    EXPECT_NEAR(world->fixedTime, world->time, World::fixedDeltaTime + 1e-6);
}

// A moving animation asks for frames at its own rate, a stepped one for its next key, particles
// at theirs until the last has faded.
TEST_F(Due, AnimatorsAndParticlesSayWhenThePictureNextChanges) {
    Object* girl = world->createObject("Girl");
    for (const char* part : {"Face", "Body", "Outfit", "Head", "Hair"})
        world->createObject(part, girl)->addComponent<SpriteRenderer>();
    auto* anim = girl->addComponent<Animator>();
    anim->controller = "girl_fire";
    anim->awake();
    anim->play("scared"); // positions move between keys all the time
    settle();
    EXPECT_NEAR(world->nextDue(), world->time + 1 / Animator::kAnimationRate, 1e-6);
    anim->speed = 0;
    EXPECT_EQ(world->nextDue(), kNever);

    auto* fx = world->createObject("Fx")->addComponent<ParticleSystem>();
    fx->lifetime = 1;
    fx->play();
    settle();
    EXPECT_NEAR(world->nextDue(), world->time + 1 / ParticleSystem::kParticleRate, 1e-6);
    fx->stop();
    step(30);
    EXPECT_LT(world->nextDue(), kNever) << "stopped particles still fade";
    step(40);
    EXPECT_EQ(world->nextDue(), kNever);
}

} // namespace
