// DrawList: the scene walked into draw commands; the sprite catalogue; damage between frames.
#include "DrawList.h"

#include "AssetCache.h"

#include "Checked.h"
#include "Components.h"
#include "DataFolder.h"
#include "Journal.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace pt {

// ---- sprite catalogue ----

// Size from a PNG's header (its IHDR chunk), for a sprite the build's index does not list.
static bool pngFileSize(const std::string& file, int& w, int& h) {
    // A PNG opens with an 8-byte signature, the IHDR chunk's length and type (8 bytes), then width
    // and height (4 each), so 24 bytes are enough to measure it.
    ReadResult r = readRegular(file, kMaxPictureBytes, 24);
    return r.status == ReadStatus::Ok && pngSize(r.text, w, h) && w < 65536 && h < 65536;
}

// The index of the data folder in use, read once per world like every other asset.
const SpriteCatalog& SpriteCatalog::shared() {
    static AssetCache<SpriteCatalog> catalogs;
    return catalogs.get(assetPath("sprites/index.list"), [](const std::string& file) {
        SpriteCatalog cat;
        std::string err;
        // A failed load is a warning, not an error: the catalogue is still returned with the
        // entries read before the failure, and find() measures the others from their files.
        if (!cat.load(file, err)) logWarning(err + "; sprites are measured as drawn");
        return cat;
    });
}

// Reads one sprite per line and skips empty lines. The first malformed line, or one with a width
// or height of zero or less, ends the load with its line number in err; entries before it stay.
// When a name occurs twice the later line wins.
bool SpriteCatalog::load(const std::string& file, std::string& err) {
    ReadResult r = readRegular(file, kMaxSpriteIndexBytes);
    if (r.status != ReadStatus::Ok) {
        err = file + ": cannot read the sprite index: " +
              (r.status == ReadStatus::Missing ? std::string("there is no such file") : r.why);
        return false;
    }
    std::istringstream in(r.text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        std::istringstream ls(line);
        std::string name;
        SpriteInfo s;
        int opaque = 0;
        if (!(ls >> name >> s.w >> s.h >> s.trim.x >> s.trim.y >> s.trim.w >> s.trim.h >> opaque) ||
            s.w <= 0 || s.h <= 0) {
            err = file + ":" + std::to_string(n) + ": not 'NAME W H TRIMX TRIMY TRIMW TRIMH OPAQUE'";
            return false;
        }
        s.opaque = opaque != 0;
        sprites_[name] = s;
    }
    return true;
}

// True the first time a sprite turns out missing in this run: one warning, however many frames.
static bool reportMissing(const std::string& sprite) {
    static std::set<std::string> reported;
    return reported.insert(sprite).second;
}

// Looks in the index first, then measures the PNG. A name that cannot be a file, or a file that
// cannot be measured, gives a default SpriteInfo rather than an error, and sprite() draws its box
// for that.
const SpriteInfo& SpriteCatalog::find(const std::string& name) const {
    static AssetCache<SpriteInfo> measured; // not in the index: measured from the file once
    static const SpriteInfo kNone{};
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second;
    std::string file;
    try {
        file = namedAsset("sprites", name, ".png");
    } catch (const std::invalid_argument& e) {
        if (reportMissing(name))
            logWarning(std::string("sprite ") + e.what() + "; drawing a magenta box instead");
        return kNone;
    }
    return measured.get(file, [&name](const std::string& file) {
        SpriteInfo s;
        if (pngFileSize(file, s.w, s.h)) {
            s.trim = {0, 0, s.w, s.h};
        } else {
            // The failed read may already have written a width or height, so both are put back to
            // their defaults.
            s = {};
            if (reportMissing(name))
                logWarning("sprite '" + printable(name) + "' cannot be loaded from " + file +
                           " (missing, or not a PNG); drawing a magenta box instead");
        }
        return s;
    });
}

// ---- building the list ----

