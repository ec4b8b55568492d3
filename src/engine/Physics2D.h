// 2D physics queries: box and circle colliders on scene objects, the point query (a ray from a
// world point with direction (0, 0)), trigger-stay contacts every fixed step, and the pointer
// events that world objects receive through their colliders.
//
// Shapes live in the object's local frame and follow its world transform: a box is its size
// around its offset, turned and scaled with the object; a circle is its radius around its offset,
// scaled by the larger of the object's two world scales (it stays round).
//
// Which collider a query finds first, when several hold the point: the one drawn on top. An
// object's draw order is the sorting order of the enabled SpriteRenderer on it, or, when it has
// none, the highest of the enabled SpriteRenderers of its active children (a character whose
// parts are children); an object that draws nothing ranks under everything that draws. Equal
// orders: the object later in hierarchy order (drawn later) first; colliders of one object in
// component order.
//
// Layers: every collider has a layer 0..31. The point query skips layer 2, "ignore raycast",
// unless asked for all layers; pointer events hit every layer. Dragged things sit on layer 2 so
// that a drop query at their own position finds what lies beneath them.
//
// Trigger stay: in every fixed step, for every two enabled colliders of active objects, on
// different objects, at least one a trigger, whose shapes overlap (touching is not overlapping),
// every enabled component of each object gets onTriggerStay(the other collider). Contacts are
// found first and delivered after; a contact whose colliders were disabled, deactivated or
// destroyed by an earlier delivery of the same step is dropped. A collider removed with
// World::destroy goes at the end of the frame, like every destroyed component; disabling it
// takes it out at once.
//
// Pointer events: a pointer down that no UI image takes runs the onPointerDown bindings of the
// PointerEvents on the topmost collider's object (or its nearest parent that has one). A pointer
// up calls onPointerUp() on the enabled components of the object that took the press, wherever
// the pointer is by then (an item that shrank or slid out from under the finger is still let
// go); without such a press, on the topmost object under the pointer. Releases are not blocked
// by the UI, so nothing dragged is left hanging.
// Depends on Object.h, Components.h (ClickBinding, Camera, SpriteRenderer), World.h.
#pragma once

#include "Components.h"
#include "Object.h"

#include <vector>

namespace pt {

class World;

class Collider2D : public Component {
  public:
    Collider2D() { ++existing_; }
    ~Collider2D() override { --existing_; }
    // Colliders alive anywhere: most scenes have none, and then the queries walk nothing.
    static int existing() { return existing_; }
    Vec2 offset;
    bool isTrigger = false;
    int layer = 0;

    // True when the world point lies inside or on the shape.
    virtual bool overlapPoint(Vec2 world) const = 0;

  protected:
    template <class T> static void describeShared(TypeBuilder<T>& b);

  private:
    static inline int existing_ = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};
    bool overlapPoint(Vec2 world) const override;
    // The four corners in world space, counter-clockwise for an unmirrored object.
    void corners(Vec2 out[4]) const;
    static void describe(TypeBuilder<BoxCollider2D>& b);
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;
    bool overlapPoint(Vec2 world) const override;
    Vec2 worldCenter() const;
    float worldRadius() const;
    static void describe(TypeBuilder<CircleCollider2D>& b);
};

// Bindings run when the pointer goes down over the object's collider, like a button's clicks.
class PointerEvents : public Component {
  public:
    std::vector<ClickBinding> onPointerDown;
    void pointerDown();
    static void describe(TypeBuilder<PointerEvents>& b);
};

namespace Physics2D {

constexpr int kIgnoreRaycastLayer = 2;
constexpr unsigned kAllLayers = ~0u;
constexpr unsigned kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

// The first collider holding the world point, in the order written at the top; null for none.
Collider2D* raycast(Vec2 worldPoint, unsigned layerMask = kDefaultRaycastLayers);
// Every collider holding the point, first one first.
std::vector<Collider2D*> overlapPointAll(Vec2 worldPoint, unsigned layerMask = kDefaultRaycastLayers);
// Whether two colliders' shapes overlap (regardless of enabled flags and triggers).
bool overlaps(const Collider2D& a, const Collider2D& b);

// Called by the world: the trigger contacts of one fixed step.
void stepTriggers(World& w);
// Whether any trigger overlaps another collider now (a fixed step would deliver a contact).
bool anyTriggerContact(const World& w);
// Called by the world for every pointer down: returns the world object that took the press
// (none under a UI image), which the world keeps and hands back to pointerUp.
Object* pointerDown(World& w, Vec2 screen);
void pointerUp(World& w, Vec2 screen, Object* pressed);

} // namespace Physics2D

} // namespace pt
