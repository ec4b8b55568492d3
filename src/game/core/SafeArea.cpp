// SafeArea: the banner strip and the shift that keeps a rectangle out of it.
#include "SafeArea.h"

#include "engine/Registry.h"
#include "engine/World.h"
#include "platform/AdMediation.h"

#include <algorithm>

namespace pt {

// Measures a rectangle on screen, compares it with the banner's strip and turns the overlap into a
// local y shift. apply runs on awake, enable and every update, and relies on shift holding exactly
// what was last added to the position.
ScreenRect screenRect(const Object& o, Vec2 center, Vec2 size) {
    return screenRect(canvasOf(o) ? uiToScreen(o) : screenMatrix(o), center, size);
}

ScreenRect bannerStrip(int edge) {
    const float h = AdMediation::kBannerHeight;
    ScreenRect safe = world().screen.safe();
    return edge == 0 ? ScreenRect{safe.x0, safe.y0, safe.x1, safe.y0 + h}
                     : ScreenRect{safe.x0, safe.y1 - h, safe.x1, safe.y1};
}

int bannerEdgeNow() {
    return AdMediation::Instance().bannerEdge();
}

float SafeArea::shiftFor(int edge) const {
    return shiftFor(edge, 0);
}

float SafeArea::shiftFor(int edge, int depth) const {
    // The depth limit ends a ring of areas that follow each other: after eight hops the answer is
    // 0.
    if (follow) return depth < 8 && follow.get() != this ? follow->shiftFor(edge, depth + 1) : 0;
    if (edge < 0) return 0;
    Vec2 sz = size;
    if (sz.x <= 0 || sz.y <= 0)
        if (auto* img = object().getComponent<Image>()) sz = img->size;
    // Where the rectangle would be without the shift applied now.
    ScreenRect r = screenRect(object(), center, sz);
    const Object* parent = object().parent();
    // localPosition is in the parent's units, so the parent's matrix gives the scale; without a
    // parent, cancelling the object's own world matrix leaves world to screen.
    Affine up = parent ? screenMatrix(*parent) : screenMatrix(object()) * object().worldMatrix().inverse();
    float perUnit = up.d; // screen pixels (down) per local unit (up): negative
    if (std::fabs(perUnit) < 1e-6f) return 0;
    r.y0 -= perUnit * shift;
    r.y1 -= perUnit * shift;
    ScreenRect strip = bannerStrip(edge);
    float screenDy = 0;
    // With perUnit -2 and a bottom edge 30 pixels into the strip, screenDy is -30 and the shift is
    // 15 units up.
    if (edge == 1 && r.y1 > strip.y0) screenDy = strip.y0 - r.y1;
    if (edge == 0 && r.y0 < strip.y1) screenDy = strip.y1 - r.y0;
    return screenDy / perUnit;
}

void SafeArea::apply(int edge) {
    float s = shiftFor(edge);
    if (std::fabs(s - shift) < 1e-4f) return;
    object().localPosition.y += s - shift;
    shift = s;
}

void SafeArea::describe(TypeBuilder<SafeArea>& b) {
    b.field("size", &SafeArea::size)
        .field("center", &SafeArea::center)
        .field("follow", &SafeArea::follow)
        .readOnly("shift", &SafeArea::shift);
}

} // namespace pt
