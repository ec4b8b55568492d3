// Panel shuffling, the two small button effects and the story's framing.
#include "game_fixture.h"

#include "game/core/SafeArea.h"
#include "game/effects/ButtonEffect.h"
#include "game/effects/OrderShuffling.h"
#include "game/effects/RotationEffect.h"
#include "game/effects/StoryFrame.h"
#include "platform/AdMediation.h"

#include <algorithm>
#include <set>

using namespace pt;

// Checks child shuffling, a timed sprite change, a button that hides its object, and the framing
// of a level, all in a world stepped by hand. The helpers build a panel of numbered children, run
// one shuffle from a given seed and read the order back. Shuffling and framing are judged after
// the world has been stepped, and the sprite change is measured against world->time. The framing
// cases run in one world and share the single AdMediation instance, so each must undo its banner
// and objects before the next.
class Effects : public GameFixture {
  protected:
    // Names follow creation order, so after a shuffle Child2 still tells that the object began at
    // index 2.
    Object* panel(int children) {
        Object* p = world->createObject("Panel");
        for (int i = 0; i < children; ++i)
            world->createObject("Child" + std::to_string(i), p);
        return p;
    }
    std::vector<std::string> order(Object* p) {
        std::vector<std::string> names;
        for (size_t i = 0; i < p->childCount(); ++i)
            names.push_back(p->child(i)->name);
        return names;
    }
    std::vector<std::string> shuffled(uint64_t seed, int children) {
        // Seeded just before the panel is built and shuffled, so a result depends on the seed and
        // the number of children and not on draws made by earlier calls.
        world->rng.seed(seed);
        Object* p = panel(children);
        p->addComponent<OrderShuffling>();
        step();
        return order(p);
    }
};

TEST_F(Effects, ShuffleOfNoneOrOneChildChangesNothing) {
    EXPECT_TRUE(shuffled(1, 0).empty());
    EXPECT_EQ(shuffled(1, 1), std::vector<std::string>{"Child0"});
}

