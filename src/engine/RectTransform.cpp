// RectTransform: anchors, pivot and stretch, applied for the screen's shape every frame.
#include "Components.h"

#include "Registry.h"
#include "World.h"

#include <algorithm>
#include <cmath>

namespace pt {

void RectTransform::describe(TypeBuilder<RectTransform>& b) {
    b.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("area", &RectTransform::area)
        .field("fit", &RectTransform::fit)
        .field("margin", &RectTransform::margin);
}

// The linear part of m undone on a vector (zero when m squashes everything).
static Vec2 undoLinear(const Affine& m, Vec2 v) {
    float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-9f) return {0, 0};
    return {(m.d * v.x - m.c * v.y) / det, (-m.b * v.x + m.a * v.y) / det};
}

// The point of r (y down) at pivot p (y up, 0..1).
static Vec2 pivotOf(const ScreenRect& r, Vec2 p) {
    return {lerp(r.x0, r.x1, p.x), lerp(r.y1, r.y0, p.y)};
}

// Lays the object out: where its rectangle would be on the reference screen, moved or stretched
// by its anchors for the screen now; its position (and so its children) moves as its pivot
// does, its image or text takes the stretched size, and the rectangle grows away from the pivot.
void RectTransform::apply() {
    Object& o = object();
    const Viewport& vp = o.world().screen;
    Vec2* size = nullptr;
    if (auto* img = o.getComponent<Image>())
        size = &img->size;
    else if (auto* txt = o.getComponent<Text>())
        size = &txt->size;
    if (size && baseSize.x < 0) baseSize = *size;
    Vec2 base = size ? baseSize : Vec2{0, 0};

    bool toFull = area == "full";
    ScreenRect rest = screenRect(screenMatrix(o, false), {0, 0}, base);
    // What the anchors are measured in: the parent's rectangle when the parent is laid out too
    // (as written, and as laid out now inside the safe area), else the frame and the screen.
    ScreenRect frame{0, 0, kScreenW, kScreenH}, a = anchorArea(vp, toFull);
    bool nested = false, overScreen = false;
    if (const Object* par = o.parent()) {
        auto* prt = par->getComponent<RectTransform>();
        Vec2 pnow{0, 0};
        if (auto* img = par->getComponent<Image>())
            pnow = img->size;
        else if (auto* txt = par->getComponent<Text>())
            pnow = txt->size;
        Vec2 pbase = prt && prt->baseSize.x >= 0 ? prt->baseSize : pnow;
        if (prt && canvasOf(*par) && pbase.x > 0 && pbase.y > 0) {
            frame = screenRect(screenMatrix(*par, false), {0, 0}, pbase);
            ScreenRect now = screenRect(uiToScreen(*par), {0, 0}, pnow);
            overScreen = vp.full().contains(now) && now.contains(vp.full());
            if (!toFull)
                now = {std::max(now.x0, a.x0), std::max(now.y0, a.y0), std::min(now.x1, a.x1),
                       std::min(now.y1, a.y1)};
            a = now;
            nested = true;
        }
    }
    auto alongX = [&](float t) { return lerp(a.x0, a.x1, t) - lerp(frame.x0, frame.x1, t); };
    auto alongY = [&](float t) { return lerp(a.y1, a.y0, t) - lerp(frame.y1, frame.y0, t); };
    ScreenRect laid = rest;
    bool stretchX = anchorMin.x != anchorMax.x, stretchY = anchorMin.y != anchorMax.y;
    // On an overlay that covers the whole screen (a dim), what is anchored to the frame's top or
    // bottom goes where the screen's own top or bottom UI goes: in landscape, the column beside
    // the story, not over the story's middle. What is anchored in the middle stays centred.
    bool column =
        nested && overScreen && !toFull && vp.landscape && (anchorMin.y < 1.f / 3 || anchorMin.y > 2.f / 3);
    if (column) nested = false;
    if (!stretchX && !stretchY) {
        Vec2 d = nested                             ? Vec2{alongX(anchorMin.x), alongY(anchorMin.y)}
                 : area == "frame" && !vp.landscape ? Vec2{0, 0}
                                                    : anchorShift(vp, anchorMin, toFull);
        laid = {rest.x0 + d.x, rest.y0 + d.y, rest.x1 + d.x, rest.y1 + d.y};
    } else {
        // Each edge keeps its distance from its anchor in the area (no landscape column: a
        // stretched rectangle belongs to the screen's edges).
        laid.x0 += alongX(anchorMin.x);
        laid.x1 += alongX(anchorMax.x);
        laid.y1 += alongY(anchorMin.y);
        laid.y0 += alongY(anchorMax.y);
    }

    // A canvas's own picture (an overlay's dim) moves within its canvas: its children do not follow.
    if (canvasOf(o) == &o) {
        o.layoutOffset = {};
        Affine m = screenMatrix(o);
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        if (size && sx > 1e-6f && sy > 1e-6f)
            *size = {base.x + (laid.w() - rest.w()) / sx, base.y + (laid.h() - rest.h()) / sy};
        o.rectOffset = undoLinear(
            m, {(laid.x0 + laid.x1 - rest.x0 - rest.x1) / 2, (laid.y0 + laid.y1 - rest.y0 - rest.y1) / 2});
        return;
    }
    // Too large for the area: shrunk about the pivot.
    o.layoutScale = 1;
    if (fit && laid.w() > 0 && laid.h() > 0) {
        float k = std::min({1.f, (a.w() - margin.x) / laid.w(), (a.h() - margin.y) / laid.h()});
        if (k < 1) {
            Vec2 p = pivotOf(laid, pivot);
            laid = {p.x + (laid.x0 - p.x) * k, p.y + (laid.y0 - p.y) * k, p.x + (laid.x1 - p.x) * k,
                    p.y + (laid.y1 - p.y) * k};
            rest = {p.x + (rest.x0 - p.x) * k, p.y + (rest.y0 - p.y) * k, p.x + (rest.x1 - p.x) * k,
                    p.y + (rest.y1 - p.y) * k};
            o.layoutScale = k;
        }
    }
    // The move of the pivot, less what the parents' layout already moved it by.
    o.layoutOffset = {};
    Affine now = screenMatrix(o);
    Vec2 want = pivotOf(laid, pivot);
    Vec2 at = pivotOf(screenRect(now, {0, 0}, base), pivot);
    Affine parent = o.parent() ? screenMatrix(*o.parent())
                               : now * Affine::trs(o.localPosition, o.localEuler.z, o.localScale).inverse();
    o.layoutOffset = undoLinear(parent, {want.x - at.x, want.y - at.y});

    // The stretched size, and the rectangle's centre from the pivot.
    now = screenMatrix(o);
    float sx = std::hypot(now.a, now.b), sy = std::hypot(now.c, now.d);
    if (size && sx > 1e-6f && sy > 1e-6f) {
        Vec2 grown{base.x + (laid.w() - rest.w()) / sx, base.y + (laid.h() - rest.h()) / sy};
        if (!(grown == *size)) *size = grown;
    }
    // The rectangle keeps to its pivot as it was written: centred on the position unless it grew.
    Vec2 restPivot = pivotOf(rest, pivot);
    Vec2 off{(laid.x0 + laid.x1) / 2 - want.x - ((rest.x0 + rest.x1) / 2 - restPivot.x),
             (laid.y0 + laid.y1) / 2 - want.y - ((rest.y0 + rest.y1) / 2 - restPivot.y)};
    o.rectOffset = undoLinear(now, off);
}

} // namespace pt
