// Painter: one frame of the world and its canvases, through an SDL renderer or into a surface.
#include "Painter.h"

#include "engine/Journal.h"

#include <SDL_image.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace pt {

// World units of a sprite: 1 px of its PNG is one reference pixel at the default camera size.
constexpr float kPixelsPerUnit = 192;
constexpr const char* kFontPattern = "DejaVu Sans:bold";
constexpr const char* kFontFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Takes the smaller of the two ratios so the whole reference screen fits, and centres it. With
// ratios 0.5 across and 0.75 down the scale is 0.5, and the height left over is split into bars
// above and below. The lower limit keeps the scale above zero for an empty target, as drawText
// divides by it.
Viewport Viewport::fit(int w, int h) {
    Viewport v;
    v.targetW = w;
    v.targetH = h;
    v.scale = std::max(1e-4f, std::min(float(w) / kScreenW, float(h) / kScreenH));
    v.x = std::floor((float(w) - kScreenW * v.scale) / 2);
    v.y = std::floor((float(h) - kScreenH * v.scale) / 2);
    return v;
}

SDL_Rect Viewport::rect() const {
    return {int(x), int(y), int(std::lround(kScreenW * scale)), int(std::lround(kScreenH * scale))};
}

static Uint8 byte(float v) {
    // Adding a half rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 = 128.
    return Uint8(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

static uint32_t packColor(Color c) {
    // Red sits in the highest byte and alpha in the lowest, so opaque red is 0xFF0000FF.
    // textTexture unpacks in this same order; the surfaces' ARGB order is a different one.
    return uint32_t(byte(c.r)) << 24 | uint32_t(byte(c.g)) << 16 | uint32_t(byte(c.b)) << 8 | byte(c.a);
}

Painter::Painter(SDL_Renderer* r) : r_(r) {
    ttf_ = TTF_Init() == 0;
    if (!ttf_) logError(std::string("cannot start the font renderer: ") + TTF_GetError());
}

// Delegates with a null renderer to share the font start-up. From then on target_ decides the
// path: adopt keeps surfaces instead of textures, and quad queues instead of drawing.
Painter::Painter(SDL_Surface* target, int threads) : Painter(static_cast<SDL_Renderer*>(nullptr)) {
    target_ = target;
    threads_ = std::max(1, threads);
}

Painter::~Painter() {
    for (auto& [name, t] : textures_)
        release(t);
    for (auto& [key, t] : texts_)
        release(t.t);
    // Fonts must be closed before TTF_Quit, and a null entry stands for a font that could not be
    // opened.
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttf_) TTF_Quit();
}

// ---- textures ----

// True the first time a sprite turns out missing in this run: one warning, however many frames.
static bool reportMissing(const std::string& sprite) {
    // Static, so the warning is given once per run even when several painters miss the same
    // sprite.
    static std::set<std::string> reported;
    return reported.insert(sprite).second;
}

const Painter::Texture* Painter::texture(const std::string& sprite) {
    auto it = textures_.find(sprite);
    // An entry with neither texture nor surface records an earlier failure. Returning null for it
    // keeps a missing file from being looked up on disk again every frame.
    if (it != textures_.end()) return it->second.tex || it->second.surface ? &it->second : nullptr;
    // The entry is made before loading, so that every failure below leaves an empty one behind as
    // that record.
    Texture& t = textures_[sprite];
    std::string file = generatedAssetPath("sprites/" + sprite + ".png");
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // Converted to one known 32-bit layout, because adopt reads the alpha from the top byte of
    // each pixel.
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!s) {
        if (reportMissing(sprite))
            logWarning("sprite '" + sprite + "' cannot be loaded from " + file + " (" + IMG_GetError() +
                       "); drawing a magenta box instead");
        return nullptr;
    }
    if (!adopt(s, t)) {
        if (reportMissing(sprite))
            logWarning("sprite '" + sprite + "': cannot make a texture (" + SDL_GetError() + ")");
        return nullptr;
    }
    return &t;
}

