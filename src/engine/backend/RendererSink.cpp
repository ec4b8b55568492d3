// RendererSink: a draw list through SDL_Render.
#include "RendererSink.h"

#include <algorithm>
#include <cmath>

namespace pt {

// The limit starts at kMaxPictureSide and can only go down, and the smaller dimension wins: a
// renderer reporting 4096 by 8192 gives at most 4096. A failed query or a size of 0 leaves the
// constant.
int RendererSink::maxSide() const {
    SDL_RendererInfo info{};
    int most = kMaxPictureSide;
    if (SDL_GetRendererInfo(r_, &info) == 0) {
        if (info.max_texture_width > 0) most = std::min(most, info.max_texture_width);
        if (info.max_texture_height > 0) most = std::min(most, info.max_texture_height);
    }
    return most;
}

// The size is read before the surface is freed, and s is gone on return even when no texture could
// be made.
bool RendererSink::adopt(SDL_Surface* s, Picture& p) {
    p.w = s->w;
    p.h = s->h;
    p.tex = SDL_CreateTextureFromSurface(r_, s);
    SDL_FreeSurface(s);
    if (p.tex) SDL_SetTextureScaleMode(p.tex, SDL_ScaleModeLinear);
    return p.tex != nullptr;
}

// SDL_DestroyRenderer destroys its textures too, so this has to run while the renderer still
// exists.
void RendererSink::release(Picture& p) {
    if (p.tex) SDL_DestroyTexture(p.tex);
    p.tex = nullptr;
}

// Draws the texels src of t (null: a plain colour) onto the parallelogram whose top-left,
// top-right and bottom-left corners are p0, p1, p2.
void RendererSink::quad(const Picture* t, SDL_FRect src, Vec2 p0, Vec2 p1, Vec2 p2, Color c) {
    SDL_Color col{colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)};
    if (col.a == 0 || squashed(p0, p1, p2)) return;
    Vec2 ex{p1.x - p0.x, p1.y - p0.y}, ey{p2.x - p0.x, p2.y - p0.y};
    bool straight = upright(p0, p1, p2);
    if (!t) {
        SDL_SetRenderDrawBlendMode(r_, col.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
        if (straight) {
            SDL_FRect d{std::min(p0.x, p1.x), std::min(p0.y, p2.y), std::fabs(ex.x), std::fabs(ey.y)};
            SDL_RenderFillRectF(r_, &d);
            return;
        }
    } else {
        // Blend mode stays with the texture, which many commands may share, so each draw sets it
        // again.
        SDL_SetTextureBlendMode(t->tex, !t->opaque || col.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    }
    if (t && straight) {
        // The tint goes through the texture's modulation here; SDL_RenderGeometry ignores that and
        // takes it from the vertices.
        SDL_SetTextureColorMod(t->tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(t->tex, col.a);
        SDL_FRect d{std::min(p0.x, p1.x), std::min(p0.y, p2.y), std::fabs(ex.x), std::fabs(ey.y)};
        // A mirrored picture has a negative edge: p0.x = 100 and p1.x = 60 give a rectangle from
        // 60, 40 wide, flipped horizontally.
        int flip = (ex.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ey.y < 0 ? SDL_FLIP_VERTICAL : 0);
        // The copy takes whole texels, at least one each way: a width of 0.3 rounds to 0 and
        // becomes 1.
        SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), std::max(1, int(std::lround(src.w))),
                   std::max(1, int(std::lround(src.h)))};
        if (flip)
            SDL_RenderCopyExF(r_, t->tex, &s, &d, 0, nullptr, SDL_RendererFlip(flip));
        else
            SDL_RenderCopyF(r_, t->tex, &s, &d);
        return;
    }
    // Turned or sheared: two triangles.
    float tw = t ? float(t->w) : 1, th = t ? float(t->h) : 1;
    float u0 = src.x / tw, v0 = src.y / th, u1 = (src.x + src.w) / tw, v1 = (src.y + src.h) / th;
    SDL_Vertex v[4] = {{{p0.x, p0.y}, col, {u0, v0}},
                       {{p1.x, p1.y}, col, {u1, v0}},
                       {{p1.x + ey.x, p1.y + ey.y}, col, {u1, v1}},
                       {{p2.x, p2.y}, col, {u0, v1}}};
    // The corners run round the outline, so both triangles share the diagonal from 0 to 2.
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, t ? t->tex : nullptr, v, 4, idx, 6);
}

void RendererSink::draw(const DrawList& l) {
    decodeAhead(l);
    const Color& bg = l.background;
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, colorByte(bg.r), colorByte(bg.g), colorByte(bg.b), 255);
    SDL_RenderClear(r_); // the camera's background over the whole screen: no bars
    // No clip set yet; after that the renderer's clip changes only when the index does.
    uint32_t clip = UINT32_MAX;
    for (const DrawCommand& c : l.commands) {
        if (c.clip != clip) {
            clip = c.clip;
            const PixelRect& r = l.clips[clip];
            SDL_Rect sr{r.x, r.y, r.w, r.h};
            SDL_RenderSetClipRect(r_, &sr);
        }
        Piece p;
        if (piece(l, c, p)) quad(p.p, {p.sx, p.sy, p.sw, p.sh}, p.p0, p.p1, p.p2, p.color);
    }
    SDL_RenderSetClipRect(r_, nullptr);
    // This may free rendered texts, so it follows the last quad that uses one.
    endFrame();
}

} // namespace pt
