// Monkey: random pointer gestures (taps, long presses, drags) anywhere on the screen, with a
// bias to whatever takes a press (buttons, draggable things), over the level sequence from the
// splash on. Every so often, and once the gestures are spent, the autoplay bot finishes the
// current level, which both moves the monkey along the sequence and checks that no gesture left
// a level unfinishable. After every frame it checks the invariants:
//   - no error in the log (a caught exception, a missing reference; a level scene that is not in
//     the build yet is the one error let through);
//   - the coin balance is 50 x completions - 50 x purchases (from its value at the start), every
//     change is one of those two, and it is never negative;
//   - every running tween's target is a loaded object, and a fade's sprite or a fill's image is
//     still one of its components (a tween dies with what it animates);
//   - the number of timed sequences, tweens and objects stays bounded.
// It is a driver: the run loop calls drive() once before every frame.
// Depends on Autoplay.h, the engine and the game manager.
#pragma once

#include "Autoplay.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>

namespace pt {

class Monkey {
  public:
    Monkey(World& w, long events, uint64_t seed);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    bool drive();
    // Every gesture made, the bot finished the level after them, and no invariant broke.
    bool passed() const { return finished_ && broken_.empty(); }
    // Seed, events, simulated time and the verdict.
    void report(std::ostream& out, double wallSeconds) const;

    static constexpr size_t kMaxObjects = 2000;
    static constexpr size_t kMaxSequences = 256;
    static constexpr size_t kMaxTweens = 2000;

  private:
    void check();
    void breaks(const std::string& what);
    void nextGesture();
    Vec2 somewhere();
    void startHelper(bool last);

    World& w_;
    Finger finger_;
    Rng rng_;
    long events_, done_ = 0;
    uint64_t seed_;
    std::string broken_;

    std::unique_ptr<Autoplay> helper_;
    bool finalHelp_ = false, finished_ = false;
    long budget_ = 0; // gestures left in this scene before the bot helps
    std::string scene_;
    long helps_ = 0;
    std::map<std::string, long> visits_; // scene loads seen, by scene

    // Books for the coin invariant.
    std::vector<nlohmann::json> seen_; // this frame's journal events that matter
    int startCoin_ = 0, lastCoin_ = 0;
    long completions_ = 0, purchases_ = 0;
    bool cameraWasOn_ = false;

    size_t maxObjects_ = 0, maxSequences_ = 0, maxTweens_ = 0;
    // Dragged things still following the pointer at the end of a release frame.
    long glued_ = 0;
    std::string firstGlued_;
};

} // namespace pt