// Takes ownership of s on both paths: a surface target keeps it as the texture's pixels, while a
// renderer uploads it and frees it at once, even when the upload fails.
bool Painter::adopt(SDL_Surface* s, Texture& t) {
    t.w = s->w;
    t.h = s->h;
    // Opacity and the box of visible texels: opaque pictures skip blending, and nobody pays
    // for the transparent margins of a picture.
    t.opaque = true;
    // The box starts inside out, so the first visible texel sets all four sides; x1 still at -1
    // afterwards means that nothing is visible.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            uint32_t a = row[x] >> 24;
            if (a != 0xFF) t.opaque = false;
            if (a == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    SDL_UnlockSurface(s);
    // The far edges are inclusive, hence the + 1: visible columns 3 to 7 give x 3 and width 5. An
    // empty box makes sprite() draw nothing.
    t.trim = x1 < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    if (target_) {
        t.surface = s;
        // The image only points into the surface's pixels, so it is valid no longer than
        // t.surface.
        t.img = {static_cast<const uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4, t.opaque};
        return true;
    }
    t.tex = SDL_CreateTextureFromSurface(r_, s);
    SDL_FreeSurface(s);
    if (t.tex) SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    return t.tex != nullptr;
}

void Painter::release(Texture& t) {
    if (t.tex) SDL_DestroyTexture(t.tex);
    if (t.surface) SDL_FreeSurface(t.surface);
    // Cleared so that a second release does nothing and the entry reads as empty.
    t.tex = nullptr;
    t.surface = nullptr;
}

Vec2 Painter::spriteSize(const std::string& sprite) {
    const Texture* t = texture(sprite);
    return t ? Vec2{float(t->w), float(t->h)} : Vec2{};
}

// ---- quads ----

void Painter::setClip(const SDL_Rect& r) {
    // Remembered as well as set on the renderer, because queued quads each carry the clip that was
    // current when they were added.
    clip_ = r;
    if (r_) SDL_RenderSetClipRect(r_, &r);
}

// Draws the parallelogram whose corner p0 takes the top left of src, p1 its top right and p2 its
// bottom left; the fourth corner follows as p1 + (p2 - p0). Without a texture it is filled with
// the colour c, and with one, c tints the picture.
void Painter::quad(const Texture* t, SDL_FRect src, Vec2 p0, Vec2 p1, Vec2 p2, Color c) {
    SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    if (col.a == 0) return;
    Vec2 ex{p1.x - p0.x, p1.y - p0.y}, ey{p2.x - p0.x, p2.y - p0.y};
    // The cross product is the parallelogram's signed area in target pixels. Its sign only tells
    // mirroring, so the size alone is tested; infinite or NaN corners are dropped as well.
    float cross = ex.x * ey.y - ex.y * ey.x;
    if (std::fabs(cross) < 1e-3f || !std::isfinite(cross)) return; // scaled to nothing
    if (target_) {
        // Only queued here; rasterise draws the whole list at the end of the frame. The quad keeps
        // a pointer to the texture's image, which therefore has to live until then.
        soft::Quad q;
        q.img = t ? &t->img : nullptr;
        q.sx = src.x, q.sy = src.y, q.sw = src.w, q.sh = src.h;
        q.x0 = p0.x, q.y0 = p0.y, q.x1 = p1.x, q.y1 = p1.y, q.x2 = p2.x, q.y2 = p2.y;
        q.r = col.r, q.g = col.g, q.b = col.b, q.a = col.a;
        q.clip = {clip_.x, clip_.y, clip_.w, clip_.h};
        quads_.push_back(q);
        return;
    }
    // True when the edges run along the axes, mirrored or not; a quarter turn does not count and
    // takes the triangle path.
    bool upright = ex.y == 0 && ey.x == 0;
    if (!t) {
        SDL_SetRenderDrawBlendMode(r_, col.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, col.r, col.g, col.b, col.a);
        if (upright) {
            SDL_FRect d{std::min(p0.x, p1.x), std::min(p0.y, p2.y), std::fabs(ex.x), std::fabs(ey.y)};
            SDL_RenderFillRectF(r_, &d);
            return;
        }
    } else {
        bool blend = !t->opaque || col.a < 255;
        SDL_SetTextureBlendMode(t->tex, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    }
    if (t && upright) {
        // Upright pictures go through the plain copy, the fastest path of every renderer.
        SDL_SetTextureColorMod(t->tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(t->tex, col.a);
        SDL_FRect d{std::min(p0.x, p1.x), std::min(p0.y, p2.y), std::fabs(ex.x), std::fabs(ey.y)};
        // The destination rectangle has lost the direction of the edges through min and fabs, so
        // mirroring is passed on as flip flags.
        int flip = (ex.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ey.y < 0 ? SDL_FLIP_VERTICAL : 0);
        // The copy takes whole texels, while a fill may cut at a fraction; at least one texel is
        // kept, so a cut 0.3 wide is not rounded down to an empty source.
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
    // Geometry wants texture coordinates from 0 to 1, so texels are divided by the full picture
    // size, not the trimmed one.
    float u0 = src.x / tw, v0 = src.y / th, u1 = (src.x + src.w) / tw, v1 = (src.y + src.h) / th;
    SDL_Vertex v[4] = {{{p0.x, p0.y}, col, {u0, v0}},
                       {{p1.x, p1.y}, col, {u1, v0}},
                       {{p1.x + ey.x, p1.y + ey.y}, col, {u1, v1}},
                       {{p2.x, p2.y}, col, {u0, v1}}};
    // Both triangles share the diagonal from the first corner to the third.
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, t ? t->tex : nullptr, v, 4, idx, 6);
}

// Draws a picture in a w by h box centred on the origin of m, with y pointing up, so its top edge
// is at h / 2. The fill shows that share of the box from the left, and an empty name gives a plain
// coloured box.
void Painter::sprite(const std::string& name, const Affine& m, float w, float h, Color c, float fill) {
    fill = std::clamp(fill, 0.f, 1.f);
    if (fill <= 0) return;
    const Texture* t = name.empty() ? nullptr : texture(name);
    if (!t) {
        if (!name.empty()) c = {1, 0, 1, c.a}; // missing picture: loud, not fatal
        // With w 100 and fill 0.25 the right edge is at -50 + 25 = -25.
        float x1 = -w / 2 + w * fill;
        quad(nullptr, {0, 0, 1, 1}, m.apply(-w / 2, h / 2), m.apply(x1, h / 2), m.apply(-w / 2, -h / 2), c);
        return;
    }
    // Only the visible texels: the trimmed box, cut at the fill.
    float tx0 = float(t->trim.x), ty0 = float(t->trim.y), ty1 = float(t->trim.y + t->trim.h);
    // The fill is a share of the whole picture, not of its visible part. For a picture 200 wide
    // with texels visible from 20 to 180, fill 0.5 cuts at 100, and fill 0.1 cuts at 20 and draws
    // nothing.
    float tx1 = std::min(float(t->trim.x + t->trim.w), float(t->w) * fill);
    if (tx1 <= tx0 || ty1 <= ty0) return;
    // Maps a texel to the box's own units; rows run down while y runs up, hence the subtraction.
    // In a box 100 wide, texel 50 of 200 lands at x = -25.
    auto at = [&](float tx, float ty) {
        return m.apply(-w / 2 + tx / float(t->w) * w, h / 2 - ty / float(t->h) * h);
    };
    quad(t, {tx0, ty0, tx1 - tx0, ty1 - ty0}, at(tx0, ty0), at(tx1, ty0), at(tx0, ty1), c);
}

// ---- frame ----

void Painter::draw(const World& w, const Viewport& vp) {
    vp_ = vp;
    // Texts used from here on are stamped with this number, which the clean-up at the end
    // compares.
    ++frame_;
    // Fills cameras_ and items_, which everything below reads.
    collectWorld(w);
    // Looked up before the sort by depth, so of several cameras with this tag the first in the
    // world's order gives the background; without one it is black.
    const Camera* main = nullptr;
    for (const Camera* c : cameras_)
        if (c->object().tag == "MainCamera") {
            main = c;
            break;
        }
    Color bg = main ? main->background : Color{0, 0, 0, 1};
    SDL_Rect view = vp.rect();
    if (target_) {
        quads_.clear();
    } else {
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255); // letterbox bars
        SDL_RenderClear(r_);
        SDL_SetRenderDrawColor(r_, byte(bg.r), byte(bg.g), byte(bg.b), 255);
        SDL_RenderFillRect(r_, &view);
    }
    setClip(view); // nothing spills into the bars

    // Stable, so cameras of equal depth keep the world's order from frame to frame.
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Three passes set the layering: ordinary cameras, then the canvases over them, then the
    // cameras marked overUI on top.
    for (const Camera* c : cameras_)
        if (!c->overUI) drawCamera(w, *c);
    for (Object* canvas : canvasesInOrder(w))
        drawUi(*canvas, canvas->worldMatrix().inverse(), w.time);
    for (const Camera* c : cameras_)
        if (c->overUI) drawCamera(w, *c);
    // Must come before the clean-up of texts below, as the queued quads point into the cached
    // pictures.
    if (target_)
        rasterise(view, bg);
    else
        SDL_RenderSetClipRect(r_, nullptr);

    // Rendered texts not shown this frame go once the cache grows (a counting label makes many).
    if (texts_.size() > 128)
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (it->second.usedAt == frame_) {
                ++it;
                continue;
            }
            release(it->second.t);
            it = texts_.erase(it);
        }
}

// The surface's frame: bars, background, then every quad. A full-screen opaque first picture
// (a room's backdrop) makes the background fill pointless, and it is a whole frame of writes.
void Painter::rasterise(const SDL_Rect& view, Color bg) {
    // The frame counts its row length in pixels, while SDL gives the pitch in bytes, hence the
    // division by 4.
    soft::Frame frame{static_cast<uint32_t*>(target_->pixels), target_->w, target_->h, target_->pitch / 4};
    if (view.x > 0 || view.y > 0 || view.w < frame.w || view.h < frame.h)
        soft::fill(frame, {0, 0, frame.w, frame.h}, 0xFF000000u); // letterbox bars
    bool covered = false;
    if (!quads_.empty()) {
        // Only the first quad can replace the background fill, since anything drawn later may
        // leave earlier blended pixels showing.
        const soft::Quad& q = quads_[0];
        float x0 = std::min(q.x0, q.x1), x1 = std::max(q.x0, q.x1), y0 = std::min(q.y0, q.y2),
              y1 = std::max(q.y0, q.y2);
        bool unclipped = q.clip.x <= view.x && q.clip.y <= view.y && q.clip.x + q.clip.w >= view.x + view.w &&
                         q.clip.y + q.clip.h >= view.y + view.h;
        // Equal y along the top edge and equal x along the left one mean that it is not turned, so
        // its bounds are exactly its area. For a view of 1280 by 720 at the origin, a quad from
        // -10 to 1290 across and 0 to 720 down covers it; one starting at x 0.5 does not.
        covered = unclipped && q.img && q.img->opaque && q.a == 255 && q.y0 == q.y1 && q.x0 == q.x2 &&
                  x0 <= float(view.x) && y0 <= float(view.y) && x1 >= float(view.x + view.w) &&
                  y1 >= float(view.y + view.h);
    }
    if (!covered)
        soft::fill(frame, {view.x, view.y, view.w, view.h},
                   0xFF000000u | uint32_t(byte(bg.r)) << 16 | uint32_t(byte(bg.g)) << 8 | byte(bg.b));
    soft::draw(frame, quads_, threads_);
}

// Walks the world once a frame for all cameras. Each drawCamera then picks its layers from the
// same sorted list.
void Painter::collectWorld(const World& w) {
    items_.clear();
    cameras_.clear();
    size_t seq = 0;
    w.forEachObject([&](Object& o) {
        if (!o.activeInHierarchy()) return;
        // Tested only after the camera case below, so a camera under a canvas still counts, while
        // sprites and particles there are left to drawUi.
        bool ui = canvasOf(o) != nullptr;
        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* cam = dynamic_cast<const Camera*>(c.get())) {
                cameras_.push_back(cam);
            } else if (ui) {
                continue; // drawn with its canvas
            } else if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get())) {
                if (!sr->sprite.empty()) items_.push_back({sr->sortingOrder, sr->layer, seq++, sr, nullptr});
            } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
                if (ps->playedAt >= 0) items_.push_back({ps->sortingOrder, ps->layer, seq++, nullptr, ps});
            }
        }
    });
    // Stable, so items of equal order stay in the order the world was walked; the layer plays no
    // part in sorting.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
}

