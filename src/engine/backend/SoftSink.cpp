// SoftSink: a draw list turned into the rasteriser's quads.
#include "SoftSink.h"

#include <algorithm>
#include <cmath>

namespace pt {

bool SoftSink::adopt(SDL_Surface* s, Picture& p) {
    p.w = s->w;
    p.h = s->h;
    p.surface = s;
    p.img = {static_cast<const uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4, p.opaque};
    return true;
}

void SoftSink::release(Picture& p) {
    if (p.surface) SDL_FreeSurface(p.surface);
    p.surface = nullptr;
}

void SoftSink::quad(const Picture* t, float sx, float sy, float sw, float sh, Vec2 p0, Vec2 p1, Vec2 p2,
                    Color c, const PixelRect& clip) {
    soft::Quad q;
    q.a = colorByte(c.a);
    if (q.a == 0 || squashed(p0, p1, p2)) return;
    q.img = t ? &t->img : nullptr;
    q.sx = sx, q.sy = sy, q.sw = sw, q.sh = sh;
    q.x0 = p0.x, q.y0 = p0.y, q.x1 = p1.x, q.y1 = p1.y, q.x2 = p2.x, q.y2 = p2.y;
    q.r = colorByte(c.r), q.g = colorByte(c.g), q.b = colorByte(c.b);
    q.clip = {clip.x, clip.y, clip.w, clip.h};
    quads_.push_back(q);
}

// Background over the whole screen, then every quad. A full-screen opaque first picture (a room's backdrop)
// makes the background fill pointless, and it is a whole frame of writes.
void SoftSink::draw(const DrawList& l, const soft::Frame& frame, PixelRect area) {
    PixelRect whole{0, 0, frame.w, frame.h};
    area = area.empty() ? whole : area.intersect(whole);
    if (area.empty()) return;
    quads_.clear();
    decodeAhead(l);
    for (const DrawCommand& c : l.commands) {
        PixelRect clip = l.clips[c.clip].intersect(area);
        if (clip.empty()) continue;
        Piece p;
        if (piece(l, c, p)) quad(p.p, p.sx, p.sy, p.sw, p.sh, p.p0, p.p1, p.p2, p.color, clip);
    }
    PixelRect view = l.viewport.target().intersect(whole);
    bool covered = false;
    if (!quads_.empty()) {
        const soft::Quad& q = quads_[0];
        float x0 = std::min(q.x0, q.x1), x1 = std::max(q.x0, q.x1), y0 = std::min(q.y0, q.y2),
              y1 = std::max(q.y0, q.y2);
        PixelRect need = view.intersect(area);
        bool unclipped = q.clip.x <= need.x && q.clip.y <= need.y && q.clip.x + q.clip.w >= need.x + need.w &&
                         q.clip.y + q.clip.h >= need.y + need.h;
        covered = unclipped && q.img && q.img->opaque && q.a == 255 && q.y0 == q.y1 && q.x0 == q.x2 &&
                  x0 <= float(need.x) && y0 <= float(need.y) && x1 >= float(need.x + need.w) &&
                  y1 >= float(need.y + need.h);
    }
    const Color& bg = l.background;
    PixelRect fillArea = view.intersect(area);
    if (!covered && !fillArea.empty())
        soft::fill(frame, {fillArea.x, fillArea.y, fillArea.w, fillArea.h},
                   0xFF000000u | uint32_t(colorByte(bg.r)) << 16 | uint32_t(colorByte(bg.g)) << 8 |
                       colorByte(bg.b));
    // Threads cost more CPU than they save below a megapixel (a window's fire: a third less).
    soft::draw(frame, quads_, area.w * area.h < 1024 * 1024 ? 1 : threads_);
    endFrame();
}

} // namespace pt
