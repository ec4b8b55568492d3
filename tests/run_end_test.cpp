// How a run ends when it is asked to, or its outputs cannot be had: a signal or a lost X server
// still finish the journal and the dump, an output that nobody reads or that cannot be written
// never hangs the run and leaves no empty file, and a player without a home folder is told.
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using harness::Child;
using harness::exec;
using harness::json;
using harness::slurp;
using harness::Xserver;

namespace {

struct Outputs {
    harness::Game g;
    fs::path dir = g.dir();
    std::string journal = (dir / "journal.jsonl").string(), dump = (dir / "dump.json").string(),
                prefs = (dir / "prefs.json").string();
    // Journal lines, each parsed (a torn last line fails the parse).
    std::vector<json> lines() const {
        std::vector<json> out;
        std::istringstream in(slurp(journal));
        for (std::string l; std::getline(in, l);)
            out.push_back(json::parse(l));
        return out;
    }
};

// Whether the process has its own handler for the signal (its SigCgt mask in /proc).
bool catches(pid_t pid, int sig) {
    std::istringstream in(slurp("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Waits until the game takes the signal itself, however busy the machine (its handler is set
// first thing, before the scene loads), and then a little for it to be inside its loop (the
// preference file appears only on the first save and the journal is buffered, so nothing
// outside shows the first frame).
void letItRun(pid_t pid, int sig) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!catches(pid, sig) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(catches(pid, sig)) << "the game never set its handler for signal " << sig;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

class StopSignal : public ::testing::TestWithParam<int> {};

// A signal that ends a headless run is noted and the run ends at the next frame as if its time
// were up: the journal is whole, the dump written, and the status says which signal it was.
TEST_P(StopSignal, FinishesTheJournalAndTheDumpFirst) {
    Outputs o;
    Child c({"--headless", "--scene", "Level0", "--seconds", "1000000", "--prefs", o.prefs, "--journal",
             o.journal, "--dump", o.dump},
            o.dir / "err.txt");
    letItRun(c.pid, GetParam());
    kill(c.pid, GetParam());
    EXPECT_EQ(c.wait(20), 128 + GetParam()) << slurp(o.dir / "err.txt");
    auto dump = json::parse(slurp(o.dump));
    EXPECT_EQ(dump["scene"], "Level0");
    EXPECT_GT(dump["time"].get<double>(), 0);
    auto lines = o.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front()["event"], "run");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// In a window: SIGHUP (the session ends) finishes the outputs as headless; an X server that goes
// away is said, and the dump asked for is still written.
TEST(WindowEnd, AHangUpAndALostDisplayStillWriteTheDump) {
    for (bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "lost display" : "SIGHUP");
        Xserver x;
        if (x.pid < 0) GTEST_SKIP() << harness::kNoXserver;
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        Outputs o;
        Child c({"--scene", "Level0", "--prefs", o.prefs, "--journal", o.journal, "--dump", o.dump},
                o.dir / "err.txt",
                // X11's D-Bus keeps a buffer to the end of the process: not ours to free
                {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                 "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        // Shown: the game holds its connection to the display, and has its loop going.
        ASSERT_NE(x.findWindow("^Pair Tales$", 60), "")
            << "the window never showed: " << slurp(o.dir / "err.txt");
        if (lose)
            x.stop();
        else
            kill(c.pid, SIGHUP);
        int status = c.wait(20);
        std::string err = slurp(o.dir / "err.txt");
        EXPECT_EQ(status, lose ? 1 : 0) << err; // a window that only played: as when it is closed
        if (lose) {
            EXPECT_NE(err.find("lost the connection to the display"), std::string::npos) << err;
        }
        std::string dump = slurp(o.dump);
        ASSERT_FALSE(dump.empty()) << "no dump; status " << status << ", its standard error: " << err;
        EXPECT_EQ(json::parse(dump)["scene"], "Level0") << err;
        EXPECT_FALSE(o.lines().empty());
    }
}

// A FIFO that nothing reads is refused at once, naming it; nothing waits for a reader.
TEST(Outputs, AFifoThatNothingReadsIsAnErrorNotAHang) {
    for (const char* option : {"--journal", "--dump", "--screenshot"}) {
        SCOPED_TRACE(option);
        Outputs o;
        fs::path fifo = o.dir / "out.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        auto r = exec({"--headless", "--scene", "Level0", "--seconds", "0.2", "--prefs", o.prefs, option,
                       fifo.string()});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(fifo.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("FIFO that nothing reads"), std::string::npos) << r.err;
        struct stat st {};
        EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "left as it was";
    }
}

// Writes that fail (no room for a single byte) leave no empty or torn output files behind.
TEST(Outputs, FailedWritesLeaveNoEmptyFiles) {
    Outputs o;
    std::string shot = (o.dir / "shot.png").string();
    auto r = exec({"--headless", "--scene", "Level0", "--seconds", "0.2", "--prefs", o.prefs, "--journal",
                   o.journal, "--dump", o.dump, "--screenshot", shot},
                  {}, 0);
    EXPECT_EQ(r.status, 2) << r.err;
    for (const std::string& f : {o.journal, o.dump, shot})
        EXPECT_FALSE(fs::exists(f)) << f << " is left, " << (fs::exists(f) ? fs::file_size(f) : 0)
                                    << " bytes";
}

// A display that cannot be reached (no server there) ends the start with status 2 and the way to
// play headless, as no display at all does: never a game playing on where nobody sees it.
TEST(WindowEnd, ADisplayWithNoServerEndsTheStartWithTwoAndTheReason) {
    harness::Game g;
    auto r = exec({"--scene", "Level0", "--prefs", (g.dir() / "prefs.json").string()},
                  // SDL's D-Bus keeps a buffer to the end of the process: not ours to free
                  {"DISPLAY=:49", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                   "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

// Without HOME and XDG_DATA_HOME there is no folder for progress: the player is told, the game
// plays without saving, and nothing is written into the folder it was started in.
TEST(Outputs, WithoutAHomeFolderTheGameSaysSoAndWritesNothingHere) {
    Outputs o;
    fs::path here = fs::current_path();
    auto r = exec({"--headless", "--scene", "Level0", "--seconds", "0.5"}, {"HOME=", "XDG_DATA_HOME="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("no folder for the preferences"), std::string::npos) << r.err;
    for (const char* name : {"pairtales", "ads-sdk.json", "consent-sdk.json", "prefs.json"})
        EXPECT_FALSE(fs::exists(here / name)) << (here / name);
}

} // namespace
