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

class Runner {
  public:
    Runner(World& w, RunOptions opt) : w_(w), opt_(std::move(opt)) {}
    // Runs to the end; throws InputError, ExpectFailed or SceneError.
    void run();
    // One frame of the given length, then drawing in a window.
    void frame(double dt);

  private:
    void execute(const ScriptCommand& c);
    Object* resolve(const ScriptCommand& c, const std::string& path) const;
    Vec2 point(const ScriptCommand& c, size_t at, size_t& used) const;
    void pointerFrame(PointerEvent::Type t, Vec2 p);
    void runFor(double seconds);
    [[noreturn]] void fail(const ScriptCommand& c, const std::string& msg) const;
    [[noreturn]] void expectFail(const ScriptCommand& c, const std::string& expected,
                                 const std::string& got) const;
    bool timeUp() const { return opt_.seconds && w_.time >= *opt_.seconds - 1e-9; }
    double dt() const { return 1.0 / opt_.fps; }

    World& w_;
    RunOptions opt_;
    bool quit_ = false;
};

} // namespace pt
