// SafeArea: keeps what the player needs out of the advert banner's strip. The component sits on
// a UI panel or a world object and names the rectangle (around its own position, in its own
// units) that must stay clear; while a banner is on screen at an edge it moves the object just
// far enough away from that edge, and back when the banner goes or changes edge. It moves by
// the change of its shift, so layouts, drags and tweens of the object keep working. A safe area
// that follows another one moves by the other's shift (a tutorial card that goes with its panel).
// The same geometry serves the content check (pairtales --check). Depends on the engine and
// the ad-mediation stand-in (where the banner is).
#pragma once

#include "engine/Components.h"
#include "engine/Screen.h"

namespace pt {

template <class T> class TypeBuilder;

// The screen rectangle of a local rectangle (centre, size) of o: a UI object's own rectangle,
// a world object's through the main camera.
ScreenRect screenRect(const Object& o, Vec2 center, Vec2 size);
// The strip a banner at that edge (0 top, 1 bottom) covers: the banner's height at that edge of
// the safe area of the world's screen, across its width.
ScreenRect bannerStrip(int edge);
// The edge the banner on screen is at: 0 top, 1 bottom, -1 no banner.
int bannerEdgeNow();

class SafeArea : public Component {
  public:
    SafeArea() { needs_ = kNeedsUpdate; }
    Vec2 size{0, 0};   // the rectangle kept clear; 0 x 0: the object's Image
    Vec2 center{0, 0}; // its centre, from the object's position
    Ref<SafeArea> follow;

    // The local y shift that keeps the rectangle clear of a banner at `edge` (-1: none).
    float shiftFor(int edge) const;
    // Moves the object to the shift for `edge`.
    void apply(int edge);
    float shift = 0; // applied now, local units, up

    void awake() override { apply(bannerEdgeNow()); }
    void onEnable() override { apply(bannerEdgeNow()); } // a panel shown later is placed at once
    void update() override { apply(bannerEdgeNow()); }
    static void describe(TypeBuilder<SafeArea>& b);

  private:
    float shiftFor(int edge, int depth) const;
};

} // namespace pt
