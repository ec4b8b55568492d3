// Screen shapes: where the reference frame sits on each shape, and what anchors, stretch, fit
// and nesting do to a UI object there.
#include "engine_fixture.h"

#include <cmath>

using namespace pt;
using enginetest::EngineTest;

namespace {

struct ShapeCase {
    int w, h;
    Insets in;
    bool landscape;
    float scale;
};

// Every shape shows the frame (portrait) or the story square and its column (landscape) whole,
// centred inside the safe area, and the full rectangle is the whole target.
TEST(Viewport, FitsTheFrameInsideTheSafeAreaAtEveryShape) {
    const ShapeCase cases[] = {
        {1080, 1920, {}, false, 1},
        {1080, 2340, {}, false, 1},
        {1170, 2532, {141, 0, 102, 0}, false, 1170.f / 1080},
        {1536, 2048, {}, false, 2048.f / 1920},
        {2400, 1080, {}, true, 1},
        {1688, 780, {0, 94, 42, 94}, true, 738.f / 1080},
        {1000, 1000, {}, false, 1000.f / 1920}, // portrait shows the UI larger than landscape would
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Viewport vp = Viewport::fit(c.w, c.h, c.in);
        EXPECT_EQ(vp.landscape, c.landscape);
        EXPECT_NEAR(vp.scale, c.scale, 1e-4);
        ScreenRect full = vp.full(), safe = vp.safe();
        EXPECT_NEAR(vp.toTarget({full.x0, full.y0}).x, 0, 1e-3);
        EXPECT_NEAR(vp.toTarget({full.x1, full.y1}).y, float(c.h), 1e-3);
        EXPECT_NEAR(vp.toTarget({safe.x0, safe.y0}).y, float(c.in.top), 1e-3);
        EXPECT_NEAR(vp.toTarget({safe.x1, safe.y1}).x, float(c.w - c.in.right), 1e-3);
        ScreenRect shown = c.landscape ? ScreenRect{0, kStoryTop, 2 * kScreenW, kStoryBottom}
                                       : ScreenRect{0, 0, kScreenW, kScreenH};
        EXPECT_TRUE(safe.contains(shown, 1.5f));
        // Centred: as much room on either side, to the pixel the frame is rounded to.
        EXPECT_NEAR(shown.x0 - safe.x0, safe.x1 - shown.x1, 2.01f / vp.scale);
        EXPECT_NEAR(shown.y0 - safe.y0, safe.y1 - shown.y1, 2.01f / vp.scale);
    }
}

TEST(Viewport, InsetsLargerThanTheScreenLeaveAPixel) {
    Viewport vp = Viewport::fit(100, 100, {500, 500, 500, 500});
    EXPECT_GT(vp.scale, 0);
    EXPECT_GT(vp.safe().w(), 0);
    EXPECT_GT(vp.safe().h(), 0);
}

class Anchors : public EngineTest {
  protected:
    Object* canvas = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        canvas = world->createObject("Canvas");
        canvas->addComponent<Canvas>();
    }
    Object& ui(const std::string& name, Vec3 pos, Vec2 size, Object* parent = nullptr) {
        Object* o = world->createObject(name, parent ? parent : canvas);
        o->localPosition = pos;
        o->addComponent<Image>()->size = size;
        return *o;
    }
    RectTransform& anchor(Object& o, Vec2 min, Vec2 max, const std::string& area = "safe") {
        auto* rt = o.addComponent<RectTransform>();
        rt->anchorMin = min;
        rt->anchorMax = max;
        rt->area = area;
        return *rt;
    }
    ScreenRect rectOf(const Object& o) {
        return screenRect(uiToScreen(o), {0, 0}, o.getComponent<Image>()->size);
    }
    void shape(int w, int h, Insets in = {}) {
        world->screen = Viewport::fit(w, h, in);
        step(2);
    }
};