void Painter::drawCamera(const World& w, const Camera& cam) {
    Vec3 pos = cam.object().position();
    if (auto* shake = cam.object().getComponent<CameraShake>(); shake && shake->enabled())
        pos = pos + shake->offset(w.time);
    float ppu = cam.pixelsPerUnit();
    // Puts the camera's position at the centre of the reference screen and turns y downwards. With
    // 100 pixels per unit and the camera at y 2, a point at y 3 gives -300 + 200 = 100 pixels
    // above the centre.
    Affine view = vp_.fromReference() * Affine{ppu, 0, 0, -ppu, kScreenW / 2 - pos.x * ppu, kScreenH / 2 + pos.y * ppu};
    SDL_Rect screen = vp_.rect(), mask{};
    // The mask is looked up at the first item that needs it and once per camera at most, as that
    // walks every object.
    bool hasMask = false, maskLooked = false;
    for (const WorldItem& it : items_) {
        if (std::find(cam.layers.begin(), cam.layers.end(), it.layer) == cam.layers.end()) continue;
        // Particles have no mask setting, so they take the plain path.
        const std::string* how = it.sprite ? &it.sprite->maskInteraction : nullptr;
        if (!how || *how == "none" || how->empty()) {
            drawWorldItem(it, view, w.time);
            continue;
        }
        if (!maskLooked) {
            hasMask = maskRect(w, view, mask);
            maskLooked = true;
        }
        if (*how == "visibleInsideMask") {
            SDL_Rect clip;
            // Without a mask there is no inside, so such a sprite is not drawn at all, whereas one
            // shown outside the mask is drawn whole.
            if (!hasMask || !SDL_IntersectRect(&mask, &screen, &clip)) continue;
            setClip(clip);
            drawWorldItem(it, view, w.time);
        } else if (!hasMask) {
            drawWorldItem(it, view, w.time);
        } else {
            // Outside the mask: the four bands around its rectangle.
            int mx1 = mask.x + mask.w, my1 = mask.y + mask.h, sx1 = screen.x + screen.w,
                sy1 = screen.y + screen.h;
            // For a screen of 100 by 100 and a mask at 20, 30 sized 40 by 50, the bands are 100 by
            // 30 above, 100 by 20 below, 20 by 50 to the left and 40 by 50 to the right. They do
            // not overlap, so a translucent sprite is not blended twice anywhere.
            SDL_Rect bands[4] = {{screen.x, screen.y, screen.w, mask.y - screen.y},
                                 {screen.x, my1, screen.w, sy1 - my1},
                                 {screen.x, mask.y, mask.x - screen.x, mask.h},
                                 {mx1, mask.y, sx1 - mx1, mask.h}};
            for (SDL_Rect& b : bands) {
                SDL_Rect clip;
                // A mask reaching past the screen gives bands of zero or negative size, which SDL
                // treats as empty, so they are skipped here.
                if (!SDL_IntersectRect(&b, &screen, &clip)) continue;
                setClip(clip);
                drawWorldItem(it, view, w.time);
            }
        }
        // Back to the whole view, or the next unmasked item would be cut by this one's clip.
        setClip(screen);
    }
}

