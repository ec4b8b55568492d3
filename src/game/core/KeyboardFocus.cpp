// KeyboardFocus: Tab, arrows, Return and Space over what can be pressed, dragged and dropped.
#include "KeyboardFocus.h"

#include "SafeArea.h"
#include "engine/Components.h"
#include "engine/Physics2D.h"
#include "engine/Registry.h"
#include "engine/Strings.h"
#include "platform/DragTranslate.h"

#include <algorithm>
#include <cmath>

namespace pt {

namespace {

// The ring: kOuter pixels of dark, then kInner of yellow, kGap away from the thing's edge.
constexpr float kOuter = 12, kInner = 7, kGap = 6;
const Color kDark{0.08f, 0.05f, 0.12f, 1}, kLight{1, 0.85f, 0.1f, 1};

Vec2 centreOf(const ScreenRect& r) {
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// On the screen as it is: a tall phone's reaches beyond the reference frame.
bool onScreen(const World& w, Vec2 c) {
    ScreenRect full = w.screen.full();
    return c.x >= full.x0 && c.y >= full.y0 && c.x <= full.x1 && c.y <= full.y1;
}

Collider2D* colliderOf(const Object& o) {
    auto* c = o.getComponent<Collider2D>();
    return c && c->enabled() ? c : nullptr;
}

// The world thing a finger at this point would touch: no UI in front, and it is the topmost
// collider there (what is carried, passing over, does not count).
bool touchable(const World& w, const Object& o, Vec2 screen, const Object* carried) {
    Camera* cam = Camera::main();
    if (!cam || w.uiObjectAt(screen)) return false;
    Vec3 p = cam->screenToWorld(screen);
    for (Collider2D* c : Physics2D::overlapPointAll({p.x, p.y}, Physics2D::kAllLayers)) {
        if (&c->object() == carried) continue;
        return &c->object() == &o;
    }
    return false;
}

} // namespace

void FocusRing::describe(TypeBuilder<FocusRing>& b) {
    b.field("focused", &FocusRing::focused);
}

KeyboardFocus::KeyboardFocus(World& w) : w_(w) {}

ScreenRect KeyboardFocus::rectOf(const Object& o) {
    if (o.getComponent<Button>()) {
        auto* img = o.getComponent<Image>();
        return screenRect(o, {0, 0}, img ? img->size : Vec2{0, 0});
    }
    Camera* cam = Camera::main();
    Collider2D* c = colliderOf(o);
    if (!cam || !c) return {};
    std::vector<Vec2> corners;
    if (auto* box = dynamic_cast<BoxCollider2D*>(c)) {
        Vec2 k[4];
        box->corners(k);
        corners.assign(k, k + 4);
    } else if (auto* circle = dynamic_cast<CircleCollider2D*>(c)) {
        Vec2 m = circle->worldCenter();
        float r = circle->worldRadius();
        corners = {{m.x - r, m.y - r}, {m.x + r, m.y + r}};
    }
    if (corners.empty()) return {};
    ScreenRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 k : corners) {
        Vec2 s = cam->worldToScreen({k.x, k.y, 0});
        r = {std::min(r.x0, s.x), std::min(r.y0, s.y), std::max(r.x1, s.x), std::max(r.y1, s.y)};
    }
    return r;
}

// Reading order: rows top to bottom (centres less than 80 pixels apart in height read as one
// row), then across, right to left in a right-to-left language.
static std::vector<Object*> inReadingOrder(std::vector<std::pair<Object*, Vec2>> found) {
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.second.y < b.second.y; });
    std::vector<int> row(found.size(), 0);
    for (size_t i = 1; i < found.size(); ++i)
        row[i] = row[i - 1] + (found[i].second.y - found[i - 1].second.y > 80 ? 1 : 0);
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    bool rtl = strings().language().rtl;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (row[a] != row[b]) return row[a] < row[b];
        return rtl ? found[a].second.x > found[b].second.x : found[a].second.x < found[b].second.x;
    });
    std::vector<Object*> out;
    for (size_t i : order)
        out.push_back(found[i].first);
    return out;
}

