// Scene objects: hierarchy, transform math and activity. Lifecycle delivery is the World's.
#include "Object.h"

#include "Registry.h"
#include "World.h"

#include <algorithm>
#include <cmath>

namespace pt {

// Keeps the tree of scene objects and computes their world transforms from local values on each
// call, with nothing cached. A parent, or the scene for a root, owns its objects through
// unique_ptr lists, and moving an object means detaching it from one list and putting it in
// another. Changes to the tree, activity and components are reported to the world when there is
// one, after the object's own state is updated. Destructors mark life_ as dead and tell the tweens
// when the target still has some.
Component::~Component() {
    life_->alive = false;
    if (object_ && object_->tweenCount_ && object_->world_) object_->world_->tweens.targetGone(this);
}

World& Component::world() const {
    return object_->world();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Told even when the object is inactive; nothing here checks activity.
    if (object_ && object_->world_) object_->world_->componentEnabledChanged(*this, on);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

Object::Object(std::string n) : name(std::move(n)) {}

Object::~Object() {
    life_->alive = false;
    if (tweenCount_ && world_) world_->tweens.targetGone(this);
    // Cleared here while the object is still whole, because each component's destructor reads
    // tweenCount_ and world_ through object_.
    components_.clear();
    children_.clear();
}

// A linear search of the owning list; -1 when the object is not in it.
int Object::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return -1;
}

void Object::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots;
    int cur = siblingIndex();
    if (cur < 0) return;
    // The index is the place after removal: in A, B, C, moving A to 2 leaves B, C and inserts A at
    // the end, giving B, C, A.
    index = std::clamp(index, 0, int(list.size()) - 1);
    auto self = std::move(list[size_t(cur)]);
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, std::move(self));
    if (world_) world_->treeChanged();
}

// The caller becomes the owner and must keep the result, or the object is destroyed. The scene and
// world pointers stay set, which setParent relies on when it makes a root.
std::unique_ptr<Object> Object::detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots;
    int i = siblingIndex();
    auto self = std::move(list[size_t(i)]);
    list.erase(list.begin() + i);
    parent_ = nullptr;
    if (world_) world_->treeChanged();
    return self;
}

void Object::adopt(std::unique_ptr<Object> child, int index) {
    child->parent_ = this;
    child->setSceneTree(scene_, world_);
    // A negative or too large index appends.
    if (index < 0 || index > int(children_.size())) index = int(children_.size());
    children_.insert(children_.begin() + index, std::move(child));
    if (world_) world_->treeChanged();
}

