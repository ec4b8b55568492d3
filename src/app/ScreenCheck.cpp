// ScreenCheck: pressables and texts of a scene at one screen shape.
#include "ScreenCheck.h"

#include "engine/Components.h"
#include "engine/DrawList.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "engine/backend/Offscreen.h"
#include "game/core/SafeArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pt {

namespace {

std::string num(float v) {
    return std::to_string(int(std::lround(v)));
}

std::string rectText(const ScreenRect& r) {
    return "x " + num(r.x0) + ".." + num(r.x1) + ", y " + num(r.y0) + ".." + num(r.y1);
}

// Things the player presses: an interactable button's image, a world object's collider that
// takes pointer presses.
bool pressRect(const Object& o, ScreenRect& out) {
    if (!o.activeInHierarchy()) return false;
    if (auto* b = o.getComponent<Button>(); b && b->enabled() && b->interactable) {
        auto* img = o.getComponent<Image>();
        if (!img || !img->enabled() || !img->raycastTarget) return false;
        out = screenRect(o, {0, 0}, img->size);
        return true;
    }
    if (auto* pe = o.getComponent<PointerEvents>(); pe && pe->enabled())
        if (auto* box = o.getComponent<BoxCollider2D>(); box && box->enabled()) {
            out = screenRect(o, box->offset, box->size);
            return true;
        }
    return false;
}

// WCAG's relative luminance of an sRGB colour, 0xRRGGBB.
float luminance(uint32_t rgb) {
    auto lin = [](uint32_t byte) {
        float c = float(byte & 0xff) / 255.f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(rgb >> 16) + 0.7152f * lin(rgb >> 8) + 0.0722f * lin(rgb);
}

uint32_t rgbOf(const Color& c) {
    return uint32_t(colorByte(c.r)) << 16 | uint32_t(colorByte(c.g)) << 8 | colorByte(c.b);
}

class ShapeCheck {
  public:
    ShapeCheck(World& w, const CheckShape& s, const std::function<void(const Object&, const std::string&)>& p,
               OffscreenFrame* frame)
        : w_(w), shape_(s), problem_(p), frame_(frame) {
        const Viewport& vp = w.screen;
        cssPerRef_ = vp.scale * shape_.cssWidth / float(vp.targetW);
    }

    // The state the scene starts in, then each panel it opens later.
    void run() {
        look(nullptr, "");
        for (const char* path : {"/MenuCanvas/LevelList", "/Manager/Canvas/SettingsScreen",
                                 "/Manager/Canvas/LevelCompletePanel"})
            if (Object* o = w_.findPath(path); o && !o->activeSelf()) open(*o);
    }

    // A card already on screen: laid out, then looked at alone.
    void card(const Object& card, const std::string& state, bool bannerBeneath) {
        bannerBeneath_ = bannerBeneath;
        w_.step(1.0 / 60);
        look(&card, state);
    }

  private:
    // Opens a panel (its buttons grown to their full size, as its story shows them), looks at
    // what it holds, and closes it again.
    void open(Object& panel) {
        panel.setActive(true);
        std::vector<std::pair<Object*, Vec3>> grown;
        w_.forEachObject([&](Object& o) {
            if (o.isDescendantOf(&panel) && (o.localScale.x == 0 || o.localScale.y == 0)) {
                grown.push_back({&o, o.localScale});
                o.localScale = {1, 1, 1};
            }
        });
        w_.step(1.0 / 60); // its anchors laid out
        look(&panel, " with " + panel.name + " open");
        for (auto& [o, s] : grown)
            o->localScale = s;
        panel.setActive(false);
        w_.step(1.0 / 60);
    }

    void look(const Object* within, const std::string& state) {
        const std::string where = " at " + std::string(shape_.name) + state;
        struct Press {
            Object* o;
            ScreenRect r;
        };
        std::vector<Press> presses;
        w_.forEachObject([&](Object& o) {
            ScreenRect r;
            if ((!within || o.isDescendantOf(within)) && pressRect(o, r)) presses.push_back({&o, r});
        });
        ScreenRect safe = w_.screen.safe();
        for (auto& p : presses) {
            if (!safe.contains(p.r, 1))
                problem_(*p.o, "pressable (" + rectText(p.r) + ") lies outside the safe screen (" +
                                   rectText(safe) + ")" + where);
            float shorter = std::min(p.r.w(), p.r.h()) * cssPerRef_;
            if (shorter < kMinTouchCss - 0.5f)
                problem_(*p.o, "pressable is " + num(shorter) + " CSS px on its shorter side, under " +
                                   num(kMinTouchCss) + where);
        }
        for (size_t i = 0; i < presses.size(); ++i)
            for (size_t j = i + 1; j < presses.size(); ++j) {
                const Press &a = presses[i], &b = presses[j];
                if (a.o->isDescendantOf(b.o) || b.o->isDescendantOf(a.o) || !a.r.overlaps(b.r, 1)) continue;
                problem_(*b.o, "pressable lies under " + a.o->path() + where);
            }
        w_.forEachObject([&](Object& o) {
            auto* t = o.getComponent<Text>();
            if (!t || !t->enabled() || t->text.empty() || !o.activeInHierarchy()) return;
            if (within && !o.isDescendantOf(within)) return;
            Affine m = uiToScreen(o);
            float px = float(t->fontSize) * std::hypot(m.c, m.d) * cssPerRef_;
            if (o.lossyScale().y != 0 && px < kMinTextCss - 0.25f)
                problem_(o, "text is " + std::to_string(px).substr(0, 4) + " CSS px high, under " +
                                num(kMinTextCss) + where);
        });
        if (bannerBeneath_) banner(within, where);
        if (frame_) contrast(within, where);
    }

    // Each text against what is drawn behind it: the scene drawn with every text hidden, the
    // pixels under the text's lines (its ink box, as it is aligned in its box), their median by
    // luminance. An outlined text's letters are its fill with a narrow outline: either colour
    // may carry the contrast. A text fading in is judged by its colour at rest (opaque).
    void contrast(const Object* within, const std::string& where) {
        struct Shown {
            Object* o;
            Text* t;
            float alpha;
        };
        std::vector<Shown> texts;
        w_.forEachObject([&](Object& o) {
            auto* t = o.getComponent<Text>();
            if (!t || !t->enabled() || t->text.empty() || !o.activeInHierarchy() || t->color.a <= 0) return;
            texts.push_back({&o, t, t->color.a});
            t->color.a = 0; // drawn as nothing
        });
        std::string err;
        bool drawn = frame_->draw(w_, err);
        for (auto& s : texts)
            s.t->color.a = s.alpha;
        if (!drawn) {
            if (!texts.empty()) problem_(*texts[0].o, "cannot judge the texts' contrast: " + err + where);
            return;
        }
        Picture pic = frame_->picture();
        Viewport vp = Viewport::fit(pic.width, pic.height);
        std::vector<std::pair<float, uint32_t>> under;
        for (auto& [o, t, alpha] : texts) {
            if ((within && !o->isDescendantOf(within)) || o->lossyScale().y == 0) continue;
            int lines = 0;
            Vec2 ink = frame_->measureText(t->text, t->fontSize, t->outline.a > 0, t->size.x, lines);
            if (ink.x <= 0 || ink.y <= 0) continue;
            float x = t->align == "left"    ? (ink.x - t->size.x) / 2
                      : t->align == "right" ? (t->size.x - ink.x) / 2
                                            : 0;
            ScreenRect r = screenRect(vp.fromReference() * uiToScreen(*o), {x, 0}, ink);
            int x0 = std::max(0, int(std::floor(r.x0))), x1 = std::min(pic.width, int(std::ceil(r.x1)));
            int y0 = std::max(0, int(std::floor(r.y0))), y1 = std::min(pic.height, int(std::ceil(r.y1)));
            under.clear();
            for (int y = y0; y < y1; ++y)
                for (int px = x0; px < x1; ++px) {
                    uint32_t c = pic.at(px, y) & 0xffffff;
                    under.push_back({luminance(c), c});
                }
            if (under.empty()) continue; // off the picture: the screen check tells it
            auto mid = under.begin() + std::ptrdiff_t(under.size() / 2);
            std::nth_element(under.begin(), mid, under.end());
            float ratio = contrastRatio(rgbOf(t->color), mid->second);
            if (t->outline.a > 0) ratio = std::max(ratio, contrastRatio(rgbOf(t->outline), mid->second));
            if (ratio < kMinContrast - 0.005f) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "text contrast is %.2f:1 against what is drawn behind it (#%06x), under %.1f:1",
                              double(ratio), unsigned(mid->second), double(kMinContrast));
                problem_(*o, what + where);
            }
        }
    }