// Bounding rectangle, in target pixels, of every enabled sprite mask; false when there is none.
bool Painter::maskRect(const World& w, const Affine& view, SDL_Rect& out) const {
    // Starts inside out, so the test after the walk can tell that no mask was found.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    w.forEachObject([&](Object& o) {
        auto* m = o.getComponent<SpriteMask>();
        if (!m || !m->enabled() || !o.activeInHierarchy()) return;
        Vec3 p = o.position(), s = o.lossyScale();
        float hw = std::fabs(m->size.x * s.x) / 2, hh = std::fabs(m->size.y * s.y) / 2;
        // The view turns y over, so the lower corner in the world is the higher one on the target;
        // taking the minimum and maximum of both puts that right.
        for (Vec2 c : {view.apply(p.x - hw, p.y - hh), view.apply(p.x + hw, p.y + hh)}) {
            x0 = std::min(x0, c.x);
            y0 = std::min(y0, c.y);
            x1 = std::max(x1, c.x);
            y1 = std::max(y1, c.y);
        }
    });
    if (x1 < x0) return false;
    // Rounded outwards so that partly covered pixels count: 10.2 to 20.5 becomes x 10 and width 21
    // - 10 = 11.
    out = {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1) - std::floor(x0)),
           int(std::ceil(y1) - std::floor(y0))};
    return true;
}

