// Scene and template files: JSON trees of objects bound through the registry.
//   { "objects": [ OBJECT, ... ] }
//   OBJECT = { "name": "Fire", "tag": "Untagged", "active": true,
//              "position": [x, y, z], "rotation": [0, 0, deg], "scale": [1, 1, 1],
//              "components": [ { "type": "ParticleSystem", "enabled": true, FIELD: VALUE, ... } ],
//              "children": [ OBJECT, ... ] }
//          | { "template": "Manager", "name": ..., "position": ..., "active": ... }   (overrides optional)
// References are paths from the file's roots ("/Level/Panel/Button1"); inside a template they
// start at the template's own root, whatever name its instance gets.
#include "AssetCache.h"
#include "Checked.h"
#include "Components.h"
#include "DataFolder.h"
#include "Journal.h"
#include "Registry.h"
#include "World.h"

#include <filesystem>

namespace pt {

// A scene with its templates builds at most this many objects and template instances: templates
// that place each other several times fan out (six of six, eight deep, from a few kilobytes of
// files, is 1.7 million objects). Ours have a few hundred objects.
constexpr int kMaxSceneObjects = 20000;
constexpr int kMaxTemplateInstances = 2000;

static json readJsonFile(const std::string& file) {
    std::string text;
    try {
        text = readRegularFile(file, "scene file", kMaxDataJsonBytes);
    } catch (const FileError& e) {
        throw SceneError(e.what());
    }
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // e.byte is the position; turn it into a line and column for people.
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw SceneError(file + ":" + std::to_string(line) + ":" + std::to_string(col) +
                         ": JSON does not parse: " + printable(e.what()));
    }
}

// Templates stay parsed for the world's life, by full path (a second assets folder is another
// file). A template placed in a file that is not there is that file's fault: placedBy says so.
static const json& templateJson(const std::string& file, const std::string& name, const Binder* placedBy) {
    static AssetCache<json> templates;
    return templates.get(file, [&](const std::string& f) {
        std::error_code ec;
        if (placedBy && !std::filesystem::exists(f, ec)) placedBy->fail("no template \"" + name + "\"");
        return readJsonFile(f);
    });
}

// The scene loaded last, parsed: a replay loads it again without parsing, another scene takes
// its place (thirteen parsed levels held for good were a tenth of a tour's memory). Kept by
// full path, like every other asset.
static const json& sceneJson(const std::string& file) {
    static std::string cachedFile;
    static json cached;
    if (file == cachedFile) return cached;
    json j = readJsonFile(file);
    cached = std::move(j);
    cachedFile = file;
    return cached;
}

// The array under key, or nullptr when the key is absent. Read in place: a copy of "children" at
// every level would cost memory with the square of the nesting depth.
static const json* arrayMember(const json& j, const char* key, Binder& b) {
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    if (!it->is_array()) b.fail(std::string("\"") + key + "\" must be an array");
    return &*it;
}

struct Builder {
    // Every file being bound keeps its own binder, resolved once the whole tree exists.
    std::vector<std::unique_ptr<Binder>> binders;
    int depth = 0;                  // templates inside templates
    int level = 0;                  // objects inside objects, templates counted where they are placed
    int objects = 0, instances = 0; // built so far, against the limits above

    // A binder whose lookup is set by the caller once the objects it resolves against exist.
    Binder& newBinder(const std::string& file) {
        binders.push_back(std::make_unique<Binder>(file));
        return *binders.back();
    }

    // References in a scene file start at one of its roots.
    static auto amongRoots(const std::vector<std::unique_ptr<Object>>* roots) {
        return [roots](const std::string& path) -> Object* {
            if (path.empty() || path[0] != '/') return nullptr;
            return findAmong(*roots, splitPath(std::string_view(path).substr(1)));
        };
    }

    // References in a template start at its root, whatever name the instance gets: the first
    // name is not compared.
    static auto belowRoot(Object* root) {
        return [root](const std::string& path) -> Object* {
            if (path.empty() || path[0] != '/') return nullptr;
            auto names = splitPath(std::string_view(path).substr(1));
            return names.empty() ? nullptr : root->descend(names, 1);
        };
    }

