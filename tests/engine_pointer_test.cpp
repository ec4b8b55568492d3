// Pointer input on the canvas: what counts as a click, what blocks one, and what cannot be hit.
#include "engine_fixture.h"

using namespace pt;
using enginetest::EngineTest;
using enginetest::Probe;

namespace {

// Reference pixels, y down. The button below is 200 x 100 centred at (640, 760).
constexpr Vec2 kCentre{640, 760};
// Lies outside both buttons used here: the main one begins at x = 540, and the one placed at
// (-300, -300) sits in the lower half of the screen.
constexpr Vec2 kOutside{300, 300};

// The image's size sets the area that can be hit. With the default position the object sits on its
// parent's centre, and as the newest child it is drawn over its earlier siblings.
Object* uiObject(World& w, const std::string& name, Object* parent, Vec2 size, Vec3 pos = {}) {
    Object* o = w.createObject(name, parent);
    o->localPosition = pos;
    o->addComponent<Image>()->size = size;
    return o;
}

Object* canvas(World& w, const std::string& name, int sortOrder) {
    Object* c = w.createObject(name);
    c->addComponent<Canvas>()->sortOrder = sortOrder;
    return c;
}

} // namespace

// Builds one canvas with one button whose clicks are counted by a probe on a separate object.
// Tests compare the counter before and after the input.
class Pointer : public EngineTest {
  protected:
    void SetUp() override {
        // The base set-up must run first because the next lines use world. The receiver and the
        // canvas must then exist before makeButton, which reads both.
        EngineTest::SetUp();
        receiver = probe(*world->createObject("Receiver"));
        ui = canvas(*world, "Canvas", 0);
        // Local y points up while screen y points down. From the middle of a 1080 x 1920 screen,
        // (540, 960), this gives x = 540 + 100 = 640 and y = 960 - 200 = 760, which is kCentre.
        button = makeButton("Button", {100, 200, 0});
        step();
    }
    Object* makeButton(const std::string& name, Vec3 pos) {
        Object* b = uiObject(*world, name, ui, {200, 100}, pos);
        auto* btn = b->addComponent<Button>();
        // Every button made here calls the same receiver, so a stray click on either button shows
        // up in the one counter.
        btn->onClick.push_back({&receiver->object(), "EngineProbe.Poke", nullptr});
        return b;
    }
    // Each event gets a frame of its own, so a press and its release are handled in separate
    // frames.
    void send(PointerEvent::Type t, Vec2 p) {
        world->queuePointer({t, p});
        step();
    }
    int tap(Vec2 p) {
        // Returns the difference, not the total, so clicks from earlier taps do not disturb the
        // result.
        int before = receiver->pokes;
        send(PointerEvent::Down, p);
        send(PointerEvent::Up, p);
        return receiver->pokes - before;
    }
    Probe* receiver = nullptr;
    Object* ui = nullptr;
    Object* button = nullptr;
};

TEST_F(Pointer, AClickNeedsPressAndReleaseOverTheSameButton) {
    EXPECT_EQ(screenPointOf(*button).x, kCentre.x);
    EXPECT_EQ(screenPointOf(*button).y, kCentre.y);
    Object* other = makeButton("Other", {-300, -300, 0});
    Vec2 otherCentre = screenPointOf(*other);

    struct Case {
        const char* what;
        std::vector<PointerEvent> events;
        int clicks;
    };
    // The button covers x from 540 to 740 and y from 710 to 810. So (739, 809) is one pixel inside
    // the corner and (741, 760) one pixel past the right edge. Leaving the button while pressed
    // does not cancel the click; only where the press and the release land matters.
    const Case cases[] = {
        {"press and release over it", {{PointerEvent::Down, kCentre}, {PointerEvent::Up, kCentre}}, 1},
        {"release near its edge", {{PointerEvent::Down, kCentre}, {PointerEvent::Up, {739, 809}}}, 1},
        {"release outside", {{PointerEvent::Down, kCentre}, {PointerEvent::Up, kOutside}}, 0},
        {"release just past its edge", {{PointerEvent::Down, kCentre}, {PointerEvent::Up, {741, 760}}}, 0},
        {"press outside", {{PointerEvent::Down, kOutside}, {PointerEvent::Up, kCentre}}, 0},
        {"release on another button", {{PointerEvent::Down, kCentre}, {PointerEvent::Up, otherCentre}}, 0},
        {"wander off and come back",
         {{PointerEvent::Down, kCentre},
          {PointerEvent::Move, kOutside},
          {PointerEvent::Move, kCentre},
          {PointerEvent::Up, kCentre}},
         1},
    };
    // All cases share one world and one button, so a press left over from one case would show up
    // as a wrong count in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int before = receiver->pokes;
        for (const PointerEvent& e : c.events)
            send(e.type, e.pos);
        EXPECT_EQ(receiver->pokes - before, c.clicks);
    }
    // Proves the second button does react, so the zero for releasing on it comes from the press
    // having been elsewhere.
    EXPECT_EQ(tap(otherCentre), 1);
}