Object* Object::root() {
    Object* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

Object* Object::find(const std::string& childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

// Takes the first child of each name without going back to try a namesake. With from at the end of
// names the object itself is returned.
Object* Object::descend(const std::vector<std::string>& names, size_t from) {
    Object* o = this;
    for (size_t i = from; o && i < names.size(); ++i)
        o = o->find(names[i]);
    return o;
}

// Empty parts are kept: "a/b" gives a and b, "/a" gives an empty name and a, while an empty path
// gives no names at all.
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty()) return names;
    for (size_t i = 0;;) {
        size_t j = path.find('/', i);
        names.emplace_back(path.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
        if (j == std::string_view::npos) return names;
        i = j + 1;
    }
}

Object* findAmong(const std::vector<std::unique_ptr<Object>>& roots, const std::vector<std::string>& names) {
    if (names.empty()) return nullptr;
    for (auto& r : roots)
        if (r->name == names[0])
            if (Object* o = r->descend(names, 1)) return o;
    return nullptr;
}

std::string Object::path() const {
    std::string p;
    for (const Object* o = this; o; o = o->parent_)
        p = "/" + o->name + p;
    return p;
}

// An object counts as its own descendant; null matches nothing.
bool Object::isDescendantOf(const Object* other) const {
    for (const Object* o = this; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

Affine Object::worldMatrix() const {
    // The layout offset and scale come on top of the local values without changing them.
    Vec3 at{localPosition.x + layoutOffset.x, localPosition.y + layoutOffset.y, localPosition.z};
    Vec3 scale = layoutScale == 1 ? localScale : localScale * layoutScale;
    Affine m = Affine::trs(at, localEuler.z, scale);
    return parent_ ? parent_->worldMatrix() * m : m;
}

Vec3 Object::position() const {
    Vec2 p = worldMatrix().apply(0, 0);
    // The matrix is 2D, so depth is a plain sum along the parents, untouched by their scale or
    // rotation.
    float z = localPosition.z;
    for (const Object* o = parent_; o; o = o->parent_)
        z += o->localPosition.z;
    return {p.x, p.y, z};
}

void Object::setPosition(const Vec3& w) {
    if (!parent_) {
        localPosition = {w.x - layoutOffset.x, w.y - layoutOffset.y, w.z};
        return;
    }
    Vec2 l = parent_->worldMatrix().inverse().apply(w.x, w.y);
    // The inverse of worldMatrix and position: the layout offset is taken off because worldMatrix
    // adds it again. Under a parent whose matrix cannot be inverted, inverse gives the identity.
    localPosition = {l.x - layoutOffset.x, l.y - layoutOffset.y, w.z - parent_->position().z};
}

// A plain sum of angles, exact only while no parent mirrors or scales unevenly; setParent corrects
// for those cases.
float Object::worldRotationZ() const {
    float r = localEuler.z;
    for (const Object* o = parent_; o; o = o->parent_)
        r += o->localEuler.z;
    return r;
}

Vec3 Object::lossyScale() const {
    Vec3 s = localScale;
    for (const Object* o = parent_; o; o = o->parent_)
        s = {s.x * o->localScale.x, s.y * o->localScale.y, s.z * o->localScale.z};
    return s;
}

bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::setActive(bool on) {
    if (active_ == on) return;
    // Under an inactive parent the effective state does not change, so only the flag is stored and
    // the world is not told.
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = on;
    if (!parentActive || !world_) return;
    if (on)
        world_->activated(*this);
    else
        world_->deactivated(*this);
}

void Object::setParent(Object* np, bool keepWorld) {
    // Refusing the object itself and its descendants keeps the tree free of cycles.
    if (np == parent_ || np == this || (np && np->isDescendantOf(this))) return;
    bool wasActive = activeInHierarchy();
    // The world pose has to be read before detach, while the old parents still count.
    Vec3 wpos = position();
    Affine wm = worldMatrix();
    float wrot = worldRotationZ();
    Vec3 wscale = lossyScale();
    Vec3 wEuler = {localEuler.x, localEuler.y, wrot};
    auto self = detach();
    if (np) {
        np->adopt(std::move(self), -1);
    } else {
        Scene* s = scene_;
        s->roots.push_back(std::move(self));
        if (world_) world_->treeChanged();
    }
    if (keepWorld) {
        setPosition(wpos);
        // First reading: a world turn of 90 under a parent turned 30 becomes 60, and a world scale
        // of 2 under a parent scale of 4 becomes 0.5. A parent scale of zero gives 0 instead of a
        // division by zero.
        float prot = np ? np->worldRotationZ() : 0;
        localEuler = {wEuler.x, wEuler.y, wEuler.z - prot};
        Vec3 ps = np ? np->lossyScale() : Vec3{1, 1, 1};
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.f : a / b; };
        localScale = {div(wscale.x, ps.x), div(wscale.y, ps.y), div(wscale.z, ps.z)};
        // Under a mirrored parent, or a turn inside an uneven scale, turns and scales do not just
        // add up and multiply: read them off the local matrix the picture needs instead, taking
        // of its two readings (x scale either sign) the turn nearer to the plain difference.
        Affine pm = np ? np->worldMatrix() : Affine{};
        Affine l = pm.inverse() * wm, plain = Affine::trs({}, localEuler.z, localScale);
        float sx = std::hypot(l.a, l.b), det = l.a * l.d - l.b * l.c;
        float off = std::fabs(l.a - plain.a) + std::fabs(l.b - plain.b) + std::fabs(l.c - plain.c) +
                    std::fabs(l.d - plain.d);
        // Skipped when the parent matrix or the x axis has collapsed, since no turn can be read
        // from it, and when the plain reading already fits within rounding.
        if (std::fabs(pm.a * pm.d - pm.b * pm.c) > 1e-12f && sx > 1e-12f && off > 1e-4f * (1 + sx)) {
            float rot = std::atan2(l.b, l.a) / kDegToRad;
            float turn = std::remainder(rot - localEuler.z, 360.f);
            // Example: a root turned 30 goes under a parent with x scale -1. The plain reading is
            // 30 with x scale -1, but the matrix reads 150. That is a turn of 120, or -60 when
            // flipped, so the result is -30 with x scale -1.
            float flipped = std::remainder(rot + 180 - localEuler.z, 360.f);
            if (std::fabs(flipped) < std::fabs(turn)) {
                turn = flipped;
                sx = -sx;
            }
            localEuler.z += turn;
            localScale.x = sx;
            // Dividing the determinant by the signed x scale keeps the area and the mirroring.
            // Shear cannot be held by a turn and two scales, so then only the x axis matches
            // exactly.
            localScale.y = det / sx;
        }
    }
    bool nowActive = activeInHierarchy();
    // Compared across the whole move, so going between two active parents sends no activation
    // calls.
    if (world_ && wasActive != nowActive) {
        if (nowActive)
            world_->activated(*this);
        else
            world_->deactivated(*this);
    }
}

Component* Object::getComponent(const TypeInfo& type) const {
    // Types match by address, so a TypeInfo must be the registered one, not a copy. Components
    // waiting to be destroyed are passed over.
    for (auto& c : components_)
        if (c->type_ == &type && !c->destroyPending_) return c.get();
    return nullptr;
}

Component* Object::attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    // Both pointers must be set before the world hears of the component, as its world() goes
    // through object_.
    c->object_ = this;
    c->type_ = &type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (world_) {
        world_->treeChanged();
        world_->componentAdded(*raw);
    }
    return raw;
}

Component* Object::addComponent(const TypeInfo& type) {
    return attach(type.make(), type);
}

// Covers the whole subtree, so that no descendant keeps the old scene or world.
void Object::setSceneTree(Scene* s, World* w) {
    scene_ = s;
    world_ = w;
    for (auto& c : children_)
        c->setSceneTree(s, w);
}

const TypeInfo& typeOf(std::type_index t) {
    const TypeInfo* info = Registry::get().find(t);
    // An unregistered type throws, so callers get a valid reference or none.
    if (!info) throw std::logic_error(std::string("component type not registered: ") + t.name());
    return *info;
}

} // namespace pt