void Painter::drawWorldItem(const WorldItem& it, const Affine& view, double now) {
    if (it.sprite)
        drawSpriteRenderer(*it.sprite, view);
    else
        drawParticles(*it.particles, view, now);
}

void Painter::drawSpriteRenderer(const SpriteRenderer& sr, const Affine& view) {
    Vec2 px = spriteSize(sr.sprite);
    // A picture that cannot be loaded has size zero; it then takes one world unit each way, so the
    // magenta box has something to fill.
    if (px.x <= 0) px = {kPixelsPerUnit, kPixelsPerUnit};
    Affine m = view * sr.object().worldMatrix();
    // Multiplied on the right, so it mirrors the picture about its own centre before the object's
    // place and turn apply.
    if (sr.flipX) m = m * Affine{-1, 0, 0, 1, 0, 0};
    sprite(sr.sprite, m, px.x / kPixelsPerUnit, px.y / kPixelsPerUnit, sr.color);
}

// Particles are their sprite, size wide, turned by their rotation (world units, or UI pixels).
void Painter::drawParticles(const ParticleSystem& ps, const Affine& toTarget, double now) {
    // A member reused between systems, so it has to be emptied before each one.
    particles_.clear();
    ps.particlesAt(now, particles_);
    if (particles_.empty()) return;
    Vec2 px = spriteSize(ps.sprite);
    // Keeps the picture's shape: a 100 by 50 picture at size 2 is drawn 2 by 1. Without a picture
    // the box is square.
    float aspect = px.x > 0 ? px.y / px.x : 1;
    for (const auto& p : particles_) {
        Affine m = toTarget * Affine::trs(p.pos, p.rotation, {1, 1, 1});
        sprite(ps.sprite, m, p.size, p.size * aspect, p.color);
    }
}

