// Scene objects and components: the tree every scene is made of.
// An Object has a name, a tag, an active flag, a transform (parent, ordered children, local
// position / Euler rotation / scale) and components. Components receive the lifecycle calls in
// the order written in World.h. Ref<T> is the weak handle that knows when its target is gone.
// Depends on Math.h only; the World drives everything.
#pragma once

#include "Math.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace pt {

class Object;
class Component;
class Scene;
class World;
struct TypeInfo;
class Collider2D;

// Shared liveness flag: set false when the object or component it belongs to is destroyed.
struct Life {
    bool alive = true;
};

// Thrown by a Ref that is dereferenced while empty or dead. The engine catches it at every call
// into game code and logs it, so the operation stops there and the game goes on.
struct MissingReference : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Weak handle to an Object or a Component.
template <class T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* t) : p_(t), life_(t ? t->life() : nullptr) {}
    template <class U> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return (p_ && life_ && life_->alive) ? p_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }
    // True when the handle was set once and its target has since been destroyed.
    bool destroyed() const { return p_ && !(life_ && life_->alive); }

  private:
    T* checked() const {
        T* t = get();
        if (!t) throw MissingReference(p_ ? "the referenced object has been destroyed" : "reference not set");
        return t;
    }
    T* p_ = nullptr;
    std::shared_ptr<Life> life_;
};

// Hooks a component wants called every frame; others stay out of the per-frame lists.
// A simulated time that never comes: nothing is due.
inline constexpr double kNever = std::numeric_limits<double>::infinity();

enum Needs : unsigned { kNeedsUpdate = 1, kNeedsFixedUpdate = 2 };

class Component {
  public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    const std::shared_ptr<Life>& life() const { return life_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks, called by the engine.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void onDestroy() {}
    virtual void onPointerUp() {}
    virtual void onTriggerStay(Collider2D&) {}
    // On the components of objects kept across loads (awake ones, active or not), when a scene
    // of another name is about to replace the active one: the new scene is built, the old one
    // not yet gone, and nothing of the new one has woken.
    virtual void beforeSceneChange() {}
    // When a component that changes the picture by itself (from its update, or as time passes)
    // next needs a frame: a simulated time, now for every frame, kNever for not until something
    // else happens. A window sleeps until the earliest of these (World::nextDue); the updates
    // of every component still run in each frame that does come, with the time since the last.
    virtual double nextFrameAt(double now) const {
        (void)now;
        return kNever;
    }

  protected:
    Component() = default;
    unsigned needs_ = 0;

  private:
    friend class Object;
    friend class World;
    friend struct Builder;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableDelivered_ = false;
    bool destroyPending_ = false;

  public:
    unsigned needs() const { return needs_; }
    bool started() const { return started_; }
};

class Object {
  public:
    explicit Object(std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::string name;
    std::string tag = "Untagged";

    // Transform, local values.
    Vec3 localPosition;
    Vec3 localEuler;
    Vec3 localScale{1, 1, 1};
    // Where the screen's shape moves this object (a RectTransform sets it; zero on the
    // reference screen): added to localPosition in the transform, so tweens, drags and scripts
    // keep working in the reference layout. rectOffset moves the object's own rectangle (its
    // image or text) from its position, local units; its children do not follow it.
    Vec2 layoutOffset, rectOffset;
    float layoutScale = 1; // a RectTransform that must fit its area shrinks the object with its children

    const std::shared_ptr<Life>& life() const { return life_; }
    World& world() const { return *world_; }
    Scene* scene() const { return scene_; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    Object* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Reparent; keepWorld keeps the world position, rotation and scale (the default).
    void setParent(Object* newParent, bool keepWorld = true);
    Object* root();
    Object* find(const std::string& childName) const;
    // The object that names[from..] lead to, one child a name, from this one down (this one for
    // none); nullptr where a name is missing.
    Object* descend(const std::vector<std::string>& names, size_t from = 0);
    std::string path() const;
    bool isDescendantOf(const Object* other) const;

    // World-space transform.
    Affine worldMatrix() const;
    Vec3 position() const;
    void setPosition(const Vec3& world);
    float worldRotationZ() const;
    Vec3 lossyScale() const;

    // Activity.
    bool activeSelf() const { return active_; }
    bool destroyPending() const { return destroyPending_; }
    bool activeInHierarchy() const;
    void setActive(bool on);

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
        return nullptr;
    }
    template <class T> T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    Component* getComponent(const TypeInfo& type) const;
    template <class T> T* addComponent();
    Component* addComponent(const TypeInfo& type);

  private:
    friend class World;
    friend class Scene;
    friend class Component;
    friend struct Builder;
    friend class TweenRunner;
    Component* attach(std::unique_ptr<Component> c, const TypeInfo& type);
    std::unique_ptr<Object> detach();
    void adopt(std::unique_ptr<Object> child, int index);
    void setSceneTree(Scene* s, World* w);

    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    World* world_ = nullptr;
    Scene* scene_ = nullptr;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyPending_ = false;
    // Live tweens of this object and its components: when not zero, destruction tells the runner.
    unsigned tweenCount_ = 0;
};

const TypeInfo& typeOf(std::type_index t);

// Paths of objects: "/Root/Child" from a scene's roots, "Child/Grandchild" below an object. One
// splitter and one walk serve every lookup by path (scripts, scene references, animation tracks).
// The names along path between its slashes: "A/B" -> {A, B}, "" -> {}.
std::vector<std::string> splitPath(std::string_view path);
// The object that names lead to among roots: the first root named names[0] that has the rest.
Object* findAmong(const std::vector<std::unique_ptr<Object>>& roots, const std::vector<std::string>& names);

template <class T> T* Object::addComponent() {
    return static_cast<T*>(attach(std::make_unique<T>(), typeOf(typeid(T))));
}

} // namespace pt