namespace {

uint32_t packColor(Color c) {
    return uint32_t(colorByte(c.r)) << 24 | uint32_t(colorByte(c.g)) << 16 | uint32_t(colorByte(c.b)) << 8 |
           colorByte(c.a);
}

// A world-space thing to draw, in sort order.
struct WorldItem {
    int order;
    int layer;
    // One of these two is set and the other is null; drawWorldItem chooses by testing sprite. The
    // components belong to their objects, so the scene must not change while the list is built.
    const SpriteRenderer* sprite;
    const ParticleSystem* particles;
};

// Walks one world into one DrawList. It serves a single build(): items_, cameras_ and spriteRefs_
// are filled as it goes and not cleared. Everything drawn ends in quad() or drawText(), which
// stamp each command with the current clip_, so setClip must have run before the first of them.
class Builder {
  public:
    Builder(const World& w, const Viewport& vp, const SpriteCatalog& cat, DrawList& out)
        : w_(w), vp_(vp), cat_(cat), out_(out) {}
    void build();

  private:
    void setClip(const PixelRect& r);
    void quad(DrawCommand::Kind kind, uint32_t ref, float sx, float sy, float sw, float sh, Vec2 p0, Vec2 p1,
              Vec2 p2, Color c);
    void sprite(const std::string& name, const Affine& m, float w, float h, Color c, float fill = 1,
                bool bleed = false);
    void bleedEdges(uint32_t ref, float tx0, float ty0, float tx1, float ty1, Vec2 a, Vec2 b, Color c);
    uint32_t spriteRef(const std::string& name, const SpriteInfo& info);
    void collectWorld();
    void drawCamera(const Camera& cam);
    void drawWorldItem(const WorldItem& it, const Affine& view);
    void drawSpriteRenderer(const SpriteRenderer& sr, const Affine& view);
    void drawParticles(const ParticleSystem& ps, const Affine& toTarget);
    void drawUi(const Object& o, const Affine& canvasToTarget);
    void drawImage(const Image& img);
    void drawText(const Text& t);
    bool maskRect(const Affine& view, PixelRect& out) const;

