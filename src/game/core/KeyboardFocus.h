// KeyboardFocus: the whole game without a pointer. Tab and the arrow keys move a focus over
// everything that can be pressed on screen now (active, interactable buttons that nothing covers:
// not under a card, a dim or the advert banner; and the things a finger would drag), Return or
// Space presses it through the same pointer path a tap takes, and Escape is the Back key (the
// world's). The focus is drawn as a two-tone ring (dark outside, yellow inside: seen on any
// colour) once a key is used, and is hidden again by a pointer press. With "SwitchScan" set to 1
// in the preferences, a one-switch player presses Space alone: the focus moves on by itself
// every kScanSeconds.
// Dragging: Return on a draggable thing (one with a DragTranslate) holds the pointer down on it;
// then the focus goes over the places it can be dropped (the colliders of the world that are not
// on the ignored layer, nothing covering them), carrying it there, and Return lets it go where
// it is. The held pointer stays down between, as a finger would, so what the level does while
// the thing rests on a place (the lipstick's colour) happens as it would under a finger.
// Not a component: it lives beside the world (World::afterInput) and makes its ring only when a
// key is first pressed, so a run without keys has no object more.
// Depends on the engine and game/core/SafeArea.h.
#pragma once

#include "engine/World.h"

#include <string>
#include <vector>

namespace pt {

template <class T> class TypeBuilder;

// On the ring's object: what has the focus, for the dump and the scripts' expect field.
class FocusRing : public Component {
  public:
    Ref<Object> focused;
    static void describe(TypeBuilder<FocusRing>& b);
};

class KeyboardFocus {
  public:
    static constexpr float kScanSeconds = 2.0f;
    explicit KeyboardFocus(World& w);
    // What the frame's keys do; called once a frame after the input.
    void frame();
    // What can take the focus now, in reading order (rows top to bottom, then across): buttons
    // and draggable things, or while one is carried, the places it can be put.
    std::vector<Object*> pressables() const;
    Object* focused() const { return focused_.get(); }
    // What is being carried (held down by the keyboard), or null.
    Object* carried() const { return carried_.get(); }
    // Presses one of pressables() as Return on it would: a button is tapped, a draggable is
    // picked up, a place takes the carried thing (let go after holdSeconds there). False when
    // it is not one of them now.
    bool press(Object& o, float holdSeconds = 0);
    // Where a thing is on screen, in reference pixels: a button's image, a collider's bounds.
    static ScreenRect rectOf(const Object& o);

  private:
    std::vector<Object*> places() const;
    void move(const std::string& key, const std::vector<Object*>& all);
    void focusOn(Object* o);
    void queue(PointerEvent e);
    void drawRing();
    World& w_;
    Ref<Object> focused_;
    Ref<Object> carried_;
    Ref<Object> ring_;
    bool shown_ = false;
    bool releasePending_ = false; // a tap's release is due next frame
    bool ours_ = false;           // the pointer events of the next frame are the focus's own
    Vec2 releaseAt_;
    double dropAt_ = -1; // a place pressed with a hold: the carried thing is let go then
    double lastMove_ = 0;
};

} // namespace pt