std::vector<Object*> KeyboardFocus::pressables() const {
    if (carried_) return places();
    std::vector<std::pair<Object*, Vec2>> found;
    w_.forEachObject([&](Object& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* b = o.getComponent<Button>()) {
            if (!b->enabled() || !b->interactable || !o.getComponent<Image>()) return;
            Vec2 c = centreOf(rectOf(o));
            // What a tap at its centre would press: nothing covers it, and it is on the screen.
            if (onScreen(w_, c) && w_.buttonAt(c) == b) found.push_back({&o, c});
        } else if (o.getComponent<DragTranslate>() && colliderOf(o)) {
            Vec2 c = centreOf(rectOf(o));
            if (onScreen(w_, c) && touchable(w_, o, c, nullptr)) found.push_back({&o, c});
        }
    });
    return inReadingOrder(std::move(found));
}

// Where the carried thing can go: what a drop could land on (colliders off the ignored layer).
std::vector<Object*> KeyboardFocus::places() const {
    std::vector<std::pair<Object*, Vec2>> found;
    const Object* carried = carried_.get();
    w_.forEachObject([&](Object& o) {
        if (&o == carried || !o.activeInHierarchy()) return;
        Collider2D* col = colliderOf(o);
        if (!col || col->layer == Physics2D::kIgnoreRaycastLayer) return;
        Vec2 c = centreOf(rectOf(o));
        if (onScreen(w_, c) && touchable(w_, o, c, carried)) found.push_back({&o, c});
    });
    return inReadingOrder(std::move(found));
}

void KeyboardFocus::queue(PointerEvent e) {
    w_.queuePointer(e);
    ours_ = true;
}

void KeyboardFocus::frame() {
    bool ours = std::exchange(ours_, false); // this frame's pointer events are the focus's own
    if (releasePending_) {
        releasePending_ = false;
        queue({PointerEvent::Up, releaseAt_});
    }
    if (carried_ && dropAt_ >= 0 && w_.time >= dropAt_) {
        dropAt_ = -1;
        queue({PointerEvent::Up, w_.pointer().position});
        carried_ = nullptr;
    }
    if (w_.pointer().wentDown && !ours) {
        shown_ = false; // a pointer player: no ring in the way
        carried_ = nullptr;
    }
    // What was carried went away (the level took it): the pointer is let go there.
    if (carried_ && !carried_->activeInHierarchy()) {
        queue({PointerEvent::Up, w_.pointer().position});
        carried_ = nullptr;
    }
    bool scan = w_.prefs.getInt("SwitchScan") == 1;
    const auto& keys = w_.keysPressed();
    if (keys.empty() && !(scan && shown_)) {
        if (shown_ || ring_) drawRing();
        return;
    }
    std::vector<Object*> all = pressables();
    if (focused_ && std::find(all.begin(), all.end(), focused_.get()) == all.end()) focused_ = nullptr;
    for (auto& k : keys) {
        if (k == "Return" || k == "Space" || k == "Keypad Enter") {
            if (carried_) {
                // Let go where it is, on the place chosen or back where the pointer went down.
                queue({PointerEvent::Up, w_.pointer().position});
                carried_ = nullptr;
                focused_ = nullptr;
                shown_ = true;
            } else if (!shown_ || !focused_) {
                shown_ = true; // the first press shows where the focus is
                if (!focused_ && !all.empty()) focused_ = all.front();
            } else {
                press(*focused_);
            }
            all = pressables();
        } else if (k == "Tab" || k == "Shift+Tab" || k == "Left" || k == "Right" || k == "Up" ||
                   k == "Down") {
            if (!shown_ && focused_) {
                shown_ = true;
            } else {
                move(k, all);
                shown_ = true;
            }
        }
        lastMove_ = w_.time;
    }
    // A switch player's scan: on to the next thing every few seconds.
    if (scan && shown_ && keys.empty() && w_.time - lastMove_ >= kScanSeconds && !all.empty()) {
        move("Tab", all);
        lastMove_ = w_.time;
    }
    drawRing();
}

