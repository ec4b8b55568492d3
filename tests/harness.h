// Scenario harness: runs the real game binary headless with a script and reads back what it
// wrote (exit status, standard error, journal, state dump, preferences).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace harness {

using json = nlohmann::json;

struct Run {
    int status = -1;
    std::string err;
    std::vector<json> journal;
    json dump;
    json prefs;

    // Journal events of one kind, optionally with one field equal to a value.
    std::vector<json> events(const std::string& event, const std::string& key = "",
                             const json& value = {}) const;
    // Time of the first matching event, or -1.
    double first(const std::string& event, const std::string& key = "", const json& value = {}) const;
    // The dump entry of an object by path (null json when absent).
    json object(const std::string& path) const;
    // A component of an object in the dump, by type.
    json component(const std::string& path, const std::string& type) const;
};

class Game {
  public:
    Game();
    ~Game();
    // Preferences file the next run starts from (written as JSON), or removed when empty.
    void setPrefs(const json& prefs);
    Run run(const std::string& script, std::vector<std::string> extraArgs = {});
    std::filesystem::path dir() const { return dir_; }
    // Runs this game binary instead of the build tree's (a copy elsewhere, an installed one).
    void setBinary(std::filesystem::path binary) { binary_ = std::move(binary); }

  private:
    std::filesystem::path dir_;
    std::filesystem::path binary_ = PT_BINARY;
    int runs_ = 0;
};

// While it lives, the game reads its assets (PAIRTALES_ASSETS) from a folder that links to the
// real ones, except for one scene file, which is an edited copy.
class PatchedScene {
  public:
    PatchedScene(const std::string& scene, const std::function<void(json&)>& edit);
    ~PatchedScene();
    PatchedScene(const PatchedScene&) = delete;
    PatchedScene& operator=(const PatchedScene&) = delete;

  private:
    std::filesystem::path dir_;
};

// Runs the game with exactly these arguments (none added), extra environment entries (NAME=VALUE)
// and optionally a file-size limit in bytes (ulimit -f); standard output and error captured. A run
// that hangs is ended after 120 s (status 128 + SIGALRM): far past any real run, even under the
// sanitizers with every test at once.
struct Exec {
    int status = -1;
    std::string out, err;
};
Exec exec(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
          long fileSizeLimit = -1);

// The game started in the background with these arguments and extra environment entries
// (NAME=VALUE), its standard error in a file.
struct Child {
    pid_t pid = -1;
    std::filesystem::path err;
    Child(const std::vector<std::string>& args, const std::filesystem::path& errFile,
          const std::vector<std::string>& env = {});
    // The exit status, or -1 when it did not end within the time (it is then killed).
    int wait(double seconds);
};

// An X server of our own (Xvfb, 800 x 1000 unless asked) on a free display of :51 to :98;
// stopped with it. pid stays -1 when there is no Xvfb or no free display.
struct Xserver {
    pid_t pid = -1;
    std::string display;
    explicit Xserver(const std::string& screen = "800x1000x24");
    void stop();
    ~Xserver() { stop(); }
    Xserver(const Xserver&) = delete;
    Xserver& operator=(const Xserver&) = delete;
    // The id of the first window whose name matches (xdotool's regular expression) once it is
    // shown, waiting up to `seconds`; "" when none showed or there is no xdotool.
    std::string findWindow(const std::string& name, double seconds) const;
};
inline constexpr const char* kNoXserver = "no Xvfb, or no free display of :51 to :98";

// What a shell command prints on its standard output.
std::string output(const std::string& cmd);

// The whole contents of a file ("" when it cannot be read).
std::string slurp(const std::filesystem::path& p);

// One frame at 60 fps, with room for rounding: the tolerance of every timing check.
inline constexpr double kFrame = 1.0 / 60 + 1e-6;

// Time of the second pick's click (the frame its pointer-up lands in), or -1.
inline double secondPick(const Run& r) {
    auto taps = r.events("sound.play", "name", "tap");
    return taps.size() >= 2 ? taps[1]["t"].get<double>() : -1;
}

// Path of an item on its button in a level's selection panel.
inline std::string item(const std::string& button, const std::string& name) {
    return "/LevelCanvas/selectionpanel/" + button + "/" + name;
}

// Solves Level0 with the shower and the tap and waits until the complete panel has grown in.
inline const std::string kSolveLevel0 =
    "wait 0.1\ntap " + item("Button2", "Shower") + "\ntap " + item("Button6", "Tap") + "\nwait 10.5\n";

} // namespace harness