// ---- UI ----

void Painter::drawUi(const Object& o, const Affine& canvasInv, double now) {
    // The object's own flag is enough here, as returning also skips its whole subtree.
    if (!o.activeSelf()) return;
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            drawImage(*img);
        else if (auto* txt = dynamic_cast<const Text*>(c.get()))
            drawText(*txt);
        else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get()))
            drawParticles(*ps, vp_.fromReference() * Affine{1, 0, 0, -1, kScreenW / 2, kScreenH / 2} * canvasInv, now);
    }
    // Children come after their parent's components, so they are drawn over it, and later siblings
    // over earlier ones.
    for (auto& ch : o.children())
        drawUi(*ch, canvasInv, now);
}

void Painter::drawImage(const Image& img) {
    Affine m = vp_.fromReference() * uiToScreen(img.object());
    float w = img.size.x, h = img.size.y;
    if (img.preserveAspect && !img.sprite.empty()) {
        Vec2 px = spriteSize(img.sprite);
        if (px.x > 0 && px.y > 0 && w > 0 && h > 0) {
            // The smaller ratio fits the picture inside the box: 100 by 100 in a box of 200 by 100
            // gives k = 1 and stays 100 by 100, centred.
            float k = std::min(w / px.x, h / px.y);
            w = px.x * k;
            h = px.y * k;
        }
    }
    float fill = img.fillMethod == "horizontal" ? img.fillAmount : 1;
    sprite(img.sprite, m, w, h, img.color, fill);
}