    const World& w_;
    const Viewport& vp_;
    const SpriteCatalog& cat_;
    DrawList& out_;
    uint32_t clip_ = 0;
    bool ambient_ = false; // drawing particles
    std::map<std::string, uint32_t> spriteRefs_;
    std::vector<WorldItem> items_;
    std::vector<const Camera*> cameras_;
    std::vector<ParticleSystem::Particle> particles_;
};

// Commands name their clip by index. A rectangle equal to the last one added is reused; going back
// to an earlier one after a different one adds it again, which is why sameCommand compares
// rectangles and not indices.
void Builder::setClip(const PixelRect& r) {
    if (out_.clips.empty() || !(out_.clips.back() == r)) out_.clips.push_back(r);
    clip_ = uint32_t(out_.clips.size() - 1);
}

// Gives each sprite name one index per list, in order of first use: the first name gets 0, the
// next new one 1. The index is taken from the size before the push, so it is the place the entry
// then lands in.
uint32_t Builder::spriteRef(const std::string& name, const SpriteInfo& info) {
    auto [it, fresh] = spriteRefs_.try_emplace(name, uint32_t(out_.sprites.size()));
    if (fresh) out_.sprites.push_back({name, info.w, info.h, info.opaque});
    return it->second;
}

// One picture; nothing for an invisible or squashed one.
void Builder::quad(DrawCommand::Kind kind, uint32_t ref, float sx, float sy, float sw, float sh, Vec2 p0,
                   Vec2 p1, Vec2 p2, Color c) {
    if (colorByte(c.a) == 0) return;
    Vec2 ex{p1.x - p0.x, p1.y - p0.y}, ey{p2.x - p0.x, p2.y - p0.y};
    // The cross product of the two edges is the picture's area in target pixels, negative when
    // mirrored. The separate finite test is needed because a NaN passes the comparison with 1e-3.
    float cross = ex.x * ey.y - ex.y * ey.x;
    if (std::fabs(cross) < 1e-3f || !std::isfinite(cross)) return; // scaled to nothing
    out_.commands.push_back({kind, ref, clip_, ambient_, sx, sy, sw, sh, p0, p1, p2, c});
}

// A sprite of local size w x h (centred, y up) through m; magenta when its PNG is missing. A
// bleeding sprite (a background) carries its edges out to the screen's.
void Builder::sprite(const std::string& name, const Affine& m, float w, float h, Color c, float fill,
                     bool bleed) {
    fill = std::clamp(fill, 0.f, 1.f);
    if (fill <= 0) return;
    // An empty name is not an error: it draws a plain rectangle in the colour given, while a named
    // sprite that cannot be measured turns magenta and keeps its alpha.
    const SpriteInfo* t = name.empty() ? nullptr : &cat_.find(name);
    if (!t || !t->ok()) {
        if (!name.empty()) c = {1, 0, 1, c.a}; // missing picture: loud, not fatal
        // The box is cut from the right like a picture would be: with w 100 and fill 0.25 it runs
        // from -50 to -25.
        float x1 = -w / 2 + w * fill;
        quad(DrawCommand::Fill, 0, 0, 0, 1, 1, m.apply(-w / 2, h / 2), m.apply(x1, h / 2),
             m.apply(-w / 2, -h / 2), c);
        return;
    }
    // Only the visible texels: the trimmed box, cut at the fill.
    float tx0 = float(t->trim.x), ty0 = float(t->trim.y), ty1 = float(t->trim.y + t->trim.h);
    // Fill counts from the untrimmed width. For a picture 100 texels wide, trimmed to 10..90, a
    // fill of 0.5 draws texels 10..50, and a fill of 0.1 draws nothing, as the visible part starts
    // there.
    float tx1 = std::min(float(t->trim.x + t->trim.w), float(t->w) * fill);
    if (tx1 <= tx0 || ty1 <= ty0) return;
    // Maps a texel, counted from the top left with y down, to the local box, centred with y up. At
    // w = 2, texel 50 of 100 lands on x = 0.
    auto at = [&](float tx, float ty) {
        return m.apply(-w / 2 + tx / float(t->w) * w, h / 2 - ty / float(t->h) * h);
    };
    uint32_t ref = spriteRef(name, *t);
    quad(DrawCommand::Sprite, ref, tx0, ty0, tx1 - tx0, ty1 - ty0, at(tx0, ty0), at(tx1, ty0), at(tx0, ty1),
         c);
    // The cells around the box are upright rectangles, so the edges are carried out just when the
    // matrix has no rotation or skew.
    if (bleed && std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f)
        bleedEdges(ref, tx0, ty0, tx1, ty1, at(tx0, ty0), at(tx1, ty1), c);
}

// The eight cells around a sprite's box (a top-left, b bottom-right, target pixels) out to the
// screen's edges, each filled with the sprite's outermost row, column or corner texel stretched.
void Builder::bleedEdges(uint32_t ref, float tx0, float ty0, float tx1, float ty1, Vec2 a, Vec2 b, Color c) {
    if (!(a.x < b.x && a.y < b.y)) return; // turned over: no edges to carry out
    PixelRect t = vp_.target();
    // The grid lines of a 3 by 3 grid with the sprite in the middle. On a target 1080 wide with
    // the sprite from 100 to 980 they are 0, 100, 980, 1080. Where the sprite already reaches past
    // the screen's edge, min and max make the outer cell zero wide and the loop skips it.
    float xs[4] = {std::min(float(t.x), a.x), a.x, b.x, std::max(float(t.x + t.w), b.x)};
    float ys[4] = {std::min(float(t.y), a.y), a.y, b.y, std::max(float(t.y + t.h), b.y)};
    // Start and length of the texels for each column and row of the grid: one texel for the outer
    // cells, the whole visible span for the middle ones.
    float sxs[3][2] = {{tx0, 1}, {tx0, tx1 - tx0}, {tx1 - 1, 1}};
    float sys[3][2] = {{ty0, 1}, {ty0, ty1 - ty0}, {ty1 - 1, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if ((i == 1 && j == 1) || xs[i + 1] - xs[i] < 0.5f || ys[j + 1] - ys[j] < 0.5f) continue;
            quad(DrawCommand::Sprite, ref, sxs[i][0], sys[j][0], sxs[i][1], sys[j][1], {xs[i], ys[j]},
                 {xs[i + 1], ys[j]}, {xs[i], ys[j + 1]}, c);
        }
}

// Order is what puts things on top: cameras by depth, then the canvases, then the cameras with
// overUI. Every one of them draws from the same items_, so collectWorld must come first.
void Builder::build() {
    out_.clear();
    out_.viewport = vp_;
    collectWorld();
    const Camera* main = nullptr;
    // Searched before the sort by depth, so that the first enabled main camera in scene order
    // gives the background, whatever its depth.
    for (const Camera* c : cameras_)
        if (c->object().tag == "MainCamera") {
            main = c;
            break;
        }
    out_.background = main ? main->background : Color{0, 0, 0, 1};
    out_.background.a = 1;
    setClip(vp_.target()); // the whole screen is the picture: no bars

    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (const Camera* c : cameras_)
        if (!c->overUI) drawCamera(*c);
    for (Object* canvas : canvasesInOrder(w_))
        drawUi(*canvas, vp_.fromReference() * screenMatrix(*canvas) * canvas->worldMatrix().inverse());
    for (const Camera* c : cameras_)
        if (c->overUI) drawCamera(*c);
}

// Gathers the enabled cameras and the world's sprites and particle systems from active objects.
// Cameras are tested before the canvas check, so one inside a canvas still counts. A particle
// system that has not been played (playedAt below 0) is left out.
void Builder::collectWorld() {
    w_.forEachObject([&](Object& o) {
        if (!o.activeInHierarchy()) return;
        bool ui = canvasOf(o) != nullptr;
        for (auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* cam = dynamic_cast<const Camera*>(c.get())) {
                cameras_.push_back(cam);
            } else if (ui) {
                continue; // drawn with its canvas
            } else if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get())) {
                if (!sr->sprite.empty()) items_.push_back({sr->sortingOrder, sr->layer, sr, nullptr});
            } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
                if (ps->playedAt >= 0) items_.push_back({ps->sortingOrder, ps->layer, nullptr, ps});
            }
        }
    });
    // Sorted by order alone, with ties left in scene order; the layer plays no part here, since
    // drawCamera filters by it.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
}

