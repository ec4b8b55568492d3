// SafeArea: the banner strip and the shift that keeps a rectangle out of it.
#include "SafeArea.h"

#include "engine/Registry.h"
#include "engine/World.h"
#include "platform/AdMediation.h"

#include <algorithm>

namespace pt {

Affine screenMatrix(const Object& o) {
    if (canvasOf(o)) return uiToScreen(o);
    Camera* cam = Camera::main();
    if (!cam) return Affine{1, 0, 0, -1, kScreenW / 2, kScreenH / 2} * o.worldMatrix();
    Vec3 c = cam->object().position();
    float ppu = cam->pixelsPerUnit();
    return Affine{ppu, 0, 0, -ppu, kScreenW / 2 - c.x * ppu, kScreenH / 2 + c.y * ppu} * o.worldMatrix();
}

ScreenRect screenRect(const Object& o, Vec2 center, Vec2 size) {
    return screenRect(screenMatrix(o), center, size);
}

ScreenRect screenRect(const Affine& m, Vec2 center, Vec2 size) {
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float sx : {-0.5f, 0.5f})
        for (float sy : {-0.5f, 0.5f}) {
            Vec2 p = m.apply(center.x + sx * size.x, center.y + sy * size.y);
            r.x0 = std::min(r.x0, p.x);
            r.x1 = std::max(r.x1, p.x);
            r.y0 = std::min(r.y0, p.y);
            r.y1 = std::max(r.y1, p.y);
        }
    return r;
}

ScreenRect bannerStrip(int edge) {
    const float h = AdMediation::kBannerHeight;
    return edge == 0 ? ScreenRect{0, 0, kScreenW, h} : ScreenRect{0, kScreenH - h, kScreenW, kScreenH};
}

int bannerEdgeNow() {
    return AdMediation::Instance().bannerEdge();
}

float SafeArea::shiftFor(int edge) const {
    return shiftFor(edge, 0);
}

float SafeArea::shiftFor(int edge, int depth) const {
    if (follow) return depth < 8 && follow.get() != this ? follow->shiftFor(edge, depth + 1) : 0;
    if (edge < 0) return 0;
    Vec2 sz = size;
    if (sz.x <= 0 || sz.y <= 0)
        if (auto* img = object().getComponent<Image>()) sz = img->size;
    // Where the rectangle would be without the shift applied now.
    ScreenRect r = screenRect(object(), center, sz);
    const Object* parent = object().parent();
    Affine up = parent ? screenMatrix(*parent) : screenMatrix(object()) * object().worldMatrix().inverse();
    float perUnit = up.d; // screen pixels (down) per local unit (up): negative
    if (std::fabs(perUnit) < 1e-6f) return 0;
    r.y0 -= perUnit * shift;
    r.y1 -= perUnit * shift;
    ScreenRect strip = bannerStrip(edge);
    float screenDy = 0;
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
