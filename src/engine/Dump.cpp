// State dump: the scene, time, preferences and every loaded object with its registered fields.
#include "Components.h"
#include "DrawList.h"
#include "Journal.h"
#include "Physics2D.h"
#include "Registry.h"
#include "World.h"

namespace pt {

// Builds a JSON snapshot of the running world. World::dump writes the global values, then walks
// the persistent roots and, when a scene is active, that scene's roots. Each object is appended to
// one flat array, parent before children, so the tree can be read back from the paths. Component
// fields come from the registered type information, and screenRectOf adds a rectangle where an
// object has a size to measure.
static json vec(const Vec3& v) {
    return json::array({v.x, v.y, v.z});
}

bool screenRectOf(const Object& o, ScreenRect& out) {
    if (!o.activeInHierarchy()) return false;
    // A negative width stands for "no size found"; the function then returns false and leaves out
    // untouched.
    Vec2 size{-1, -1}, center{0, 0};
    Affine m;
    if (canvasOf(o)) {
        if (auto* img = o.getComponent<Image>(); img && img->enabled())
            size = img->size;
        else if (auto* t = o.getComponent<Text>(); t && t->enabled() && !t->text.empty())
            size = t->size;
        m = uiToScreen(o);
    } else {
        auto* box = o.getComponent<BoxCollider2D>();
        auto* sr = o.getComponent<SpriteRenderer>();
        // The collider counts only together with PointerEvents, and then its box and offset win
        // over the sprite's size.
        if (box && box->enabled() && o.getComponent<PointerEvents>()) {
            size = box->size;
            center = box->offset;
        } else if (sr && sr->enabled() && !sr->sprite.empty()) {
            const SpriteInfo& info = SpriteCatalog::shared().find(sr->sprite);
            // A sprite 384 texels wide gives 384 / 192 = 2 units. A missing one keeps the size
            // negative, so it has no rectangle.
            if (info.ok()) size = {float(info.w) / kPixelsPerUnit, float(info.h) / kPixelsPerUnit};
        }
        m = screenMatrix(o);
    }
    if (size.x < 0) return false;
    const Viewport& vp = o.world().screen;
    ScreenRect r = screenRect(vp.fromReference() * m, center, size);
    out = r;
    return true;
}

static double tenth(float v) {
    return std::round(double(v) * 10) / 10;
}

static void dumpObject(const Object& o, json& out) {
    json j;
    j["path"] = o.path();
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["active"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["siblingIndex"] = o.siblingIndex();
    j["localPosition"] = vec(o.localPosition);
    j["localRotation"] = vec(o.localEuler);
    j["localScale"] = vec(o.localScale);
    j["worldPosition"] = vec(o.position());
    // The key is left out when there is no rectangle, as for every inactive object.
    if (ScreenRect r; screenRectOf(o, r))
        j["screenRect"] = json::array({tenth(r.x0), tenth(r.y0), tenth(r.w()), tenth(r.h())});
    json comps = json::array();
    for (auto& c : o.components()) {
        json cj;
        cj["type"] = c->type().name;
        cj["enabled"] = c->enabled();
        // Written after type and enabled, so a field with either name would replace that value.
        for (auto& f : c->type().fields)
            cj[f.name] = f.write(*c);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    out.push_back(std::move(j));
    for (size_t i = 0; i < o.childCount(); ++i)
        dumpObject(*o.child(i), out);
}

json World::dump() const {
    json d;
    d["scene"] = activeSceneName();
    d["time"] = std::round(time * 1000) / 1000;
    d["frame"] = frame;
    d["prefs"] = json(prefs.all());
    json objs = json::array();
    for (auto& r : persistent_.roots)
        dumpObject(*r, objs);
    if (active_)
        for (auto& r : active_->roots)
            dumpObject(*r, objs);
    d["objects"] = std::move(objs);
    return d;
}

} // namespace pt