void Builder::drawCamera(const Camera& cam) {
    Vec3 pos = cam.object().position();
    if (auto* shake = cam.object().getComponent<CameraShake>(); shake && shake->enabled())
        pos = pos + shake->offset(w_.time);
    float ppu = cam.pixelsPerUnit();
    // World to target: centres the view on pos and turns y over, as the world's y goes up and the
    // screen's down. With ppu 100 and the camera at (2, 0), the point (3, 1) lands 100 reference
    // pixels right of the centre and 100 above it.
    Affine view =
        vp_.fromReference() * Affine{ppu, 0, 0, -ppu, kScreenW / 2 - pos.x * ppu, kScreenH / 2 + pos.y * ppu};
    PixelRect screen = vp_.target(), mask{};
    bool hasMask = false, maskLooked = false;
    for (const WorldItem& it : items_) {
        if (std::find(cam.layers.begin(), cam.layers.end(), it.layer) == cam.layers.end()) continue;
        const std::string* how = it.sprite ? &it.sprite->maskInteraction : nullptr;
        if (!how || *how == "none" || how->empty()) {
            drawWorldItem(it, view);
            continue;
        }
        // The mask's rectangle depends on this camera's view, so it is worked out once per camera,
        // at the first item that asks for it.
        if (!maskLooked) {
            hasMask = maskRect(view, mask);
            maskLooked = true;
        }
        if (*how == "visibleInsideMask") {
            // With no mask in the scene, an inside-mask sprite has nowhere to show and is skipped.
            PixelRect clip = hasMask ? mask.intersect(screen) : PixelRect{};
            if (clip.empty()) continue;
            setClip(clip);
            drawWorldItem(it, view);
        } else if (!hasMask) {
            drawWorldItem(it, view);
        } else {
            // Outside the mask: the four bands around its rectangle.
            int mx1 = mask.x + mask.w, my1 = mask.y + mask.h, sx1 = screen.x + screen.w,
                sy1 = screen.y + screen.h;
            // For a screen 100 x 200 at the origin and a mask at (20, 50) sized 30 x 40, the bands
            // are 100 x 50 above, 100 x 110 below from y 90, 20 x 40 to the left and 50 x 40 to
            // the right. They do not overlap, so a translucent sprite is not blended twice on a
            // pixel.
            PixelRect bands[4] = {{screen.x, screen.y, screen.w, mask.y - screen.y},
                                  {screen.x, my1, screen.w, sy1 - my1},
                                  {screen.x, mask.y, mask.x - screen.x, mask.h},
                                  {mx1, mask.y, sx1 - mx1, mask.h}};
            for (PixelRect& b : bands) {
                PixelRect clip = b.empty() ? PixelRect{} : b.intersect(screen);
                if (clip.empty()) continue;
                setClip(clip);
                drawWorldItem(it, view);
            }
        }
        // Unmasked items and the fade below do not set a clip of their own, so the full screen has
        // to be restored here.
        setClip(screen);
    }
    // Reduced motion: the shake's gentle fade, a dim over this camera's picture.
    if (auto* shake = cam.object().getComponent<CameraShake>(); shake && shake->enabled())
        if (float a = shake->fadeAlpha(w_.time); a > 0) {
            PixelRect t = vp_.target();
            quad(DrawCommand::Fill, 0, 0, 0, 1, 1, {float(t.x), float(t.y)}, {float(t.x + t.w), float(t.y)},
                 {float(t.x), float(t.y + t.h)}, {0, 0, 0, a});
        }
}

