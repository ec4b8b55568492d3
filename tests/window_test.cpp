// The window under a virtual X server with no window manager, moved by xdotool as a player or a
// tool would: a window resized far past what the game draws is asked back and costs no more
// memory than the largest frame; F11 fills the display and puts the window back, however often.
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using harness::Child;
using harness::slurp;
using harness::Xserver;

namespace {

// What a shell command prints on its standard output.
std::string output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The game in a window on an X server of its own, and xdotool to move it.
struct Window {
    Xserver x;
    harness::Game g;
    std::unique_ptr<Child> game;
    std::string id; // the X window, once shown

    // False, with why, when there is nothing to run it on.
    bool open(std::string& why) {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            return why = "xdotool is not installed", false;
        if (x.pid < 0) return why = "no Xvfb, or no free display of :51 to :59", false;
        game = std::make_unique<Child>(
            std::vector<std::string>{"--scene", "Level0", "--prefs", (g.dir() / "prefs.json").string()},
            g.dir() / "err.txt",
            // X11's D-Bus keeps a buffer to the end of the process: not ours to free
            std::vector<std::string>{"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                                     "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        for (int i = 0; i < 100 && id.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            id = output(xdo("search --name '^Pair Tales$'"));
            id = id.substr(0, id.find('\n'));
        }
        if (id.empty()) why = "the window never showed: " + slurp(game->err);
        return !id.empty();
    }
    std::string xdo(const std::string& args) const { return "DISPLAY=" + x.display + " xdotool " + args; }
    void run(const std::string& args) const { ASSERT_EQ(std::system(xdo(args).c_str()), 0) << args; }
    // The window's size as the X server has it.
    std::pair<int, int> geometry() const {
        std::smatch m;
        std::string g = output(xdo("getwindowgeometry " + id));
        if (!std::regex_search(g, m, std::regex("Geometry: (\\d+)x(\\d+)"))) return {-1, -1};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
    // The size once the game has answered: `want` as soon as it is that (within 15 s on a busy
    // machine), or else the size it settles at (the same twice, half a second apart).
    std::pair<int, int> size(std::pair<int, int> want = {-1, -1}) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (auto last = geometry();;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            auto now = geometry();
            if (now == want || (want.first < 0 && now == last) || std::chrono::steady_clock::now() > until)
                return now;
            last = now;
        }
    }
    // The most memory the game has held, in MB.
    long peakMb() const {
        std::smatch m;
        std::string s = slurp("/proc/" + std::to_string(game->pid) + "/status");
        return std::regex_search(s, m, std::regex("VmHWM:\\s+(\\d+) kB")) ? std::stol(m[1]) / 1024 : -1;
    }
    // Ends the game as the session would; its standard error.
    std::string close() {
        kill(game->pid, SIGTERM);
        EXPECT_EQ(game->wait(20), 0);
        game.reset();
        return slurp(g.dir() / "err.txt");
    }
    ~Window() {
        if (game) game->wait(0); // a test that stopped early: the game goes with it
    }
};

// Its surface alone would be 1.6 GB at 20000 x 20000. The window is asked back to 8192 a side,
// said once however often it is made too large, and plays on at its size once it is smaller.
TEST(WindowSize, AWindowPastTheLargestFrameIsAskedBackAndSaidOnce) {
    Window w;
    if (std::string why; !w.open(why)) GTEST_SKIP() << why;
    w.run("windowsize " + w.id + " 20000 20000");
    EXPECT_EQ(w.size({8192, 8192}), std::make_pair(8192, 8192));
    EXPECT_LT(w.peakMb(), 800) << "a 20000 x 20000 surface was made";
    w.run("windowsize " + w.id + " 600 900");
    EXPECT_EQ(w.size(), std::make_pair(600, 900));
    w.run("windowsize " + w.id + " 30000 700");
    EXPECT_EQ(w.size({8192, 700}), std::make_pair(8192, 700));
    std::string err = w.close();
    const std::string said =
        "the window is 20000 x 20000 pixels, more than the 8192 a side that the game draws";
    ASSERT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find("more than the", err.find(said) + said.size()), std::string::npos)
        << "said twice: " << err;
}

// Without a window manager F11 resizes the window itself: it fills the 800 x 1000 display, and
// F11 again puts it back. A hundred presses in quick succession (some of which may reach the game
// as one held key) leave it at one of the two, and the next press still turns it to the other.
TEST(WindowSize, F11FillsTheDisplayAndPutsTheWindowBack) {
    Window w;
    if (std::string why; !w.open(why)) GTEST_SKIP() << why;
    const auto windowed = w.size(), filled = std::make_pair(800, 1000);
    w.run("windowfocus " + w.id);
    w.run("key F11");
    EXPECT_EQ(w.size(filled), filled);
    w.run("key F11");
    EXPECT_EQ(w.size(windowed), windowed);
    w.run("key --delay 30 --repeat 100 F11");
    auto after = w.size();
    ASSERT_TRUE(after == windowed || after == filled) << after.first << " x " << after.second;
    w.run("key F11");
    auto other = after == windowed ? filled : windowed;
    EXPECT_EQ(w.size(other), other);
    std::string err = w.close();
    EXPECT_EQ(err.find("error"), std::string::npos) << err;
}

} // namespace