    std::unique_ptr<Object> build(const json& j, Binder& b, const std::string& parentPath) {
        if (!j.is_object()) b.fail("expected an object description");
        if (j.contains("template")) return instance(j, b, parentPath);
        if (++level > kMaxSceneDepth)
            b.fail("objects nested more than " + std::to_string(kMaxSceneDepth) + " deep");
        if (j.contains("name") && !j["name"].is_string()) b.fail("an object's name must be a string");
        std::string name = j.value("name", "");
        if (name.empty()) b.fail("an object without a name under '" + parentPath + "'");
        if (++objects > kMaxSceneObjects)
            b.fail("more than " + std::to_string(kMaxSceneObjects) + " objects in one scene");
        auto o = std::make_unique<Object>(name);
        std::string path = parentPath + "/" + name;
        b.where = path;
        for (auto& [k, v] : j.items()) {
            if (k == "name" || k == "components" || k == "children") continue;
            if (k == "tag")
                Codec<std::string>::read(v, o->tag, b);
            else if (!readPlacement(*o, k, v, b))
                b.fail("unknown object key '" + k + "'");
        }
        static const json kNone = json::array();
        const json* components = arrayMember(j, "components", b);
        for (auto& cj : components ? *components : kNone) {
            b.where = path;
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                b.fail("a component needs a \"type\"");
            std::string type = cj["type"];
            const TypeInfo* t = Registry::get().find(type);
            if (!t) b.fail("unknown component type '" + type + "'");
            Component* c = o->attach(t->make(), *t);
            for (auto& [k, v] : cj.items()) {
                if (k == "type") continue;
                b.where = path + ", " + type + "." + k;
                if (k == "enabled") {
                    bool e = true;
                    Codec<bool>::read(v, e, b);
                    c->enabled_ = e;
                    continue;
                }
                const FieldInfo* f = t->field(k);
                if (!f || !f->read) b.fail("'" + type + "' has no field '" + k + "'");
                f->read(*c, v, b);
            }
        }
        if (const json* children = arrayMember(j, "children", b))
            for (auto& ch : *children)
                o->adopt(build(ch, b, path), -1);
        --level;
        return o;
    }

    std::unique_ptr<Object> instance(const json& j, Binder& outer, const std::string& parentPath) {
        std::string name = j["template"].is_string() ? j["template"].get<std::string>() : "";
        if (name.empty()) outer.fail("\"template\" must name a template");
        if (++depth > 16) outer.fail("templates include each other too deeply");
        if (++instances > kMaxTemplateInstances)
            outer.fail("more than " + std::to_string(kMaxTemplateInstances) +
                       " template instances in one scene (templates that place each other fan out)");
        auto o = buildTemplate(name, &outer);
        --depth;
        Object* root = o.get();
        outer.where = parentPath + "/" + root->name;
        for (auto& [k, v] : j.items()) {
            if (k == "template") continue;
            if (k == "name")
                Codec<std::string>::read(v, root->name, outer);
            else if (!readPlacement(*root, k, v, outer))
                outer.fail("unknown template override '" + k + "'");
        }
        return o;
    }

    // A template's tree, its references bound below its own root once resolve() runs.
    std::unique_ptr<Object> buildTemplate(const std::string& name, const Binder* placedBy) {
        std::string file;
        try {
            file = namedAsset("templates", name, ".json");
        } catch (const std::invalid_argument& e) {
            if (placedBy) placedBy->fail(std::string("template ") + e.what());
            throw SceneError(std::string("template ") + e.what());
        }
        Binder& tb = newBinder(file);
        auto o = build(templateJson(file, name, placedBy), tb, "");
        tb.lookup = belowRoot(o.get());
        return o;
    }

    // The keys an object and a template's instance share: whether it is active and where it is.
    // False for any other key.
    static bool readPlacement(Object& o, const std::string& k, const json& v, Binder& b) {
        if (k == "active") {
            bool a = true;
            Codec<bool>::read(v, a, b);
            o.active_ = a;
        } else if (k == "position") {
            Codec<Vec3>::read(v, o.localPosition, b);
        } else if (k == "rotation") {
            Codec<Vec3>::read(v, o.localEuler, b);
        } else if (k == "scale") {
            Codec<Vec3>::read(v, o.localScale, b);
        } else {
            return false;
        }
        return true;
    }

    void resolve() {
        for (auto& b : binders)
            for (auto& fn : b->pending)
                fn();
    }
};