// Bounding rectangle, in target pixels, of every enabled sprite mask; false when there is none.
bool Builder::maskRect(const Affine& view, PixelRect& out) const {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    w_.forEachObject([&](Object& o) {
        auto* m = o.getComponent<SpriteMask>();
        if (!m || !m->enabled() || !o.activeInHierarchy()) return;
        Vec3 p = o.position(), s = o.lossyScale();
        float hw = std::fabs(m->size.x * s.x) / 2, hh = std::fabs(m->size.y * s.y) / 2;
        for (Vec2 c : {view.apply(p.x - hw, p.y - hh), view.apply(p.x + hw, p.y + hh)}) {
            x0 = std::min(x0, c.x);
            y0 = std::min(y0, c.y);
            x1 = std::max(x1, c.x);
            y1 = std::max(y1, c.y);
        }
    });
    // The starting bounds are inside out, so they are still crossed when no mask was met.
    if (x1 < x0) return false;
    // Rounded outwards to whole pixels: 10.3 to 20.2 becomes x 10, width 11.
    out = {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1) - std::floor(x0)),
           int(std::ceil(y1) - std::floor(y0))};
    return true;
}

void Builder::drawWorldItem(const WorldItem& it, const Affine& view) {
    if (it.sprite)
        drawSpriteRenderer(*it.sprite, view);
    else
        drawParticles(*it.particles, view);
}

// A picture's world size is its pixel size over kPixelsPerUnit; a missing one gets a box of one
// unit. flipX is multiplied in last, so it applies first and mirrors the picture about its own
// centre, not about the object's parent or the world.
void Builder::drawSpriteRenderer(const SpriteRenderer& sr, const Affine& view) {
    const SpriteInfo& info = cat_.find(sr.sprite);
    Vec2 px = info.ok() ? Vec2{float(info.w), float(info.h)} : Vec2{kPixelsPerUnit, kPixelsPerUnit};
    Affine m = view * sr.object().worldMatrix();
    if (sr.flipX) m = m * Affine{-1, 0, 0, 1, 0, 0};
    sprite(sr.sprite, m, px.x / kPixelsPerUnit, px.y / kPixelsPerUnit, sr.color, 1, sr.bleed);
}

// Particles are their sprite, size wide, turned by their rotation (world units, or UI pixels).
void Builder::drawParticles(const ParticleSystem& ps, const Affine& toTarget) {
    particles_.clear();
    ps.particlesAt(w_.time, particles_);
    if (particles_.empty()) return;
    const SpriteInfo& info = cat_.find(ps.sprite);
    // Keeps the picture's shape: a 64 x 32 sprite at size 0.4 is drawn 0.2 high.
    float aspect = info.ok() ? float(info.h) / float(info.w) : 1;
    // Marks the commands made in this loop so that damage() can tell a frame where just particles
    // moved; it must be off again before anything else is drawn.
    ambient_ = true;
    for (const auto& p : particles_) {
        Affine m = toTarget * Affine::trs(p.pos, p.rotation, {1, 1, 1});
        sprite(ps.sprite, m, p.size, p.size * aspect, p.color);
    }
    ambient_ = false;
}

// ---- UI ----

// canvasToTarget: the canvas's own units to target pixels (its particles are drawn in them).
void Builder::drawUi(const Object& o, const Affine& canvasToTarget) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            drawImage(*img);
        else if (auto* txt = dynamic_cast<const Text*>(c.get()))
            drawText(*txt);
        else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get()))
            drawParticles(*ps, canvasToTarget);
    }
    for (auto& ch : o.children())
        drawUi(*ch, canvasToTarget);
}