TEST_F(Effects, ShuffleKeepsTheSetAndUsesEveryIndexOnce) {
    Object* p = panel(6);
    Object* grandchild = world->createObject("Grandchild", p->child(2));
    p->addComponent<OrderShuffling>();
    step();
    std::set<std::string> names;
    // Sets drop duplicates, so six names together with the indexes 0 to 5 prove that no child was
    // lost and no position was used twice.
    std::set<int> indexes;
    for (size_t i = 0; i < p->childCount(); ++i) {
        names.insert(p->child(i)->name);
        indexes.insert(p->child(i)->siblingIndex());
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(indexes, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(grandchild->parent()->name, "Child2") << "grandchildren stay with their parent";
}

TEST_F(Effects, ShuffleIsReproducibleWithASeedAndVariesAcrossSeeds) {
    auto a = shuffled(42, 6), b = shuffled(42, 6);
    EXPECT_EQ(a, b);
    std::set<std::vector<std::string>> seen;
    // Two given seeds may happen to produce the same order, so the test asks only that the eight
    // results are not all equal.
    for (uint64_t s = 1; s <= 8; ++s)
        seen.insert(shuffled(s, 6));
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(Effects, FlashReturnsTenthOfASecondAfterTheFirstTap) {
    Object* o = world->createObject("Btn");
    auto* img = o->addComponent<Image>();
    img->sprite = "rest";
    auto* fx = o->addComponent<ButtonEffect>();
    fx->AfterTap = "flash";
    fx->BeforeTap = "rest";
    fx->TapImage = img;
    fx->ChangeButtonEffect();
    step(3); // 0.05 s
    fx->ChangeButtonEffect();
    // Works back to the moment of the first tap, three frames ago; the second tap must not move
    // the deadline.
    double first = world->time - 0.05;
    // Checks the frames at 0.05, 0.067 and 0.083 s after the first tap and stops at 0.1 s. That
    // frame is left unchecked, since rounding could put it on either side of the deadline; the
    // margin of 1e-9 keeps rounding from dropping the 0.083 s frame.
    while (world->time < first + 0.1 - 1.0 / 60 + 1e-9) {
        EXPECT_EQ(img->sprite, "flash") << "at " << world->time - first;
        step();
    }
    step();
    EXPECT_EQ(img->sprite, "rest");
    // Four more frames reach about 0.183 s, past the 0.15 s at which the second tap's own return
    // is due.
    step(4);
    EXPECT_EQ(img->sprite, "rest") << "the second call sets it to rest again";
}

TEST_F(Effects, RotationEffectHidesItsObjectOnClickOnce) {
    Object* o = world->createObject("Tutorial");
    auto* btn = o->addComponent<Button>();
    o->addComponent<RotationEffect>();
    // No frame is stepped before the click, so the listener must be in place as soon as
    // addComponent returns.
    btn->click();
    EXPECT_FALSE(o->activeSelf());
    o->setActive(true);
    EXPECT_EQ(btn->listeners.size(), 1u) << "reactivating adds no second listener";
    btn->click();
    EXPECT_FALSE(o->activeSelf());
}

// Once the item panel has gone, the story's frame is shown whole and as large as it fits: under
// the title bar in portrait, in the story band beside the UI column in landscape, and clear of
// the advert banner at either edge, in landscape too.
TEST_F(Effects, StoryFrameShowsTheFrameWholeClearOfTheTitleBarAndTheBanner) {
    struct Case {
        int w, h;
        int banner; // 0 top, 1 bottom, -1 none
    };
    for (Case c : {Case{1080, 1920, -1}, Case{1080, 2340, 1}, Case{1080, 2340, 0}, Case{2400, 1080, -1},
                   Case{2400, 1080, 1}, Case{2400, 1080, 0}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " banner " + std::to_string(c.banner));
        world->screen = Viewport::fit(c.w, c.h);
        Object* cam = world->createObject("Cam");
        cam->tag = "MainCamera";
        cam->localPosition = {0, 0, -10};
        cam->addComponent<Camera>();
        Object* panel = world->createObject("Panel");
        Object* level = world->createObject("Level");
        auto* frame = level->addComponent<StoryFrame>();
        frame->panel = panel;
        // Away from the origin on both axes, so a camera that simply stayed at its starting
        // position would not pass.
        frame->center = {1, 0.5f};
        frame->size = {5.6f, 4.8f};
        if (c.banner >= 0) AdMediation::Instance().showBanner(c.banner, 0);
        step();
        panel->setActive(false);
        // One second of frames gives the view time to settle after the panel has gone.
        step(60);
        ScreenRect r = screenRect(*level, frame->center, frame->size);
        ScreenRect full = world->screen.full(), safe = world->screen.safe();
        // In landscape the story may use the full height but must stop at kScreenW, where the UI
        // column begins. In portrait it has the full width and starts 400 units below the safe
        // top.
        ScreenRect area = world->screen.landscape ? ScreenRect{full.x0, full.y0, kScreenW, full.y1}
                                                  : ScreenRect{full.x0, safe.y0 + 400, full.x1, full.y1};
        EXPECT_TRUE(area.contains(r, 1)) << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1;
        // The room left beside the banner: the frame spans it from side to side along one axis.
        ScreenRect room = area;
        if (c.banner >= 0) {
            ScreenRect strip = bannerStrip(c.banner);
            EXPECT_FALSE(strip.overlaps(r, 1)) << r.y0 << " - " << r.y1;
            // y grows downwards, so a top banner lowers the upper edge and a bottom one raises the
            // lower edge. max and min keep the area's own edge where that is already the tighter
            // one, as when the title bar reaches below the banner.
            if (c.banner == 0) room.y0 = std::max(room.y0, strip.y1);
            if (c.banner == 1) room.y1 = std::min(room.y1, strip.y0);
        }
        auto near = [](float a, float b) { return std::fabs(a - b) < 1; };
        // The frame keeps its ratio of 5.6 to 4.8, so it usually fills the room along one axis
        // only. Touching both edges of either axis shows that it could not be any larger.
        EXPECT_TRUE((near(r.x0, room.x0) && near(r.x1, room.x1)) ||
                    (near(r.y0, room.y0) && near(r.y1, room.y1)))
            << "the frame is not as large as it fits: " << r.x0 << "," << r.y0 << " - " << r.x1 << ","
            << r.y1;
        // The banner state lives in the shared instance and would otherwise carry over into the
        // next case, including one that expects no banner.
        AdMediation::Instance().reset();
        world->destroy(cam);
        world->destroy(panel);
        world->destroy(level);
        step();
    }
}
