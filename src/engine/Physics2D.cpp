// 2D physics: collider shapes, the ordered point query, trigger-stay contacts and pointer events
// on world objects. The rules are written at the top of Physics2D.h.
#include "Physics2D.h"

#include "Journal.h"
#include "Registry.h"
#include "World.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pt {

// ---- shapes ----

static float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
static Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
static float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
static bool degenerate(const Affine& m) {
    return std::fabs(m.a * m.d - m.b * m.c) < 1e-12f;
}

bool BoxCollider2D::overlapPoint(Vec2 p) const {
    Affine m = object().worldMatrix();
    if (degenerate(m)) return false; // scaled to nothing
    Vec2 l = m.inverse().apply(p.x, p.y);
    return std::fabs(l.x - offset.x) <= std::fabs(size.x) / 2 &&
           std::fabs(l.y - offset.y) <= std::fabs(size.y) / 2;
}

void BoxCollider2D::corners(Vec2 out[4]) const {
    Affine m = object().worldMatrix();
    float hx = std::fabs(size.x) / 2, hy = std::fabs(size.y) / 2;
    out[0] = m.apply(offset.x - hx, offset.y - hy);
    out[1] = m.apply(offset.x + hx, offset.y - hy);
    out[2] = m.apply(offset.x + hx, offset.y + hy);
    out[3] = m.apply(offset.x - hx, offset.y + hy);
}

Vec2 CircleCollider2D::worldCenter() const {
    return object().worldMatrix().apply(offset.x, offset.y);
}

float CircleCollider2D::worldRadius() const {
    Vec3 s = object().lossyScale();
    return std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
}

bool CircleCollider2D::overlapPoint(Vec2 p) const {
    Vec2 d = sub(p, worldCenter());
    float r = worldRadius();
    return dot(d, d) <= r * r;
}

// A box as a convex quad; false when it has no area.
static bool quadOf(const BoxCollider2D& b, Vec2 q[4]) {
    b.corners(q);
    return std::fabs(cross(sub(q[1], q[0]), sub(q[3], q[0]))) > 1e-12f;
}

// Separating axes of two convex quads; touching counts as apart.
static bool quadsOverlap(const Vec2 a[4], const Vec2 b[4]) {
    for (const Vec2* poly : {a, b})
        for (int i = 0; i < 4; ++i) {
            Vec2 e = sub(poly[(i + 1) % 4], poly[i]);
            Vec2 n{-e.y, e.x};
            if (dot(n, n) < 1e-20f) continue;
            float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
            for (int k = 0; k < 4; ++k) {
                a0 = std::min(a0, dot(n, a[k]));
                a1 = std::max(a1, dot(n, a[k]));
                b0 = std::min(b0, dot(n, b[k]));
                b1 = std::max(b1, dot(n, b[k]));
            }
            if (a1 <= b0 || b1 <= a0) return false;
        }
    return true;
}

static float segmentDistance2(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = sub(b, a), ap = sub(p, a);
    float len2 = dot(ab, ab);
    float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
    Vec2 d{ap.x - ab.x * t, ap.y - ab.y * t};
    return dot(d, d);
}

static bool circleQuadOverlap(Vec2 c, float r, const Vec2 q[4]) {
    if (r <= 0) return false;
    // Inside when the centre is on the same side of every edge.
    float side = cross(sub(q[1], q[0]), sub(q[3], q[0])) > 0 ? 1.f : -1.f;
    bool inside = true;
    for (int i = 0; i < 4 && inside; ++i)
        inside = side * cross(sub(q[(i + 1) % 4], q[i]), sub(c, q[i])) > 0;
    if (inside) return true;
    for (int i = 0; i < 4; ++i)
        if (segmentDistance2(c, q[i], q[(i + 1) % 4]) < r * r) return true;
    return false;
}

namespace Physics2D {

bool overlaps(const Collider2D& a, const Collider2D& b) {
    auto* ba = dynamic_cast<const BoxCollider2D*>(&a);
    auto* bb = dynamic_cast<const BoxCollider2D*>(&b);
    auto* ca = dynamic_cast<const CircleCollider2D*>(&a);
    auto* cb = dynamic_cast<const CircleCollider2D*>(&b);
    Vec2 qa[4], qb[4];
    if (ba && bb) return quadOf(*ba, qa) && quadOf(*bb, qb) && quadsOverlap(qa, qb);
    if (ca && cb) {
        Vec2 d = sub(ca->worldCenter(), cb->worldCenter());
        float r = ca->worldRadius() + cb->worldRadius();
        return dot(d, d) < r * r;
    }
    if (ba && cb) return quadOf(*ba, qa) && circleQuadOverlap(cb->worldCenter(), cb->worldRadius(), qa);
    if (ca && bb) return quadOf(*bb, qb) && circleQuadOverlap(ca->worldCenter(), ca->worldRadius(), qb);
    return false;
}

// ---- queries ----

// Draw order of an object: its own sprite, else its children's topmost, else under everything.
static int drawOrder(const Object& o) {
    if (auto* sr = o.getComponent<SpriteRenderer>(); sr && sr->enabled()) return sr->sortingOrder;
    int best = INT_MIN;
    for (auto& ch : o.children()) {
        if (!ch->activeSelf()) continue;
        if (auto* sr = ch->getComponent<SpriteRenderer>(); sr && sr->enabled())
            best = std::max(best, sr->sortingOrder);
        else
            best = std::max(best, drawOrder(*ch));
    }
    return best;
}

// Enabled colliders of active objects, in hierarchy order.
static std::vector<Collider2D*> liveColliders(const World& w) {
    std::vector<Collider2D*> out;
    if (Collider2D::existing() == 0) return out;
    w.forEachObject([&](Object& o) {
        if (o.destroyPending() || !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->enabled()) out.push_back(col);
    });
    return out;
}

static bool inMask(const Collider2D& c, unsigned mask) {
    return c.layer >= 0 && c.layer < 32 && (mask & (1u << unsigned(c.layer)));
}

std::vector<Collider2D*> overlapPointAll(Vec2 p, unsigned mask) {
    struct Hit {
        Collider2D* c;
        int order;
        size_t seq;
    };
    std::vector<Hit> hits;
    auto all = liveColliders(World::current());
    for (size_t i = 0; i < all.size(); ++i)
        if (inMask(*all[i], mask) && all[i]->overlapPoint(p))
            hits.push_back({all[i], drawOrder(all[i]->object()), i});
    // Drawn on top first; an object's own colliders keep their component order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.order != b.order) return a.order > b.order;
        if (&a.c->object() != &b.c->object()) return a.seq > b.seq;
        return a.seq < b.seq;
    });
    std::vector<Collider2D*> out;
    for (auto& h : hits)
        out.push_back(h.c);
    return out;
}