void Builder::drawImage(const Image& img) {
    Affine m = vp_.fromReference() * uiToScreen(img.object());
    float w = img.size.x, h = img.size.y;
    if (img.preserveAspect && !img.sprite.empty()) {
        const SpriteInfo& px = cat_.find(img.sprite);
        if (px.ok() && w > 0 && h > 0) {
            // The smaller ratio fits the whole picture in the box: 200 x 100 in a box of 100 x 100
            // gives k 0.5 and a size of 100 x 50.
            float k = std::min(w / float(px.w), h / float(px.h));
            w = float(px.w) * k;
            h = float(px.h) * k;
        }
    }
    float fill = img.fillMethod == "horizontal" ? img.fillAmount : 1;
    sprite(img.sprite, m, w, h, img.color, fill, img.bleed);
}

// Adds a text run and a command pointing at it. The command carries no corners, because the size
// of the rendered text is not known yet; placeText works them out from it.
void Builder::drawText(const Text& t) {
    if (t.text.empty() || t.color.a <= 0) return;
    float k = vp_.scale; // rendered at the target's pixel size, not the reference's
    TextRun run;
    run.text = t.text;
    // A font size of 48 at scale 0.5 is rendered at 24 pixels; the lower bound of 1 keeps tiny
    // scales from asking for size 0.
    run.px = std::max(1, int(std::lround(float(t.fontSize) * k)));
    // The fill is packed opaque and the label's alpha travels apart from it, in run.alpha and the
    // command's colour.
    run.fill = packColor({t.color.r, t.color.g, t.color.b, 1});
    run.outline = t.outline.a > 0 ? packColor(t.outline) : 0;
    run.wrap = std::max(1, int(std::lround(t.size.x * k)));
    run.align = t.align == "left" ? 0 : t.align == "right" ? 2 : 1;
    run.scale = k;
    run.boxW = t.size.x;
    run.alpha = t.color.a;
    run.toTarget = vp_.fromReference() * uiToScreen(t.object());
    // An alpha above 0 can still round to byte 0; leaving before the push keeps a run without a
    // command out of the list.
    if (colorByte(run.alpha) == 0) return;
    out_.texts.push_back(std::move(run));
    DrawCommand c;
    c.kind = DrawCommand::Text;
    c.ref = uint32_t(out_.texts.size() - 1);
    c.clip = clip_;
    c.color = {1, 1, 1, t.color.a};
    out_.commands.push_back(c);
}

} // namespace

void buildDrawList(const World& w, const Viewport& vp, const SpriteCatalog& sprites, DrawList& out) {
    Builder(w, vp, sprites, out).build();
}

// Turns the rendered size back into reference pixels and aligns it in the box. A texture 150 wide
// at scale 0.5 is 300 units; in a box of 400 it starts at -200 for left, -150 for centre and -100
// for right. The corners are top left, top right and bottom left.
void placeText(const TextRun& t, int texW, int texH, Vec2& p0, Vec2& p1, Vec2& p2) {
    float tw = float(texW) / t.scale, th = float(texH) / t.scale;
    float x0 = t.align == 0 ? -t.boxW / 2 : t.align == 2 ? t.boxW / 2 - tw : -tw / 2;
    p0 = t.toTarget.apply(x0, th / 2);
    p1 = t.toTarget.apply(x0 + tw, th / 2);
    p2 = t.toTarget.apply(x0, -th / 2);
}

// Adds to out without clearing it, and includes inactive objects and disabled components, so a
// picture that is shown later is listed too.
void spritesInUse(const World& w, std::set<std::string>& out) {
    w.forEachObject([&](Object& o) {
        for (auto& c : o.components()) {
            const std::string* name = nullptr;
            if (auto* sr = dynamic_cast<const SpriteRenderer*>(c.get()))
                name = &sr->sprite;
            else if (auto* img = dynamic_cast<const Image*>(c.get()))
                name = &img->sprite;
            else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get()))
                name = &ps->sprite;
            if (name && !name->empty()) out.insert(*name);
        }
    });
}

// ---- comparing frames ----

