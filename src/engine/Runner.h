// Runner: the loop that drives a world one frame per call, headless on a fixed clock or in a
// window in real time, playing a source of steps (the app's scenario script), a bot or nothing.
// See DESIGN.md, "Command line and headless runner".
// Depends on World.h.
#pragma once

#include "World.h"

#include <functional>
#include <limits>
#include <optional>

namespace pt {

// One step of a scripted run. A step of no frames has had its whole effect when it was handed
// over (a command that takes no time, `wait 0`); a timed one takes that many frames, and before
// each of them (0 to frames - 1) its input is asked to queue what the player does then.
struct Step {
    long frames = 0;
    std::function<void(long frame)> input;
};

// Signals that end a run (SIGTERM, SIGHUP, SIGQUIT, SIGINT) only note that they came: the next
// frame sees it and ends the run as if its time were up, so the journal, the dump and the
// screenshot are finished as at any end. A second one ends the process at once.
void stopOnSignals();
// The signal that asked the run to stop, or 0.
int stopSignal() noexcept;

// Starts the next step when the one before has finished: the step, or nothing at the end.
using StepSource = std::function<std::optional<Step>()>;

struct RunOptions {
    bool headless = false;
    int fps = 60;
    std::optional<double> seconds;
    StepSource steps; // empty: no script
    // Called before every frame (a bot queues its pointer events there); false ends the run.
    std::function<bool()> driver;
};

// Runs the steps (or nothing, a bot, the monkey) one frame per call, so that whatever drives the
// frames (a headless loop, a window's event loop, a browser's animation frames) owns the loop.
// A timed step is spread over the frames it needs; untimed steps run at the start of the next
// frame, as soon as the one before them has finished. The frames, events and journal are those
// of the same script run in one go. With --seconds the run stops at that time, even inside a
// step; otherwise a headless run stops at the end of its steps (without any: after one frame).
class Runner {
  public:
    Runner(World& w, RunOptions opt);
    // Runs to the end through the backend's frame loop; lets through what a step throws.
    void run();
    // One frame: the next step, input, the world's step and its presentation. False (and no
    // frame stepped) once the run is over. frames > 1 (only what framesUntilDue allowed) lets
    // the frames before the last pass unstepped: the world skips them as idle.
    bool frame(long frames = 1);
    // How many frames' time may pass before the next frame must be stepped: 1 while a step of
    // the run, a bot or the world needs every frame, kNoFrameDue while nothing is due at all
    // (the loop may sleep until input).
    long framesUntilDue() const;
    static constexpr long kNoFrameDue = std::numeric_limits<long>::max();
    bool over() const { return over_; }
    double frameLength() const { return dt(); } // simulated seconds, paced to as many real ones

  private:
    // What happens once the steps are done.
    enum class Tail { None, UntilTime, UntilQuit, Once };

    void startNext(); // runs the untimed steps up to the next timed one
    void stepWorld(long frames = 1);
    bool timeUp() const { return opt_.seconds && w_.time >= *opt_.seconds - 1e-9; }
    double dt() const { return 1.0 / opt_.fps; }

    World& w_;
    RunOptions opt_;
    bool quit_ = false, over_ = false;
    bool stepsDone_ = false;
    std::optional<Step> timed_; // the timed step in progress
    long done_ = 0;             // its frames so far
    Tail tail_ = Tail::None;
};

} // namespace pt
