// StoryFrame: the camera's ease onto the story once the item panel has gone.
#include "StoryFrame.h"

#include "engine/Registry.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "platform/AdMediation.h"

#include <algorithm>

namespace pt {

// The title bar's height below the top of the safe area, reference pixels.
static constexpr float kTopBar = 400;

// Where the story may be seen, in reference pixels: the screen below the title bar, or in
// landscape the story band at the left, beside the column of the UI; clear of a banner either
// way (in landscape it lies across the band too).
static ScreenRect storyArea(const World& w) {
    const Viewport& vp = w.screen;
    ScreenRect full = vp.full(), safe = vp.safe();
    ScreenRect a = vp.landscape ? ScreenRect{full.x0, full.y0, std::min(full.x1, kScreenW), full.y1}
                                : ScreenRect{full.x0, safe.y0 + kTopBar, full.x1, full.y1};
    int edge = AdMediation::Instance().bannerEdge();
    if (edge == 0)
        a.y0 = vp.landscape ? std::max(a.y0, safe.y0 + AdMediation::kBannerHeight)
                            : a.y0 + AdMediation::kBannerHeight;
    if (edge == 1) a.y1 = std::min(a.y1, safe.y1 - AdMediation::kBannerHeight);
    return a;
}

void StoryFrame::begin(Camera& cam) {
    started_ = true;
    Object& o = cam.object();
    from_ = o.localPosition;
    sizeFrom_ = cam.orthographicSize;
    ScreenRect a = storyArea(world());
    float ppu = std::min(a.w() / std::max(size.x, 1e-3f), a.h() / std::max(size.y, 1e-3f));
    sizeTo_ = kScreenH / 2 / ppu;
    // The frame's centre lands on the area's centre: screen = half + (world - camera) * ppu.
    float ax = (a.x0 + a.x1) / 2, ay = (a.y0 + a.y1) / 2;
    to_ = {center.x - (ax - kScreenW / 2) / ppu, center.y + (ay - kScreenH / 2) / ppu, from_.z};
    if (follow) followDx_ = to_.x - follow->position().x;
}

void StoryFrame::update() {
    Camera* cam = Camera::main();
    if (!cam) return;
    if (!started_) {
        if (!panel || panel->activeInHierarchy()) return;
        begin(*cam);
    }
    Object& o = cam->object();
    if (t_ < 1) {
        t_ = std::min(1.f, t_ + world().deltaTime / std::max(seconds, 1e-3f));
        float k = t_ * t_ * (3 - 2 * t_); // ease in and out
        cam->orthographicSize = sizeFrom_ + (sizeTo_ - sizeFrom_) * k;
        if (!keepX) o.localPosition.x = from_.x + (to_.x - from_.x) * k;
        o.localPosition.y = from_.y + (to_.y - from_.y) * k;
        return;
    }
    if (follow && !keepX) o.localPosition.x = std::max(to_.x, follow->position().x + followDx_);
}

void StoryFrame::describe(TypeBuilder<StoryFrame>& b) {
    b.field("panel", &StoryFrame::panel)
        .field("center", &StoryFrame::center)
        .field("size", &StoryFrame::size)
        .field("follow", &StoryFrame::follow)
        .field("keepX", &StoryFrame::keepX)
        .field("seconds", &StoryFrame::seconds);
}

} // namespace pt
