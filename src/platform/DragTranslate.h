// Drag-translate stand-in: the touch-input package's component that moves its object with the
// finger. While enabled and the pointer is held, every frame it moves the object in world space
// by the pointer's movement since the last frame, seen through the main camera; the object keeps
// its offset from the finger. Any held pointer drags it: the levels enable it only while their
// item is held (on the press that picks it up) and disable it on the release. A press that lands
// while it is enabled starts a new drag from that point instead of jumping.
// Depends on the engine (World, Camera).
#pragma once

#include "engine/Object.h"

namespace pt {

template <class T> class TypeBuilder;

class DragTranslate : public Component {
  public:
    DragTranslate() { needs_ = kNeedsUpdate; }
    void onEnable() override;
    void update() override;
    static void describe(TypeBuilder<DragTranslate>& b);

  private:
    Vec2 last_; // pointer position (reference pixels) already followed
};

} // namespace pt
