// Screen: how the 1080 x 1920 reference frame sits on a screen of any shape, and where anchored
// UI goes on it. Knows nothing of SDL or a browser.
//
// The reference frame is always shown whole, as large as it fits inside the safe area (the
// screen less its insets: notch, rounded corners, home bar); the screen around it is filled,
// never letterboxed. Everything is measured in reference pixels, y down, with the frame at
// (0, 0)-(1080, 1920): the rest of the screen has coordinates outside that range. Three
// rectangles say where things may go: `full` (the whole screen), `safe` (inside the insets) and
// the frame itself. UI anchors to `safe` by default, backgrounds to `full`; the world camera
// keeps its zoom and shows more of the scene.
//
// A screen wider than tall is laid out in landscape: the story band of the frame (the square
// between the top bar and the item panel) stands at the left, and what is anchored to the top
// or the bottom of the frame moves into a column beside it, so the UI keeps the scale of a
// portrait phone of the same short side instead of shrinking to a sliver.
// Depends on Math.h only.
#pragma once

#include "Math.h"

namespace pt {

// A rectangle of target pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
    // The overlap of two rectangles (empty when they do not meet).
    PixelRect intersect(const PixelRect& o) const;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect unite(const PixelRect& o) const;
};

// A rectangle in reference pixels, y down.
struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
    bool overlaps(const ScreenRect& o, float slack = 0.5f) const {
        return x0 < o.x1 - slack && o.x0 < x1 - slack && y0 < o.y1 - slack && o.y0 < y1 - slack;
    }
    bool contains(const ScreenRect& o, float slack = 0.5f) const {
        return o.x0 >= x0 - slack && o.y0 >= y0 - slack && o.x1 <= x1 + slack && o.y1 <= y1 + slack;
    }
    bool operator==(const ScreenRect&) const = default;
};

// What the device keeps for itself at each edge, in target pixels.
struct Insets {
    int top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

// The story band of the reference frame: the square between the top bar and the item panel,
// which a landscape screen shows at its left.
inline constexpr float kStoryTop = 240, kStoryBottom = kStoryTop + kScreenW;

// Where the reference frame lands on a target, and the target's rectangles in reference pixels.
struct Viewport {
    float x = 0, y = 0, scale = 1; // the frame's top-left in target pixels; target pixels per reference pixel
    int targetW = int(kScreenW), targetH = int(kScreenH);
    Insets insets;
    bool landscape = false;

    // The layout of a target of w x h pixels with those insets.
    static Viewport fit(int w, int h, Insets in = {});
    // The reference frame in target pixels.
    PixelRect rect() const;
    // The whole target.
    PixelRect target() const { return {0, 0, targetW, targetH}; }
    Affine fromReference() const { return {scale, 0, 0, scale, x, y}; }
    Vec2 toReference(float px, float py) const { return {(px - x) / scale, (py - y) / scale}; }
    Vec2 toTarget(Vec2 p) const { return {x + p.x * scale, y + p.y * scale}; }
    // The whole screen, and the part inside the insets, in reference pixels.
    ScreenRect full() const;
    ScreenRect safe() const;
    bool operator==(const Viewport&) const = default;
};

// Where a point of the frame anchored at `a` goes: the reference pixels it moves by (y down).
// `a` is (0, 0) at the frame's bottom-left and (1, 1) at its top-right, as anchors are written.
// Against the full screen (toFull) the point keeps its place relative to that corner or edge
// of the screen; against the safe area likewise inside the insets, except in landscape, where
// points anchored to the top or the bottom of the frame move into the column beside the story.
Vec2 anchorShift(const Viewport& vp, Vec2 a, bool toFull);

// The edges, in reference pixels, that a rectangle stretched between anchors aMin and aMax
// (aMin != aMax on an axis) is measured from: the rectangle of the full screen or the safe area.
ScreenRect anchorArea(const Viewport& vp, bool toFull);

} // namespace pt
