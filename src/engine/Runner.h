// Runner: the scenario-script language and the loop that drives a world, headless on a fixed
// clock or in a window in real time. See DESIGN.md, "Command line and headless runner".
// Depends on World.h.
#pragma once

#include "World.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pt {

// A script or command-line problem: exit status 2, message "FILE:LINE: ...".
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A failed expect: exit status 1.
struct ExpectFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScriptCommand {
    int line = 0;
    std::string op; // wait, tap, press, move, release, drag, call, pref, scene, screenshot, expect
    std::vector<std::string> args; // as written; quoted strings unquoted
};

struct Script {
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    std::string file;
    std::vector<ScriptCommand> commands;
    // Parses a whole script; throws InputError naming FILE:LINE.
    static Script parse(const std::string& file, const std::string& text);
    static Script load(const std::string& file);
};

struct RunOptions {
    bool headless = false;
    int fps = 60;
    std::optional<double> seconds;
    std::optional<Script> script;
    std::string screenshotAtExit;
    // Called before every frame (a bot queues its pointer events there); false ends the run.
    std::function<bool()> driver;
};

// Runs a script (or nothing, a bot, the monkey) one frame per call, so that whatever drives the
// frames (a headless loop, a window's event loop, a browser's animation frames) owns the loop.
// A command that takes time (wait, tap, press, move, release, drag) is spread over the frames it
// needs; commands that take none run at the start of the next frame, as soon as the one before
// them has finished. The frames, events and journal are those of the same script run in one go.
class Runner {
  public:
    Runner(World& w, RunOptions opt);
    // Runs to the end through the backend's frame loop, then takes the exit screenshot; throws
    // InputError, ExpectFailed or SceneError.
    void run();
    // One frame: the script's next step, input, the world's step and its presentation. False
    // (and no frame stepped) once the run is over.
    bool frame();
    bool over() const { return over_; }

  private:
    // The timed command in progress: its frames so far and in all, and its resolved points.
    struct Timed {
        const ScriptCommand* c = nullptr;
        long done = 0, frames = 0;
        Vec2 from, to;
    };
    // What happens once the script is done.
    enum class Tail { None, UntilTime, UntilQuit, Once };

    void startNext(); // runs the untimed commands up to the next timed one
    void begin(const ScriptCommand& c);
    bool nextPointer(PointerEvent& e) const; // the timed command's event for its next frame
    void stepWorld();
    void execute(const ScriptCommand& c);
    Object* resolve(const ScriptCommand& c, const std::string& path) const;
    Vec2 point(const ScriptCommand& c, size_t at, size_t& used) const;
    [[noreturn]] void fail(const ScriptCommand& c, const std::string& msg) const;
    [[noreturn]] void expectFail(const ScriptCommand& c, const std::string& expected,
                                 const std::string& got) const;
    bool timeUp() const { return opt_.seconds && w_.time >= *opt_.seconds - 1e-9; }
    double dt() const { return 1.0 / opt_.fps; }

    World& w_;
    RunOptions opt_;
    bool quit_ = false, over_ = false;
    size_t next_ = 0; // the next script command
    bool scriptDone_ = false;
    Timed timed_;
    Tail tail_ = Tail::None;
};

} // namespace pt
