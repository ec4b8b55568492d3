// StoryFrame: stories staged for the whole screen. While the item panel is up, the scene keeps
// the view it was laid out in; once the panel has gone, the main camera eases over `seconds` to
// show the part of the scene the story plays in (`frame`, a world rectangle) as large as it fits
// below the title bar, at whatever shape the screen has. With `follow` the camera then keeps
// that object's x where the frame put it (a jeep that drives off stays in view); with `keepX`
// the story moves the camera along x itself and the frame leaves x alone. Only the view moves:
// no story step waits for it.
#pragma once

#include "engine/Components.h"

namespace pt {

template <class T> class TypeBuilder;

class StoryFrame : public Component {
  public:
    StoryFrame() { needs_ = kNeedsUpdate; }
    Ref<Object> panel; // the item panel: the framing starts once it is inactive
    Vec2 center{0, 0}; // the world rectangle to show
    Vec2 size{0, 0};
    Ref<Object> follow; // kept in view as it moves, once the ease is over (may be empty)
    bool keepX = false; // the story owns the camera's x
    float seconds = 0.8f;

    void update() override;
    static void describe(TypeBuilder<StoryFrame>& b);

  private:
    void begin(Camera& cam);
    bool started_ = false;
    float t_ = 0;
    Vec3 from_, to_;
    float sizeFrom_ = 5, sizeTo_ = 5, followDx_ = 0;
};

} // namespace pt
