// KeyboardFocus: the whole game without a pointer. Tab and the arrow keys move a focus over
// everything that can be pressed on screen now (active, interactable buttons that nothing covers:
// not under a card, a dim or the advert banner), Return or Space presses it through the same
// pointer path a tap takes, and Escape is the Back key (the world's). The focus is drawn as a
// two-tone ring (dark outside, yellow inside: seen on any colour) once a key is used, and is
// hidden again by a pointer press. With "SwitchScan" set to 1 in the preferences, a one-switch
// player presses Space alone: the focus moves on by itself every kScanSeconds.
// Not a component: it lives beside the world (World::afterInput) and makes its ring only when a
// key is first pressed, so a run without keys has no object more.
// Depends on the engine and game/core/SafeArea.h.
#pragma once

#include "engine/World.h"

#include <string>
#include <vector>

namespace pt {

class Button;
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
    // What can take the focus now, in reading order (rows top to bottom, then across).
    std::vector<Button*> pressables() const;
    Button* focused() const { return focused_.get(); }

  private:
    void move(const std::string& key, const std::vector<Button*>& all);
    void press(Button& b);
    void drawRing();
    World& w_;
    Ref<Button> focused_;
    Ref<Object> ring_;
    bool shown_ = false;
    bool releasePending_ = false;
    Vec2 releaseAt_;
    double lastMove_ = 0;
};

} // namespace pt