// clicks is what a single tap at kCentre must yield after arrange has run. arrange is a plain
// function pointer, so its lambdas cannot capture and get all they need as arguments.
struct BlockCase {
    const char* name;
    void (*arrange)(World& w, Object* canvas, Object* button);
    int clicks;
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class PointerBlock : public Pointer, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PointerBlock, AnImageDrawnOverTheButtonTakesTheClick) {
    // Runs after the fixture's first frame, so each change is made to a canvas that is already
    // live.
    GetParam().arrange(*world, ui, button);
    EXPECT_EQ(tap(kCentre), GetParam().clicks);
}

// The name of each case becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Blockers, PointerBlock,
    ::testing::Values(
        BlockCase{"FullScreenImageOnTop",
                  [](World& w, Object* c, Object*) {
                      uiObject(w, "Dim", c, {1080, 1920});
                  },
                  0},
        BlockCase{"ImageBelow",
                  [](World& w, Object* c, Object*) {
                      // Sibling index 0 puts the image behind the button, although it was created
                      // later.
                      uiObject(w, "Back", c, {1080, 1920})->setSiblingIndex(0);
                  },
                  1},
        BlockCase{"NotARaycastTarget",
                  [](World& w, Object* c, Object*) {
                      // Still drawn over the button, but the hit test passes through it.
                      uiObject(w, "Dim", c, {1080, 1920})->getComponent<Image>()->raycastTarget = false;
                  },
                  1},
        BlockCase{"DisabledImage",
                  [](World& w, Object* c, Object*) {
                      uiObject(w, "Dim", c, {1080, 1920})->getComponent<Image>()->setEnabled(false);
                  },
                  1},
        BlockCase{"InactiveImage",
                  [](World& w, Object* c, Object*) {
                      uiObject(w, "Dim", c, {1080, 1920})->setActive(false);
                  },
                  1},
        BlockCase{"ImageOnAHigherCanvas",
                  [](World& w, Object*, Object*) {
                      uiObject(w, "Dim", canvas(w, "Top", 5), {1080, 1920});
                  },
                  0},
        BlockCase{"ImageOnALowerCanvas",
                  [](World& w, Object*, Object*) {
                      // The sort order decides before age does: this canvas is newer than the
                      // button's, yet -5 puts it below 0.
                      uiObject(w, "Dim", canvas(w, "Low", -5), {1080, 1920});
                  },
                  1},
        BlockCase{"ScaledToZero",
                  [](World&, Object*, Object* b) {
                      b->localScale = {0, 0, 1};
                      b->getComponent<Image>()->size = {4000, 4000}; // would cover the screen at any scale
                  },
                  0},
        BlockCase{"ParentFlattened",
                  [](World&, Object* c, Object* b) {
                      Object* holder = c->world().createObject("Holder", c);
                      // One flat axis is enough, and it may come from a parent: the button's own
                      // scale is untouched, but its height on screen becomes zero.
                      holder->localScale = {1, 0, 1};
                      b->setParent(holder, false);
                      b->getComponent<Image>()->size = {4000, 4000};
                  },
                  0},
        BlockCase{"FlatInZOnly",
                  [](World&, Object*, Object* b) {
                      // Depth does not count towards the area on screen, so the button can still
                      // be hit.
                      b->localScale = {1, 1, 0};
                  },
                  1},
        BlockCase{"Inactive", [](World&, Object*, Object* b) { b->setActive(false); }, 0},
        BlockCase{"NotInteractable",
                  [](World&, Object*, Object* b) { b->getComponent<Button>()->interactable = false; }, 0},
        BlockCase{"CanvasDisabled",
                  [](World&, Object* c, Object*) { c->getComponent<Canvas>()->setEnabled(false); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pointer, ALabelOnTheButtonStillClicksIt) {
    // The label covers kCentre and has no Button of its own. Unlike the full-screen image, which
    // is a sibling and blocks the click, it is a child, so the click finds a button among its
    // ancestors.
    uiObject(*world, "Label", button, {150, 60});
    EXPECT_EQ(tap(kCentre), 1) << "the click goes up to the button the label belongs to";
}
