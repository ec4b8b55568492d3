// KeyboardFocus: Tab, arrows, Return and Space over what can be pressed.
#include "KeyboardFocus.h"

#include "SafeArea.h"
#include "engine/Components.h"
#include "engine/Registry.h"
#include "engine/Strings.h"

#include <algorithm>
#include <cmath>

namespace pt {

namespace {

// The ring: kOuter pixels of dark, then kInner of yellow, kGap away from the button's edge.
constexpr float kOuter = 12, kInner = 7, kGap = 6;
const Color kDark{0.08f, 0.05f, 0.12f, 1}, kLight{1, 0.85f, 0.1f, 1};

ScreenRect rectOf(const Button& b) {
    const Object& o = b.object();
    auto* img = o.getComponent<Image>();
    return screenRect(o, {0, 0}, img ? img->size : Vec2{0, 0});
}

Vec2 centreOf(const ScreenRect& r) {
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

} // namespace

void FocusRing::describe(TypeBuilder<FocusRing>& b) {
    b.field("focused", &FocusRing::focused);
}

KeyboardFocus::KeyboardFocus(World& w) : w_(w) {}

std::vector<Button*> KeyboardFocus::pressables() const {
    struct Found {
        Button* b;
        Vec2 c;
        int row = 0;
    };
    std::vector<Found> found;
    w_.forEachObject([&](Object& o) {
        auto* b = o.getComponent<Button>();
        if (!b || !b->enabled() || !b->interactable || !o.activeInHierarchy() || !o.getComponent<Image>())
            return;
        ScreenRect r = rectOf(*b);
        Vec2 c = centreOf(r);
        // What a tap at its centre would press: nothing covers it, and it is on the screen.
        if (c.x < 0 || c.y < 0 || c.x > kScreenW || c.y > kScreenH || w_.buttonAt(c) != b) return;
        found.push_back({b, c});
    });
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.c.y < b.c.y; });
    // Rows: centres less than 80 pixels apart in height read as one row.
    for (size_t i = 1; i < found.size(); ++i)
        found[i].row = found[i - 1].row + (found[i].c.y - found[i - 1].c.y > 80 ? 1 : 0);
    bool rtl = strings().language().rtl;
    std::stable_sort(found.begin(), found.end(), [rtl](const Found& a, const Found& b) {
        if (a.row != b.row) return a.row < b.row;
        return rtl ? a.c.x > b.c.x : a.c.x < b.c.x;
    });
    std::vector<Button*> out;
    for (auto& f : found)
        out.push_back(f.b);
    return out;
}

void KeyboardFocus::frame() {
    bool ours = releasePending_; // the press this frame handles is the focus's own
    if (releasePending_) {
        releasePending_ = false;
        w_.queuePointer({PointerEvent::Up, releaseAt_});
    }
    if (w_.pointer().wentDown && !ours) shown_ = false; // a pointer player: no ring in the way
    bool scan = w_.prefs.getInt("SwitchScan") == 1;
    const auto& keys = w_.keysPressed();
    if (keys.empty() && !(scan && shown_)) {
        if (shown_ || ring_) drawRing();
        return;
    }
    std::vector<Button*> all = pressables();
    Button* cur = focused_.get();
    bool still = cur && std::find(all.begin(), all.end(), cur) != all.end();
    if (!still) focused_ = cur = nullptr;
    for (auto& k : keys) {
        if (k == "Return" || k == "Space" || k == "Keypad Enter") {
            if (!shown_ || !focused_) {
                shown_ = true; // the first press shows where the focus is
                if (!focused_ && !all.empty()) focused_ = all.front();
            } else {
                press(*focused_);
            }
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
void KeyboardFocus::move(const std::string& key, const std::vector<Button*>& all) {
    if (all.empty()) return;
    Button* cur = focused_.get();
    auto at = std::find(all.begin(), all.end(), cur);
    if (!cur || at == all.end()) {
        focused_ = key == "Shift+Tab" ? all.back() : all.front();
        return;
    }
    size_t i = size_t(at - all.begin());
    if (key == "Tab" || key == "Shift+Tab") {
        focused_ = all[(i + (key == "Tab" ? 1 : all.size() - 1)) % all.size()];
        return;
    }
    Vec2 d = key == "Left"    ? Vec2{-1, 0}
             : key == "Right" ? Vec2{1, 0}
             : key == "Up"    ? Vec2{0, -1}
                              : Vec2{0, 1};
    Vec2 from = centreOf(rectOf(*cur));
    Button* best = nullptr;
    float bestScore = 0;
    for (Button* b : all) {
        if (b == cur) continue;
        Vec2 c = centreOf(rectOf(*b));
        float along = (c.x - from.x) * d.x + (c.y - from.y) * d.y;
        float across = std::fabs((c.x - from.x) * d.y - (c.y - from.y) * d.x);
        if (along < 10) continue;
        float score = along + 2 * across;
        if (!best || score < bestScore) best = b, bestScore = score;
    }
    if (best) focused_ = best;
}

// As a tap does it: down at its centre next frame, up the frame after.
void KeyboardFocus::press(Button& b) {
    Vec2 c = centreOf(rectOf(b));
    w_.queuePointer({PointerEvent::Down, c});
    releasePending_ = true;
    releaseAt_ = c;
}

// The ring around the focus, made at first use; hidden while there is none to show.
void KeyboardFocus::drawRing() {
    Button* b = focused_.get();
    bool show = shown_ && b && b->object().activeInHierarchy();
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
    root.getComponent<FocusRing>()->focused = show ? &b->object() : nullptr;
    if (root.activeSelf() != show) root.setActive(show);
    if (!show) return;
    ScreenRect r = rectOf(*b);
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