// Tab goes on in reading order (Shift+Tab back), round at the end; an arrow goes to the nearest
// thing that way, preferring what lies straight ahead.
void KeyboardFocus::move(const std::string& key, const std::vector<Object*>& all) {
    if (all.empty()) return;
    Object* cur = focused_.get();
    auto at = std::find(all.begin(), all.end(), cur);
    if (!cur || at == all.end()) {
        focusOn(key == "Shift+Tab" ? all.back() : all.front());
        return;
    }
    size_t i = size_t(at - all.begin());
    if (key == "Tab" || key == "Shift+Tab") {
        focusOn(all[(i + (key == "Tab" ? 1 : all.size() - 1)) % all.size()]);
        return;
    }
    Vec2 d = key == "Left"    ? Vec2{-1, 0}
             : key == "Right" ? Vec2{1, 0}
             : key == "Up"    ? Vec2{0, -1}
                              : Vec2{0, 1};
    Vec2 from = centreOf(rectOf(*cur));
    Object* best = nullptr;
    float bestScore = 0;
    for (Object* o : all) {
        if (o == cur) continue;
        Vec2 c = centreOf(rectOf(*o));
        float along = (c.x - from.x) * d.x + (c.y - from.y) * d.y;
        float across = std::fabs((c.x - from.x) * d.y - (c.y - from.y) * d.x);
        if (along < 10) continue;
        float score = along + 2 * across;
        if (!best || score < bestScore) best = o, bestScore = score;
    }
    if (best) focusOn(best);
}

// The focus goes there; what is carried goes along, the held pointer moving onto it.
void KeyboardFocus::focusOn(Object* o) {
    focused_ = o;
    if (carried_ && o) queue({PointerEvent::Move, centreOf(rectOf(*o))});
}

bool KeyboardFocus::press(Object& o, float holdSeconds) {
    auto all = pressables();
    if (std::find(all.begin(), all.end(), &o) == all.end()) return false;
    Vec2 c = centreOf(rectOf(o));
    if (carried_) {
        // A place: carried there, and let go at once or after the hold.
        focusOn(&o);
        if (holdSeconds > 0) {
            dropAt_ = w_.time + holdSeconds;
        } else {
            releasePending_ = true;
            releaseAt_ = c;
            carried_ = nullptr;
        }
        return true;
    }
    // As a finger does it: down at its centre next frame; a tap is up the frame after, a
    // draggable thing stays held until it is put somewhere.
    queue({PointerEvent::Down, c});
    if (o.getComponent<Button>()) {
        releasePending_ = true;
        releaseAt_ = c;
    } else {
        carried_ = &o;
        focused_ = nullptr;
        dropAt_ = -1;
    }
    return true;
}

// The ring around the focus, made at first use; hidden while there is none to show.
void KeyboardFocus::drawRing() {
    // Carried and not yet put anywhere: the ring stays on the thing in hand.
    Object* f = focused_ ? focused_.get() : carried_.get();
    bool show = shown_ && f && f->activeInHierarchy();
    if (!ring_) {
        if (!show) return;
        Object* root = w_.createObject("KeyboardFocus");
        w_.dontDestroyOnLoad(*root);
        root->addComponent<Canvas>()->sortOrder = 1000; // over every card and overlay
        root->addComponent<FocusRing>();
        for (int i = 0; i < 8; ++i) {
            Object* bar = w_.createObject(i < 4 ? "Outer" : "Inner", root);
            auto* img = bar->addComponent<Image>();
            img->sprite = "ui_white";
            img->color = i < 4 ? kDark : kLight;
            img->raycastTarget = false; // seen, never in the way of a press
        }
        ring_ = root;
    }
    Object& root = *ring_;
    root.getComponent<FocusRing>()->focused = show ? f : nullptr;
    if (root.activeSelf() != show) root.setActive(show);
    if (!show) return;
    ScreenRect r = rectOf(*f);
    float w = r.x1 - r.x0, h = r.y1 - r.y0;
    Vec3 centre{(r.x0 + r.x1) / 2 - kScreenW / 2, kScreenH / 2 - (r.y0 + r.y1) / 2, 0};
    for (int i = 0; i < 8; ++i) {
        Object& bar = *root.child(size_t(i));
        float inset = i < 4 ? kGap + kInner + kOuter / 2 : kGap + kInner / 2;
        float t = i < 4 ? kOuter : kInner;
        float bw = w + 2 * inset + t, bh = h + 2 * inset + t;
        bool horizontal = i % 4 < 2;
        float sign = i % 2 == 0 ? 1.f : -1.f;
        bar.localPosition = horizontal ? centre + Vec3{0, sign * (h / 2 + inset), 0}
                                       : centre + Vec3{sign * (w / 2 + inset), 0, 0};
        bar.getComponent<Image>()->size = horizontal ? Vec2{bw, t} : Vec2{t, bh};
    }
}

} // namespace pt