Collider2D* raycast(Vec2 p, unsigned mask) {
    auto hits = overlapPointAll(p, mask);
    return hits.empty() ? nullptr : hits.front();
}

// ---- trigger contacts ----

static bool live(const Ref<Collider2D>& c) {
    return c && c->isActiveAndEnabled() && !c->object().destroyPending();
}

static void deliverStay(Object& to, const Ref<Collider2D>& other) {
    std::vector<Ref<Component>> comps;
    for (auto& c : to.components())
        comps.push_back(c.get());
    for (auto& r : comps) {
        if (!live(other)) return;
        Component* c = r.get();
        if (c && c->isActiveAndEnabled()) World::guard([&] { c->onTriggerStay(*other); }, "trigger stay");
    }
}

// Calls fn(a, b) for every overlapping pair of live colliders of which one is a trigger, until
// fn returns true.
template <class F> static void forEachTriggerContact(const World& w, F&& fn) {
    auto all = liveColliders(w);
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            Collider2D *a = all[i], *b = all[j];
            if (&a->object() == &b->object() || !(a->isTrigger || b->isTrigger)) continue;
            if (overlaps(*a, *b) && fn(a, b)) return;
        }
}

bool anyTriggerContact(const World& w) {
    bool any = false;
    forEachTriggerContact(w, [&](Collider2D*, Collider2D*) { return any = true; });
    return any;
}

void stepTriggers(World& w) {
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> contacts;
    forEachTriggerContact(w, [&](Collider2D* a, Collider2D* b) {
        contacts.push_back({a, b});
        return false;
    });
    for (auto& [a, b] : contacts) {
        if (!live(a) || !live(b)) continue;
        deliverStay(a->object(), b);
        if (!live(a) || !live(b)) continue;
        deliverStay(b->object(), a);
    }
}

// ---- pointer events ----

static std::vector<Collider2D*> hitsAtScreen(Vec2 screen) {
    Camera* cam = Camera::main();
    if (!cam) return {};
    Vec3 p = cam->screenToWorld(screen);
    return overlapPointAll({p.x, p.y}, kAllLayers);
}

Object* pointerDown(World& w, Vec2 screen) {
    if (w.uiObjectAt(screen)) return nullptr; // the UI is in front of the world
    auto hits = hitsAtScreen(screen);
    if (hits.empty()) return nullptr;
    Ref<Object> top = &hits.front()->object();
    for (Object* o = top.get(); o; o = o->parent())
        if (auto* pe = o->getComponent<PointerEvents>(); pe && pe->enabled()) {
            pe->pointerDown();
            break;
        }
    return top.get(); // null if a binding destroyed it
}

void pointerUp(World&, Vec2 screen, Object* pressed) {
    // A release belongs to the object that took the press, wherever the finger is by then: an
    // item that shrank out from under the finger must still be let go. Without a press on a
    // world object, the release goes to the topmost object under the pointer.
    Object* target = pressed;
    if (!target || !target->activeInHierarchy()) {
        auto hits = hitsAtScreen(screen);
        if (hits.empty()) return;
        target = &hits.front()->object();
    }
    std::vector<Ref<Component>> comps;
    for (auto& c : target->components())
        comps.push_back(c.get());
    for (auto& r : comps)
        if (Component* c = r.get(); c && c->isActiveAndEnabled())
            World::guard([&] { c->onPointerUp(); }, "pointer up");
}

} // namespace Physics2D

void PointerEvents::pointerDown() {
    auto bindings = onPointerDown; // a binding may destroy this object
    std::string where = object().path();
    for (auto& b : bindings) {
        Object* t = b.target.get();
        std::string err;
        if (!t)
            logError("pointer events " + where + ": target is missing");
        else if (!callOperation(*t, b.call, b.arg.get(), err))
            logError("pointer events " + where + ": " + err);
    }
}

// ---- registration ----

template <class T> void Collider2D::describeShared(TypeBuilder<T>& b) {
    b.field("offset", &Collider2D::offset)
        .field("isTrigger", &Collider2D::isTrigger)
        .field("layer", &Collider2D::layer);
}

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& b) {
    b.field("size", &BoxCollider2D::size);
    describeShared(b);
}

void CircleCollider2D::describe(TypeBuilder<CircleCollider2D>& b) {
    b.field("radius", &CircleCollider2D::radius);
    describeShared(b);
}

void PointerEvents::describe(TypeBuilder<PointerEvents>& b) {
    b.field("onPointerDown", &PointerEvents::onPointerDown);
}

} // namespace pt
