// Scenario: the script language that drives the game from a file (--script, the web page's
// script parameter). One table holds every command: its name, its usage, the check of its
// operands when the script is read, and what it does when it runs, as a step for the engine's
// Runner. See DESIGN.md, "Command line and headless runner".
// Depends on the engine.
#pragma once

#include "engine/Runner.h"

#include <iosfwd>
#include <stdexcept>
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

// True when the whole of s is a finite number (a NUL byte inside it must not end it early, and
// one too small or too large for a double is refused); out holds it.
bool readNumber(const std::string& s, double& out);

struct ScriptVerb; // one entry of the command table

struct ScriptCommand {
    int line = 0;
    std::string op;                // wait, tap, press, move, release, drag, back, call, pref, ...
    std::vector<std::string> args; // as written, quoted strings unquoted (an expect's kind first)
    const ScriptVerb* verb = nullptr;
};

struct Script {
    static constexpr size_t kMaxScriptBytes = 16u << 20;
    std::string file;
    std::vector<ScriptCommand> commands;
    // Parses a whole script; throws InputError naming FILE:LINE.
    static Script parse(const std::string& file, const std::string& text);
    static Script load(const std::string& file);
};

// The script as the runner's steps, one a command, run against w at fps frames a second. A
// command that goes wrong throws InputError, a failed expect ExpectFailed.
StepSource scriptSteps(World& w, Script script, int fps);

// One line of a usage table: what to write ("tap PATH", "--scene NAME") and what it does.
struct UsageLine {
    std::string usage, help;
};

// Every command of the language with its usage and what it does, in the order --help lists them.
std::vector<UsageLine> scriptUsage();

// The same, one a line, in two columns.
void printScriptUsage(std::ostream& out);

} // namespace pt