static void checkButtons(Object& o, const std::string& file) {
    if (auto* btn = o.getComponent<Button>())
        for (auto& cb : btn->onClick) {
            std::string type = cb.call.substr(0, cb.call.find('.'));
            const TypeInfo* t = Registry::get().find(type);
            std::string op =
                cb.call.find('.') == std::string::npos ? "" : cb.call.substr(cb.call.find('.') + 1);
            std::string where = file + ": " + o.path() + ", Button.onClick: ";
            if (!t) throw SceneError(where + "unknown component type in '" + cb.call + "'");
            if (!t->op(op)) throw SceneError(where + "'" + type + "' has no operation '" + op + "'");
            if (cb.target && !cb.target->getComponent(*t))
                throw SceneError(where + "'" + cb.target->path() + "' has no " + type);
        }
    for (size_t i = 0; i < o.childCount(); ++i)
        checkButtons(*o.child(i), file);
}

void World::loadNow(const std::string& name) {
    if (!hasScene(name)) throw SceneError("scene '" + name + "' is not in the build");
    std::string file = assetPath("scenes/" + name + ".json");
    loadParsed(name, buildIndexOf(name), file, sceneJson(file));
}

static void collectComponents(const Object& o, std::vector<Ref<Component>>& out) {
    for (auto& c : o.components())
        out.push_back(c.get());
    for (auto& ch : o.children())
        collectComponents(*ch, out);
}

void World::loadParsed(const std::string& name, int index, const std::string& file,
                       const nlohmann::json& sj) {
    // Build the new scene completely before the old one goes, so a broken file changes nothing.
    auto scene = std::make_unique<Scene>();
    scene->name = name;
    scene->buildIndex = index;
    Builder bld;
    Binder& b = bld.newBinder(file);
    b.lookup = Builder::amongRoots(&scene->roots);
    if (!sj.is_object() || !sj.contains("objects") || !sj["objects"].is_array())
        b.fail("expected { \"objects\": [ ... ] }");
    try {
        for (auto& oj : sj["objects"])
            scene->roots.push_back(bld.build(oj, b, ""));
        // Every reference now has its object: the scene's among its roots, each template
        // instance's below that instance's root.
        bld.resolve();
    } catch (const json::exception& e) {
        // A value of an unexpected JSON type deep in the file: still the file's fault, named.
        b.fail(std::string("unexpected value: ") + e.what());
    }
    for (auto& r : scene->roots)
        checkButtons(*r, file);

    if (active_ && active_->name != name) {
        std::vector<Ref<Component>> kept;
        for (auto& r : persistent_.roots)
            collectComponents(*r, kept);
        for (auto& r : kept)
            if (Component* c = r.get(); c && c->awoken_)
                World::guard([c] { c->beforeSceneChange(); }, "scene change");
    }
    // Pending starts stay: the old scene's are dead handles by now, and a persistent object made
    // this frame must still start.
    unloadActive();
    active_ = std::move(scene);
    for (auto& r : active_->roots)
        r->setSceneTree(active_.get(), this);
    for (auto& r : active_->roots)
        registerTree(*r);
    treeChanged();
    journal().write("scene.load", {{"name", name}, {"index", index}});
    for (size_t i = 0; i < active_->roots.size(); ++i) {
        Object* r = active_->roots[i].get();
        if (r->active_) activated(*r);
    }
}

void World::registerTree(Object& o) {
    for (auto& c : o.components_) {
        if (auto* t = dynamic_cast<Text*>(c.get())) t->relabel();
        if (c->needs_ & kNeedsUpdate) updatables_.push_back(c.get());
        if (c->needs_ & kNeedsFixedUpdate) fixedUpdatables_.push_back(c.get());
    }
    for (auto& ch : o.children_)
        registerTree(*ch);
}

Object* World::instantiate(const std::string& templateName) {
    Builder bld;
    std::unique_ptr<Object> o;
    try {
        o = bld.buildTemplate(templateName, nullptr);
        bld.resolve();
    } catch (const json::exception& e) {
        bld.binders.front()->fail(std::string("unexpected value: ") + e.what());
    }
    checkButtons(*o, bld.binders.front()->file());
    if (!active_) {
        active_ = std::make_unique<Scene>();
        active_->name = "Untitled";
    }
    Object* raw = o.get();
    o->setSceneTree(active_.get(), this);
    active_->roots.push_back(std::move(o));
    registerTree(*raw);
    treeChanged();
    if (raw->active_) activated(*raw);
    return raw;
}

} // namespace pt
