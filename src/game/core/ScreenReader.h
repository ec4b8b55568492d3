// ScreenReader: what a screen reader is told about the screen. The things that can be pressed
// now (the keyboard's focus list: buttons, draggable things, or the places for the one carried),
// each with a name in the player's language, and the lines to say: the level's problem when a
// level starts, its outcome (a wrong pair, the level done, the level failed), the coins when
// they change, and what was picked up. The web page mirrors it into its accessible layer
// (web/access.js: a live region and one invisible button a pressable); the desktop has none.
// Nothing runs a frame: the state is read when asked (the page asks a few times a second), so a
// line is said once per change seen.
// Names: an item by its picture (item_fan is "spoken.item.fan" of the string tables: ids under
// "spoken." are heard, never drawn, so the fonts keep no glyphs for them), a place by its
// name ("spoken.place.boy"), a button by its picture when that says what it is (the hint with its
// price, the gear, close, replay, the globe, an advert), else by its label, a toggle with its
// state, a level tile with its number and whether it is locked or solved.
// Depends on the engine, KeyboardFocus and GameManager.
#pragma once

#include "KeyboardFocus.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <string>

namespace pt {

class ScreenReader {
  public:
    static constexpr size_t kKeptLines = 16;
    ScreenReader(World& w, KeyboardFocus& focus);
    // Looks at the screen and answers {"lang", "rtl", "said": [{"n", "text"}...] (the latest
    // kKeptLines, n counting up from 1), "pressables": [{"id", "name"}...] (in reading order)}.
    nlohmann::json look();
    // Presses the pressable of that id (its path) as the keyboard would; a place is held a
    // moment before the carried thing is let go. False when it is not pressable now.
    bool press(const std::string& id);
    // The name a player hears for a pressable.
    static std::string nameOf(const Object& o);
    static constexpr float kPlaceHoldSeconds = 1.5f;

  private:
    void say(const std::string& text);
    World& w_;
    KeyboardFocus& focus_;
    std::deque<nlohmann::json> said_;
    uint64_t count_ = 0;
    Ref<Object> level_;   // the level whose problem was said
    bool done_ = false;   // the level's end was said
    bool failed_ = false; // its failure was said
    bool wrong_ = false;  // a wrong pair's cross is up and was said
    long coins_ = -1;     // the coins last said or seen
    Ref<Object> carried_; // the thing in hand last said
};

} // namespace pt