void Painter::drawText(const Text& t) {
    if (t.text.empty() || t.color.a <= 0) return;
    float k = vp_.scale; // rasterise at the target's pixel size, not the reference's
    // The key holds everything that changes the rendered pixels, in target pixels: font size 40 at
    // scale 1.5 becomes 60. The fill's alpha is left out and applied when the quad is drawn, so a
    // fading text keeps using one texture. An outline of 0 means none, and an unknown alignment
    // counts as centred.
    TextKey key{t.text,
                std::max(1, int(std::lround(float(t.fontSize) * k))),
                packColor({t.color.r, t.color.g, t.color.b, 1}),
                t.outline.a > 0 ? packColor(t.outline) : 0,
                std::max(1, int(std::lround(t.size.x * k))),
                t.align == "left"    ? 0
                : t.align == "right" ? 2
                                     : 1};
    const Texture* tex = textTexture(key, t.text);
    if (!tex) return;
    // Back from target pixels to reference units: 90 pixels at scale 1.5 are 60 units.
    float tw = float(tex->w) / k, th = float(tex->h) / k;
    // Aligns the texture, which is only as wide as its longest line, within the box. For a box of
    // 300 and a text of 100, left starts at -150, right at 50 and centre at -50.
    float x0 = key.align == 0 ? -t.size.x / 2 : key.align == 2 ? t.size.x / 2 - tw : -tw / 2;
    Affine m = vp_.fromReference() * uiToScreen(t.object());
    quad(tex, {0, 0, float(tex->w), float(tex->h)}, m.apply(x0, th / 2), m.apply(x0 + tw, th / 2),
         m.apply(x0, -th / 2), {1, 1, 1, t.color.a});
}

