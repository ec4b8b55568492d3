// Lifecycle: awake / enable / start / update / disable / destroy in the documented order, deferred
// destruction and the weak handle that notices it.
#include "engine_fixture.h"

using namespace pt;
using enginetest::EngineTest;
using enginetest::Probe;

using Lifecycle = EngineTest;

// useTestAssets comes before loadNow, which loads the scene by name at once. Since loadNow runs no
// frame, any start logged before step would mean that loading itself starts components.
TEST_F(Lifecycle, ALoadedSceneIsAwakeBeforeAnyStart) {
    useTestAssets();
    world->loadNow("EngLifecycle");
    EXPECT_EQ(countOf("A:start"), 0) << "nothing starts before the first frame";
    step();

    // The counts of exactly one come before the order checks because indexOf gives -1 for an entry
    // that was not logged, and -1 would pass as "earlier".
    for (const char* o : {"A", "A1", "B.on"}) {
        SCOPED_TRACE(o);
        std::string n = o;
        EXPECT_EQ(countOf(n + ":awake"), 1);
        EXPECT_EQ(countOf(n + ":enable"), 1);
        EXPECT_EQ(countOf(n + ":start"), 1);
        EXPECT_LT(indexOf(n + ":awake"), indexOf(n + ":enable"));
        EXPECT_LT(indexOf(n + ":start"), indexOf(n + ":update"));
    }
    long firstStart = indexOf("A:start");
    for (const char* a : {"A:awake", "A1:awake", "B.on:awake", "B.off:awake"})
        EXPECT_LT(indexOf(a), firstStart) << a;
    EXPECT_EQ(countOf("B.off:enable"), 0) << "a disabled component is awake but not enabled";
    EXPECT_EQ(countOf("B.off:start"), 0);
    EXPECT_EQ(indexOf("Sleeper:awake"), -1) << "an inactive object is not awake yet";

    // findPath reaches the object although it is inactive. No step follows, so awake and enable
    // must have run inside setActive itself.
    world->findPath("/A/Sleeper")->setActive(true);
    EXPECT_GE(indexOf("Sleeper:awake"), 0);
    EXPECT_GE(indexOf("Sleeper:enable"), 0);
}

// An object runs only while it and all its ancestors are active. The exact call lists check the
// order as well as the set: a parent is notified before its child, both when the branch goes off
// and when it comes back.
TEST_F(Lifecycle, AncestorActivationEnablesAndDisablesTheBranch) {
    Object* a = world->createObject("A");
    Object* b = world->createObject("B", a);
    Object* c = world->createObject("C", b);
    Object* off = world->createObject("Off", b);
    probe(*b);
    probe(*c);
    // Switched off before its probe is added, so that probe has not been awake when the toggles
    // begin. Switching the grandparent on must not wake it, because its own flag stays off.
    off->setActive(false);
    probe(*off);
    step();
    // Drops the awake, enable, start and update entries of the first frame, so the comparisons
    // below see only what the toggles cause.
    calls.clear();

    a->setActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"B:disable", "C:disable"}));
    calls.clear();
    a->setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"B:enable", "C:enable"}));
    calls.clear();

    // C goes off by its own flag first. Toggling A then changes nothing for C, so C:disable
    // appears once, from this line, and no C:enable follows.
    c->setActive(false);
    a->setActive(false);
    a->setActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"C:disable", "B:disable", "B:enable"}));
    calls.clear();

    // Moving under an inactive parent is an activation change too.
    Object* dark = world->createObject("Dark");
    dark->setActive(false);
    // C is still off by its own flag from the step above, so B is the only one whose state changes
    // in the move.
    b->setParent(dark);
    EXPECT_EQ(calls, (std::vector<std::string>{"B:disable"}));
    step(3);
    EXPECT_EQ(countOf("B:start"), 0) << "start ran once already, before these toggles";
    EXPECT_EQ(indexOf("Off:awake"), -1);
}

// Start is held back while the object is inactive, then runs once. Toggling the component or the
// object later sends it through disable and enable again but not through start.
TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstUpdateEvenAfterToggles) {
    Object* o = world->createObject("O");
    Probe* p = probe(*o);
    o->setActive(false);
    step(2);
    EXPECT_EQ(indexOf("O:start"), -1) << "no start while inactive";
    o->setActive(true);
    step();
    p->setEnabled(false);
    p->setEnabled(true);
    o->setActive(false);
    o->setActive(true);
    step(3);
    EXPECT_EQ(countOf("O:start"), 1);
    EXPECT_LT(indexOf("O:start"), indexOf("O:update"));
    // The two inactive frames give no update, the single step gives 1 and step(3) gives 3, so 0 +
    // 1 + 3 = 4. The toggles between frames neither add an update nor lose one.
    EXPECT_EQ(p->updates, 4);
}