    // With a banner at the bottom, as the safe areas move things: no pressable under it.
    void banner(const Object* within, const std::string& where) {
        std::vector<SafeArea*> areas;
        w_.forEachObject([&](Object& o) {
            if (auto* s = o.getComponent<SafeArea>()) areas.push_back(s);
        });
        for (SafeArea* s : areas)
            s->apply(1);
        ScreenRect strip = bannerStrip(1);
        w_.forEachObject([&](Object& o) {
            ScreenRect r;
            if ((!within || o.isDescendantOf(within)) && pressRect(o, r) && r.overlaps(strip))
                problem_(o, "pressable (" + rectText(r) + ") falls inside the bottom banner strip" + where);
        });
        for (SafeArea* s : areas)
            s->apply(bannerEdgeNow());
    }

    World& w_;
    const CheckShape& shape_;
    const std::function<void(const Object&, const std::string&)>& problem_;
    OffscreenFrame* frame_;
    float cssPerRef_ = 1;
    bool bannerBeneath_ = true; // a banner may show under what is looked at
};

} // namespace

float contrastRatio(uint32_t a, uint32_t b) {
    float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The largest whole division of the screen that leaves its shorter side at least 360 pixels:
// about the screen's size in CSS pixels, and every shape's frame at a like scale.
void contrastFrameSize(const CheckShape& shape, int& w, int& h) {
    int k = std::max(1, std::min(shape.w, shape.h) / 360);
    while (k > 1 && (shape.w % k || shape.h % k))
        --k;
    w = shape.w / k;
    h = shape.h / k;
}

void checkScreenShape(World& w, const CheckShape& shape,
                      const std::function<void(const Object& o, const std::string& what)>& problem,
                      OffscreenFrame* frame) {
    ShapeCheck(w, shape, problem, frame).run();
}

void checkCardShape(World& w, const CheckShape& shape, const Object& card, const std::string& state,
                    bool bannerBeneath,
                    const std::function<void(const Object& o, const std::string& what)>& problem,
                    OffscreenFrame* frame) {
    ShapeCheck(w, shape, problem, frame).card(card, state, bannerBeneath);
}

} // namespace pt
