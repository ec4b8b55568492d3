// Timed sequences and scheduled calls: when they resume, when they fire, and how they end.
#include "engine_fixture.h"

#include <cmath>

using namespace pt;
using enginetest::EngineTest;

namespace {

struct Marks {
    long begun = -1, resumed = -1;
    bool frameFreed = false;
};

// Sets a flag when the sequence's frame (and so this local) is destroyed.
struct FreedFlag {
    bool* flag;
    ~FreedFlag() { *flag = true; }
};

Sequence waitOnce(Marks* m, float seconds) {
    FreedFlag guard{&m->frameFreed};
    m->begun = World::current().frame;
    co_await wait(seconds);
    m->resumed = World::current().frame;
}

Sequence waitTwice(std::vector<long>* frames, float a, float b) {
    co_await wait(a);
    frames->push_back(World::current().frame);
    co_await wait(b);
    frames->push_back(World::current().frame);
}

Sequence touchAfter(Ref<Object> target, float seconds, bool* reachedEnd) {
    co_await wait(seconds);
    (void)target->name; // throws MissingReference once the target is gone
    *reachedEnd = true;
}

Sequence throwAtOnce(Ref<Object> target) {
    (void)target->name;
    co_return;
}

// A scene error (a template that is not there), at once or after a wait.
Sequence sceneErrorAfter(float seconds) {
    if (seconds > 0) co_await wait(seconds);
    throw SceneError("templates/NoSuchTrack.json: cannot open");
}

// Starts a sequence from its own update, in the middle of a frame.
class Starter : public Component {
  public:
    Starter() { needs_ = kNeedsUpdate; }
    Marks* marks = nullptr;
    float seconds = 0;
    void update() override {
        if (marks && marks->begun < 0) startSequence(*this, waitOnce(marks, seconds));
    }
    static void describe(TypeBuilder<Starter>&) {}
};

} // namespace

class Sequences : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Registry::get().add<Starter>("EngineSequenceStarter");
        owner = probe(*world->createObject("Owner"));
    }
    Component* owner = nullptr;
};

struct WaitCase {
    float seconds;
    int framesBefore; // frames run before the sequence starts
    bool fromUpdate;  // started inside a frame rather than between frames
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << "wait " << c.seconds << " after " << c.framesBefore << " frames"
        << (c.fromUpdate ? ", from an update" : "");
}

class SequenceWait : public Sequences, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWait, ResumesOnTheFirstFrameTheTimeHasPassed) {
    const WaitCase& c = GetParam();
    step(c.framesBefore);
    Marks m;
    if (c.fromUpdate) {
        auto* s = world->createObject("Starter")->addComponent<Starter>();
        s->seconds = c.seconds;
        s->marks = &m;
        step();
    } else {
        startSequence(*owner, waitOnce(&m, c.seconds));
    }
    EXPECT_EQ(m.begun, world->frame) << "the body runs at once up to its first wait";
    long expected = std::max(1L, std::lround(c.seconds * 60));
    for (int i = 0; i < expected + 3 && m.resumed < 0; ++i)
        step();
    ASSERT_GE(m.resumed, 0) << "never resumed";
    EXPECT_NEAR(double(m.resumed - m.begun), double(expected), 1.0);
    EXPECT_TRUE(m.frameFreed) << "a finished sequence frees its frame";
    EXPECT_EQ(world->liveSequences(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Waits, SequenceWait,
                         ::testing::Values(WaitCase{1.2f, 0, false}, WaitCase{0.5f, 7, false},
                                           WaitCase{0.25f, 0, true}, WaitCase{0.01f, 3, false},
                                           WaitCase{0, 0, false}, WaitCase{2.0f, 11, true}));

TEST_F(Sequences, SuccessiveWaitsAddUp) {
    std::vector<long> frames;
    startSequence(*owner, waitTwice(&frames, 0.1f, 0.2f));
    step(30);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(double(frames[0]), 6, 1);
    EXPECT_NEAR(double(frames[1]), 18, 1);
}

TEST_F(Sequences, EndWithTheirOwnersObject) {
    Marks m;
    Object* other = world->createObject("Other");
    auto* otherOwner = probe(*other);
    startSequence(*otherOwner, waitOnce(&m, 0.5f)); // started on another behaviour
    Marks kept;
    startSequence(*owner, waitOnce(&kept, 0.5f));
    step(6);
    world->destroy(other);
    step(60);
    EXPECT_EQ(m.resumed, -1);
    EXPECT_TRUE(m.frameFreed);
    EXPECT_GE(kept.resumed, 0) << "other sequences carry on";
    EXPECT_EQ(world->liveSequences(), 0u);
}

TEST_F(Sequences, AMissingReferenceStopsOnlyThatSequence) {
    Object* target = world->createObject("Target");
    bool reached = false, otherReached = false;
    Object* survivor = world->createObject("Survivor");
    startSequence(*owner, touchAfter(target, 0.2f, &reached));
    startSequence(*owner, touchAfter(survivor, 0.3f, &otherReached));
    startSequence(*owner, throwAtOnce(Ref<Object>())); // before its first wait
    step();
    world->destroy(target);
    step(30);
    EXPECT_FALSE(reached);
    EXPECT_TRUE(otherReached);
    auto errs = errors();
    ASSERT_EQ(errs.size(), 2u);
    for (auto& e : errs)
        EXPECT_NE(e.find("MissingReference"), std::string::npos) << e;
    EXPECT_EQ(world->liveSequences(), 0u);
}

// A scene error is fatal wherever it is thrown: out of the frame that resumed the sequence,
// or out of startSequence when it is thrown before the first wait.
TEST_F(Sequences, ASceneErrorEndsTheRunLikeOneFromAnUpdate) {
    startSequence(*owner, sceneErrorAfter(0.1f));
    step(3);
    EXPECT_THROW(step(10), SceneError);
    EXPECT_TRUE(errors().empty()) << "not merely logged";
    EXPECT_THROW(startSequence(*owner, sceneErrorAfter(0)), SceneError);
}

TEST_F(Sequences, ScheduledCallsFireOnceAndDieWithTheirOwner) {
    std::vector<long> fired;
    world->schedule(*owner, 0.5f, [&] { fired.push_back(world->frame); });
    Object* doomed = world->createObject("Doomed");
    auto* doomedOwner = probe(*doomed);
    int doomedFired = 0;
    world->schedule(*doomedOwner, 0.5f, [&] { ++doomedFired; });
    step(10);
    world->destroy(doomed);
    step(60);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(double(fired[0]), 30, 1);
    EXPECT_EQ(doomedFired, 0);
}

TEST_F(Sequences, AFailingScheduledCallIsLogged) {
    int after = 0;
    world->schedule(*owner, 0.1f, [] { (void)Ref<Object>()->name; });
    world->schedule(*owner, 0.1f, [&] { ++after; });
    step(10);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("MissingReference"), std::string::npos);
}