// A top bar keeps its distance from the safe top, an item panel from the safe bottom, a dim
// covers the whole screen, and an object that says nothing stays put from the frame's centre.
TEST_F(Anchors, EdgesCentreAndStretchFollowTheShape) {
    Object& top = ui("Top", {0, 830, 0}, {1000, 250});
    anchor(top, {0.5f, 1}, {0.5f, 1});
    Object& bottom = ui("Bottom", {0, -660, 0}, {1080, 600});
    anchor(bottom, {0.5f, 0}, {0.5f, 0});
    Object& dim = ui("Dim", {0, 0, 0}, {1080, 1920});
    anchor(dim, {0, 0}, {1, 1}, "full");
    Object& middle = ui("Middle", {0, 240, 0}, {100, 100});

    shape(1080, 1920);
    ScreenRect topAtRef = rectOf(top), bottomAtRef = rectOf(bottom), middleAtRef = rectOf(middle);
    EXPECT_NEAR(topAtRef.y0, 5, 0.01);

    shape(1170, 2532, {141, 0, 102, 0});
    Viewport vp = world->screen;
    ScreenRect safe = vp.safe(), full = vp.full();
    EXPECT_NEAR(rectOf(top).y0 - safe.y0, topAtRef.y0, 0.01);
    EXPECT_NEAR(safe.y1 - rectOf(bottom).y1, kScreenH - bottomAtRef.y1, 0.01);
    EXPECT_NEAR(rectOf(dim).x0, full.x0, 0.01);
    EXPECT_NEAR(rectOf(dim).y1, full.y1, 0.01);
    EXPECT_NEAR(rectOf(middle).y0, middleAtRef.y0, 0.01);
    // The layout moves the picture, not the numbers a tween or a script sets.
    EXPECT_EQ(top.localPosition, (Vec3{0, 830, 0}));

    // Landscape: the top bar and the items in the column beside the story, one above the other.
    shape(2400, 1080);
    EXPECT_GT(rectOf(top).x0, kScreenW);
    EXPECT_GT(rectOf(bottom).x0, kScreenW - 1);
    EXPECT_LE(rectOf(top).y1, rectOf(bottom).y0);
    EXPECT_TRUE(world->screen.safe().contains(rectOf(bottom)));
    EXPECT_NEAR(rectOf(middle).y0, middleAtRef.y0, 0.01);
}

// Children anchor to a laid-out parent's rectangle (inside the safe area), move with it when
// they say nothing, and a card that would not fit shrinks, children and all.
TEST_F(Anchors, NestedAnchorsAndFit) {
    Object& panel = ui("Panel", {0, 0, 0}, {1080, 1920});
    anchor(panel, {0, 0}, {1, 1}, "full");
    Object& button = ui("Button", {0, -700, 0}, {150, 150}, &panel);
    anchor(button, {0.5f, 0}, {0.5f, 0});
    Object& card = ui("Card", {0, 0, 0}, {860, 1100}, &panel);
    anchor(card, {0.5f, 0.5f}, {0.5f, 0.5f}).fit = true;
    Object& close = ui("Close", {355, 475, 0}, {150, 150}, &card);

    shape(1080, 2340, {0, 0, 60, 0});
    ScreenRect safe = world->screen.safe();
    EXPECT_NEAR(safe.y1 - rectOf(button).y1, 960 - 700 - 75, 0.01);
    EXPECT_NEAR(rectOf(card).h(), 1100, 0.01); // room enough: not shrunk

    shape(2400, 1080);
    safe = world->screen.safe();
    ScreenRect c = rectOf(card);
    EXPECT_NEAR(c.h(), safe.h(), 0.5);
    EXPECT_NEAR((c.x0 + c.x1) / 2, (safe.x0 + safe.x1) / 2, 0.5);
    EXPECT_TRUE(c.contains(rectOf(close), 1));
    EXPECT_NEAR(rectOf(close).w(), 150 * safe.h() / 1100, 0.5);
}

} // namespace