TEST_F(Lifecycle, AComponentAddedAtRunTimeIsAwakeAndEnabledAtOnce) {
    Object* o = world->createObject("O");
    step();
    // Awake and enable run inside the call that adds the component, while start waits for the next
    // frame and comes just ahead of that frame's update.
    probe(*o);
    EXPECT_EQ(calls, (std::vector<std::string>{"O:awake", "O:enable"}));
    step();
    EXPECT_EQ(calls, (std::vector<std::string>{"O:awake", "O:enable", "O:start", "O:update"}));

    Object* dark = world->createObject("Dark");
    dark->setActive(false);
    probe(*dark);
    EXPECT_EQ(indexOf("Dark:awake"), -1) << "on an inactive object it waits for activation";
    dark->setActive(true);
    EXPECT_GE(indexOf("Dark:enable"), 0);
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrame) {
    Object* o = world->createObject("O");
    Object* child = world->createObject("Kid", o);
    Probe* p = probe(*o);
    probe(*child);
    step();
    // The handles are taken while everything is alive. After the step below, the checks on these
    // objects go through the handles rather than the raw pointers, since a handle can tell that
    // its target has gone.
    Ref<Object> ro(o), rc(child);
    Ref<Probe> rp(p);

    world->destroy(o);
    EXPECT_TRUE(ro) << "still there until the frame ends";
    EXPECT_EQ(world->findPath("/O/Kid"), child);
    EXPECT_EQ(countOf("O:destroy"), 0);
    // The end of this frame carries out the destroy. Only the parent was named, yet its child and
    // its component go with it.
    step();
    for (bool gone : {ro.destroyed(), rc.destroyed(), rp.destroyed()})
        EXPECT_TRUE(gone);
    EXPECT_FALSE(ro);
    EXPECT_EQ(ro.get(), nullptr);
    EXPECT_THROW((void)ro->name, MissingReference);
    EXPECT_THROW((void)rp->value, MissingReference);
    EXPECT_LT(indexOf("O:disable"), indexOf("O:destroy"));
    EXPECT_GE(indexOf("Kid:destroy"), 0);
    EXPECT_EQ(world->findPath("/O"), nullptr);

    // A handle that was never set and one whose target was destroyed both throw on access;
    // destroyed() is what tells them apart.
    Ref<Object> never;
    EXPECT_FALSE(never.destroyed()) << "an empty handle was never set";
    EXPECT_THROW((void)never->name, MissingReference);
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
    Object* o = world->createObject("O");
    // The label becomes part of the log prefix, as in "O.keep:destroy", which keeps two probes on
    // one object apart.
    Probe* keep = probe(*o, "keep");
    Probe* drop = probe(*o, "drop");
    step();
    Ref<Probe> rd(drop);
    world->destroy(drop);
    EXPECT_EQ(o->getComponent<Probe>(), keep);
    step();
    EXPECT_TRUE(rd.destroyed());
    // Checked only after the step, because removal of a component waits for the end of the frame
    // just as it does for an object.
    EXPECT_EQ(o->components().size(), 1u);
    EXPECT_LT(indexOf("O.drop:disable"), indexOf("O.drop:destroy"));
    EXPECT_EQ(countOf("O.keep:destroy"), 0);
}

TEST_F(Lifecycle, SceneLoadReplacesTheOldSceneAndKeepsPersistentObjects) {
    useTestAssets();
    world->loadNow("EngLifecycle");
    step();
    Ref<Object> a = world->findPath("/A");
    // Unlike loadNow, requestLoad only records the wish: the old scene stays active until the next
    // step ends.
    world->requestLoad("EngOther");
    EXPECT_TRUE(world->loadPending());
    EXPECT_EQ(world->activeSceneName(), "EngLifecycle") << "the load waits for the end of the frame";
    step();
    EXPECT_EQ(world->activeSceneName(), "EngOther");
    EXPECT_TRUE(a.destroyed());
    EXPECT_EQ(countOf("A:destroy"), 1);

    // A persistent object made just before a load (as a script's `scene` line does it) still
    // gets its start.
    Object* keeper = world->createObject("Keeper");
    probe(*keeper);
    world->dontDestroyOnLoad(*keeper);
    // No frame runs between creating the keeper and this load, so its start is still owed when the
    // scene changes. The single step below must deliver both the start and the first update.
    world->loadNow("EngLifecycle");
    EXPECT_EQ(keeper->scene(), &world->persistentScene());
    EXPECT_EQ(world->findPath("/Keeper"), keeper);
    step();
    EXPECT_EQ(countOf("Keeper:start"), 1);
    EXPECT_EQ(countOf("Keeper:update"), 1);
    EXPECT_EQ(countOf("C:destroy"), 1);
}
