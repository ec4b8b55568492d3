// ScreenCheck: pressables and texts of a scene at one screen shape.
#include "ScreenCheck.h"

#include "engine/Components.h"
#include "engine/Physics2D.h"
#include "engine/World.h"
#include "game/core/SafeArea.h"

#include <cmath>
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

class ShapeCheck {
  public:
    ShapeCheck(World& w, const CheckShape& s, const std::function<void(const Object&, const std::string&)>& p)
        : w_(w), shape_(s), problem_(p) {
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
        banner(within, where);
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
    float cssPerRef_ = 1;
};

} // namespace

void checkScreenShape(World& w, const CheckShape& shape,
                      const std::function<void(const Object& o, const std::string& what)>& problem) {
    ShapeCheck(w, shape, problem).run();
}

} // namespace pt
