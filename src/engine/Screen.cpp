// Screen: the frame's place on a target, the target's rectangles, and anchored points.
#include "Screen.h"

#include <algorithm>
#include <cmath>

namespace pt {

PixelRect PixelRect::intersect(const PixelRect& o) const {
    int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::unite(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The arrangement that shows the UI larger wins: portrait fits the frame in the safe area,
// landscape fits the story square and the column beside it (two frame widths by one).
Viewport Viewport::fit(int w, int h, Insets in) {
    Viewport v;
    v.targetW = std::max(1, w);
    v.targetH = std::max(1, h);
    in.left = std::clamp(in.left, 0, v.targetW - 1);
    in.right = std::clamp(in.right, 0, v.targetW - 1 - in.left);
    in.top = std::clamp(in.top, 0, v.targetH - 1);
    in.bottom = std::clamp(in.bottom, 0, v.targetH - 1 - in.top);
    v.insets = in;
    float sw = float(v.targetW - in.left - in.right), sh = float(v.targetH - in.top - in.bottom);
    float portrait = std::min(sw / kScreenW, sh / kScreenH);
    float landscape = std::min(sw / (2 * kScreenW), sh / kScreenW);
    v.landscape = landscape > portrait;
    if (!v.landscape) {
        v.scale = std::max(1e-4f, portrait);
        v.x = float(in.left) + std::floor((sw - kScreenW * v.scale) / 2);
        v.y = float(in.top) + std::floor((sh - kScreenH * v.scale) / 2);
    } else {
        v.scale = std::max(1e-4f, landscape);
        v.x = float(in.left) + std::floor((sw - 2 * kScreenW * v.scale) / 2);
        v.y = float(in.top) + std::floor((sh - kScreenW * v.scale) / 2) - kStoryTop * v.scale;
    }
    return v;
}

PixelRect Viewport::rect() const {
    return {int(x), int(y), int(std::lround(kScreenW * scale)), int(std::lround(kScreenH * scale))};
}

ScreenRect Viewport::full() const {
    Vec2 a = toReference(0, 0), b = toReference(float(targetW), float(targetH));
    return {a.x, a.y, b.x, b.y};
}

ScreenRect Viewport::safe() const {
    Vec2 a = toReference(float(insets.left), float(insets.top));
    Vec2 b = toReference(float(targetW - insets.right), float(targetH - insets.bottom));
    return {a.x, a.y, b.x, b.y};
}

ScreenRect anchorArea(const Viewport& vp, bool toFull) {
    return toFull ? vp.full() : vp.safe();
}

Vec2 anchorShift(const Viewport& vp, Vec2 a, bool toFull) {
    if (vp.landscape && !toFull) {
        // The column beside the story: the frame's top edge to the top of the story square,
        // its bottom edge to the bottom of it; the middle stays with the story.
        if (a.y > 2.f / 3) return {kScreenW, kStoryTop};
        if (a.y < 1.f / 3) return {kScreenW, kStoryBottom - kScreenH};
        return {0, 0};
    }
    ScreenRect r = anchorArea(vp, toFull);
    Vec2 there{r.x0 + (r.x1 - r.x0) * a.x, r.y1 + (r.y0 - r.y1) * a.y};
    Vec2 here{kScreenW * a.x, kScreenH * (1 - a.y)};
    return {there.x - here.x, there.y - here.y};
}

} // namespace pt
