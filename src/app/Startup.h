// Startup: how a game starts, one set of steps for the desktop's main and for the page, so the
// same bad input fails at the same step with the same words. An entry point makes a Startup
// from its Options and calls the steps in the order they are declared here (a step may be left
// out where an entry point has nothing for it: the page has no --check and no dump). Every step
// throws what it cannot do: InputError, SceneError and FileError are bad input (exit status 2),
// ExpectFailed a failed expect (status 1); failureOf turns them into the status and the line to
// say. See DESIGN.md, "Start-up".
// Depends on the engine, the backend, the game, the stand-ins, Options, Scenario, Autoplay,
// Monkey.
#pragma once

#include "Options.h"
#include "engine/Runner.h"
#include "engine/World.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace pt {

class Autoplay;
class Backend;
class KeyboardFocus;
class ScreenReader;
class Monkey;

// Settings of the whole process, made once before anything else runs.
void settleProcess();

// How a run or a step failed: the exit status and the line said on stderr (and on the page).
struct Failure {
    int status = 2;
    std::string message; // what went wrong, without the program's name
    std::string line;    // as said: "pairtales: MESSAGE", a failed expect as it stands
};
// The failure an exception of the game's own means; nothing for any other exception.
std::optional<Failure> failureOf(const std::exception_ptr& e);

class Startup {
  public:
    explicit Startup(Options opt);
    ~Startup(); // removes the bot's preference folder
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    const Options& options() const { return opt_; }
    bool hasWorld() const { return world_ != nullptr; } // from the seed step on
    World& world() { return *world_; }
    Backend* backend() { return backend_.get(); }
    // What a screen reader is told (the page's accessible layer), from the seed step on.
    ScreenReader& screenReader() { return *reader_; }

    // The scenario script of --script, read and checked before anything is written.
    void readScript();
    // The journal file of --journal opened.
    void openJournal();
    // The data folder found (or the one the entry point named with setDataFolder).
    void findData();
    // Every component and script type known to the scene loader.
    static void registerTypes();
    // The window (the page's canvas), or the headless frame with --headless; --insets.
    void openBackend();
    // The world (its screen from the backend, the keyboard's focus) and its seed: --seed, else
    // `clock`; the journal's first line names it.
    void seed(uint64_t clock);
    // The preference file: --prefs, else the player's own, else for a bot (which never plays on
    // the player's progress) a fresh folder. `beforeOpen` sees its folder, and whether what is
    // written there is the player's to keep, before anything in it is opened.
    void preferences(const std::function<void(const std::filesystem::path& dir, bool kept)>& beforeOpen = {});
    // The stand-in ad network and consent service, configured by --ads-config and
    // --consent-config, their stores beside the preferences.
    void standIns();
    // The language of the texts: --lang, else the player's stored choice, else the system's
    // (`systemCode`: from LANG and the like on the desktop, the browser's list on the page).
    void language(const std::string& systemCode);
    // The build list of scenes/build.json.
    void buildList();
    // --scene, else the build list's first, loaded.
    void firstScene();
    // The scenario script's steps, for the run.
    void script();
    // The autoplay bot or the monkey, as the run's driver.
    void bot();

    // What the run is given once the steps are done.
    RunOptions& run() { return run_; }
    // With --screenshot: the last frame written.
    void screenshot();
    // The end of a run that ended with `status`: the bot's table or the monkey's report on out,
    // the state dump written; the status the process ends with.
    int finish(int status, std::ostream& out);
    // With --dump: the state dump written; false, having said why, when it could not be.
    bool writeDump();

  private:
    Options opt_;
    std::optional<Script> script_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<World> world_;
    std::unique_ptr<KeyboardFocus> focus_; // Tab, the arrows and Return over what can be pressed
    std::unique_ptr<ScreenReader> reader_; // its list with names, and the lines to say
    std::filesystem::path scratch_;        // the bot's own preference folder
    std::string prefsFile_;
    std::unique_ptr<Autoplay> bot_;
    std::unique_ptr<Monkey> monkey_;
    std::chrono::steady_clock::time_point botStart_;
    RunOptions run_;
};

} // namespace pt
