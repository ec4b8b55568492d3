// State dump: the scene, time, preferences and every loaded object with its registered fields.
#include "Journal.h"
#include "Registry.h"
#include "World.h"

namespace pt {

static json vec(const Vec3& v) {
    return json::array({v.x, v.y, v.z});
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
    json comps = json::array();
    for (auto& c : o.components()) {
        json cj;
        cj["type"] = c->type().name;
        cj["enabled"] = c->enabled();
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