void DrawList::clear() {
    clips.clear();
    sprites.clear();
    texts.clear();
    commands.clear();
}

PixelRect DrawList::bounds(const DrawCommand& c) const {
    const PixelRect& clip = clips[c.clip];
    // Text has no corners of its own here, so its whole clip counts as touched.
    if (c.kind == DrawCommand::Text) return clip;
    // The fourth corner of the parallelogram; a rotated picture may reach furthest there.
    Vec2 p3{c.p1.x + c.p2.x - c.p0.x, c.p1.y + c.p2.y - c.p0.y};
    float x0 = std::min({c.p0.x, c.p1.x, c.p2.x, p3.x}), x1 = std::max({c.p0.x, c.p1.x, c.p2.x, p3.x});
    float y0 = std::min({c.p0.y, c.p1.y, c.p2.y, p3.y}), y1 = std::max({c.p0.y, c.p1.y, c.p2.y, p3.y});
    // A pixel more all round: filtering reaches one texel past the edge.
    int ix0 = int(std::floor(std::max(x0, -1e6f))) - 1, iy0 = int(std::floor(std::max(y0, -1e6f))) - 1;
    int ix1 = int(std::ceil(std::min(x1, 1e6f))) + 1, iy1 = int(std::ceil(std::min(y1, 1e6f))) + 1;
    // With edges at 10.2 and 20.5 the box runs from 9 to 22, 13 pixels wide, before the clip cuts
    // it.
    return PixelRect{ix0, iy0, ix1 - ix0, iy1 - iy0}.intersect(clip);
}

// Two commands draw the same when they are equal and name the same sprite or text run.
static bool sameCommand(const DrawList& a, const DrawCommand& ca, const DrawList& b, const DrawCommand& cb) {
    if (!(ca.kind == cb.kind && ca.ambient == cb.ambient && ca.sx == cb.sx && ca.sy == cb.sy &&
          ca.sw == cb.sw && ca.sh == cb.sh && ca.p0 == cb.p0 && ca.p1 == cb.p1 && ca.p2 == cb.p2 &&
          ca.color == cb.color && a.clips[ca.clip] == b.clips[cb.clip]))
        return false;
    // An index follows from the order in which its own list met the sprites, so equal pictures can
    // have different refs in two frames; the name or the run's content decides.
    if (ca.kind == DrawCommand::Sprite) return a.sprites[ca.ref].name == b.sprites[cb.ref].name;
    if (ca.kind == DrawCommand::Text) return a.texts[ca.ref] == b.texts[cb.ref];
    return true;
}

// Returns the rectangle to redraw to get from the frame before to this one, empty when both draw
// the same. A changed viewport or background means the whole target. ambientOnly, if given,
// becomes true when there is damage and particles alone caused it.
PixelRect DrawList::damage(const DrawList& before, bool* ambientOnly) const {
    PixelRect all{0, 0, viewport.targetW, viewport.targetH};
    if (ambientOnly) *ambientOnly = false;
    if (!(viewport == before.viewport) || !(background == before.background)) return all;
    // The commands the two frames share at the start and at the end draw the same; what lies
    // between them, in either frame, may differ.
    size_t n = commands.size(), m = before.commands.size(), head = 0, tail = 0;
    while (head < n && head < m && sameCommand(*this, commands[head], before, before.commands[head]))
        ++head;
    // Bounded by what head left over, so no command is matched twice. If one command is inserted
    // at index 2 of five, head is 2 and tail 3, leaving the new one and nothing from the old
    // frame.
    while (tail < n - head && tail < m - head &&
           sameCommand(*this, commands[n - 1 - tail], before, before.commands[m - 1 - tail]))
        ++tail;
    PixelRect d;
    bool ambient = true;
    for (size_t i = head; i < n - tail; ++i) {
        d = d.unite(bounds(commands[i]));
        ambient = ambient && commands[i].ambient;
    }
    // The old frame's commands count as well, since a picture that moved or went away must be
    // cleared from its former place. Their bounds come from before, whose clip list their indices
    // belong to.
    for (size_t i = head; i < m - tail; ++i) {
        d = d.unite(before.bounds(before.commands[i]));
        ambient = ambient && before.commands[i].ambient;
    }
    if (ambientOnly) *ambientOnly = ambient && !d.empty();
    return d;
}

} // namespace pt