// Returns the font for a pixel size and outline width, opened on first use and cached. Null is
// cached too, so a font that will not open is reported once per size and outline.
TTF_Font* Painter::font(int px, int outline) {
    auto key = std::pair{px, outline};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // The search for the file runs once per painter, whatever its result.
    if (!fontLooked_) {
        fontLooked_ = true;
        if (FcConfig* cfg = FcInitLoadConfigAndFonts()) {
            FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(kFontPattern));
            FcConfigSubstitute(cfg, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult res;
            if (FcPattern* match = FcFontMatch(cfg, pat, &res)) {
                FcChar8* file = nullptr;
                // The string belongs to match, so it is taken over before match is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    fontFile_ = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pat);
            FcConfigDestroy(cfg);
        }
        std::error_code ec;
        if (fontFile_.empty() || !std::filesystem::exists(fontFile_, ec)) fontFile_ = kFontFallback;
        if (!std::filesystem::exists(fontFile_, ec)) {
            logError(std::string("no font found: looked for '") + kFontPattern +
                     "' through fontconfig and for " + kFontFallback + "; texts are not drawn");
            // An empty path marks that no font exists, which makes the opening below give null
            // without another message.
            fontFile_.clear();
        }
    }
    TTF_Font* f = ttf_ && !fontFile_.empty() ? TTF_OpenFont(fontFile_.c_str(), px) : nullptr;
    // The outline is a setting of the opened font, which is why the plain and the outlined one are
    // cached apart.
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    if (!f && ttf_ && !fontFile_.empty())
        logError("cannot open the font " + fontFile_ + ": " + TTF_GetError());
    fonts_[key] = f;
    return f;
}

// Greedy word wrap of one paragraph to at most wrap pixels a line.
static std::vector<std::string> wrapLine(TTF_Font* f, const std::string& para, int wrap) {
    std::vector<std::string> out;
    std::string line;
    size_t i = 0;
    // The bound includes the end, so an empty paragraph still gives one empty line and blank lines
    // keep their height.
    while (i <= para.size()) {
        size_t j = para.find(' ', i);
        if (j == std::string::npos) j = para.size();
        std::string word = para.substr(i, j - i);
        std::string tryLine = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        TTF_SizeUTF8(f, tryLine.c_str(), &w, &h);
        // A word too wide on its own stays whole on its line, since an empty line is not broken.
        // With wrap 100, words of 60, 30 and 50 and spaces of 8, the first two make 98 and fit,
        // and the third starts a new line.
        if (w > wrap && !line.empty()) {
            out.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        i = j + 1;
    }
    out.push_back(line);
    return out;
}

const Painter::Texture* Painter::textTexture(const TextKey& key, const std::string& text) {
    if (auto it = texts_.find(key); it != texts_.end()) {
        // Stamped at each use, so the clean-up in draw spares the texts still on screen.
        it->second.usedAt = frame_;
        return it->second.t.tex || it->second.t.surface ? &it->second.t : nullptr;
    }
    // Entered before rendering, so a text that fails leaves an empty entry and is not rendered
    // again while it stays cached.
    TextTexture& entry = texts_[key];
    entry.usedAt = frame_;
    // The outline grows with the font, one pixel for each 14 of its size and never less than one:
    // size 42 gives 3, size 10 gives 1.
    int outline = key.outline ? std::max(1, key.px / 14) : 0;
    TTF_Font* fill = font(key.px, 0);
    TTF_Font* edge = outline ? font(key.px, outline) : nullptr;
    if (!fill || (outline && !edge)) return nullptr;

    std::vector<std::string> lines;
    // Splits at line breaks before wrapping; a break at the very end adds an empty last line.
    for (size_t i = 0; i <= text.size();) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        for (auto& l : wrapLine(fill, text.substr(i, j - i), key.wrap))
            lines.push_back(l);
        i = j + 1;
    }
    auto unpack = [](uint32_t c) {
        return SDL_Color{Uint8(c >> 24), Uint8(c >> 16), Uint8(c >> 8), Uint8(c)};
    };
    std::vector<SDL_Surface*> rendered;
    // The width starts at 1 so that a text of empty lines still gets a valid surface. The outline
    // adds its width above and below the line.
    int width = 1, skip = TTF_FontLineSkip(fill), lineH = TTF_FontHeight(fill) + 2 * outline;
    for (auto& l : lines) {
        SDL_Surface* s = nullptr;
        if (!l.empty()) {
            SDL_Surface* f = TTF_RenderUTF8_Blended(fill, l.c_str(), unpack(key.fill));
            s = edge && f ? TTF_RenderUTF8_Blended(edge, l.c_str(), unpack(key.outline)) : f;
            if (s && s != f) {
                // The outlined glyphs reach out by the outline's width on each side, so the fill
                // is shifted by that much to sit in their middle.
                SDL_Rect at{outline, outline, f->w, f->h};
                SDL_SetSurfaceBlendMode(f, SDL_BLENDMODE_BLEND);
                SDL_BlitSurface(f, nullptr, s, &at);
                SDL_FreeSurface(f);
            }
        }
        // An empty line is kept as null, because the index of a line gives its height in the
        // picture.
        rendered.push_back(s);
        if (s) width = std::max(width, s->w);
    }
    // Lines are spaced by skip and only the last counts in full: three lines with skip 40 and line
    // height 46 need 2 * 40 + 46 = 126.
    int height = skip * int(lines.size() - 1) + lineH;
    SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (all) {
        SDL_FillRect(all, nullptr, 0);
        for (size_t i = 0; i < rendered.size(); ++i) {
            SDL_Surface* s = rendered[i];
            if (!s) continue;
            // Lines are aligned against the widest one here; drawText then aligns the whole
            // picture in its box.
            int x = key.align == 0 ? 0 : key.align == 2 ? width - s->w : (width - s->w) / 2;
            SDL_Rect at{x, int(i) * skip, s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE); // straight copy: no dark fringe
            SDL_BlitSurface(s, nullptr, all, &at);
        }
    }
    for (SDL_Surface* s : rendered)
        if (s) SDL_FreeSurface(s);
    // adopt takes over the joined surface, so it is not freed here.
    if (!all || !adopt(all, entry.t)) return nullptr;
    return &entry.t;
}

} // namespace pt
