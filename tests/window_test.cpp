// The window under a virtual X server with no window manager, moved by xdotool as a player or a
// tool would: a window resized far past what the game draws is asked back and costs no more
// memory than the largest frame; F11 fills the display and puts the window back, however often.
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using harness::Child;
using harness::output;
using harness::slurp;
using harness::Xserver;

namespace {

// The game in a window on an X server of its own, and xdotool to move it.
struct Window {
    Xserver x;
    harness::Game g;
    std::unique_ptr<Child> game;
    std::string id; // the X window, once shown

    // False, with why, when there is nothing to run it on.
    bool open(std::string& why, const std::vector<std::string>& more = {}) {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            return why = "xdotool is not installed", false;
        if (x.pid < 0) return why = harness::kNoXserver, false;
        std::vector<std::string> args{"--scene", "Level0", "--prefs", (g.dir() / "prefs.json").string()};
        args.insert(args.end(), more.begin(), more.end());
        game =
            std::make_unique<Child>(args, g.dir() / "err.txt",
                                    // X11's D-Bus keeps a buffer to the end of the process: not ours to free
                                    std::vector<std::string>{"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                                                             "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        // A busy machine (every test at once, under the sanitizers) can take many seconds.
        id = x.findWindow("^Pair Tales$", 60);
        // A game that never shows its window is a fault, not a machine without a display.
        if (id.empty()) {
            std::string windows = output("DISPLAY=" + x.display + " xwininfo -root -tree 2>&1");
            int status = game->wait(0);
            game.reset();
            ADD_FAILURE() << (why = "the window never showed (the game " +
                                    (status < 0 ? std::string("was still running")
                                                : "ended with " + std::to_string(status)) +
                                    "); its standard error: " + slurp(g.dir() / "err.txt") +
                                    "\nthe display's windows: " + windows);
        }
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

// Its surface alone would be 1.6 GB at 20000 x 20000, so nothing is drawn at that size. The window is asked
// back to 8192 a side, said once however often it is made too large, and plays on at its size once it is
// smaller.
TEST(WindowSize, AWindowPastTheLargestFrameIsAskedBackAndSaidOnce) {
    Window w;
    if (std::string why; !w.open(why)) GTEST_SKIP() << why;
    w.run("windowsize " + w.id + " 20000 20000");
    EXPECT_EQ(w.size({8192, 8192}), std::make_pair(8192, 8192));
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

// F11 and a resize from outside lay the frame out for the size the window really has: on the
// filled screen a click lands on the item under it, and after F11 again and a resize to
// 600 x 700 the layout is the one a headless run at 600 x 700 makes.
TEST(WindowSize, F11AndAResizeLayOutForTheSizeTheWindowReallyHas) {
    const std::string shower = "/LevelCanvas/selectionpanel/Button2/Shower";
    // What the resized window is compared by: laid out, and not moved by the pick.
    const std::vector<std::string> laidOut = {"/LevelCanvas/selectionpanel", "/Manager/Canvas/LevelInfoPanel",
                                              "/Manager/Canvas/LevelInfoPanel/SettingsButton"};
    harness::Game g;
    auto rectsAt = [&](const char* size) {
        auto r = g.run("wait 0.5\n", {"--scene", "Level0", "--seed", "7", "--size", size});
        EXPECT_EQ(r.status, 0) << r.err;
        std::map<std::string, harness::json> out;
        for (const std::string& p : laidOut)
            out[p] = r.object(p)["screenRect"];
        out[shower] = r.object(shower)["screenRect"];
        return out;
    };
    auto filled = rectsAt("800x1000"), resized = rectsAt("600x700");
    ASSERT_TRUE(filled[shower].is_array());

    Window w;
    std::string dump = (w.g.dir() / "dump.json").string();
    if (std::string why; !w.open(why, {"--seed", "7", "--dump", dump})) GTEST_SKIP() << why;
    const auto windowed = w.size();
    w.run("windowfocus " + w.id);
    w.run("key F11");
    ASSERT_EQ(w.size({800, 1000}), std::make_pair(800, 1000));
    const harness::json& r = filled[shower];
    int cx = int(r[0].get<double>() + r[2].get<double>() / 2),
        cy = int(r[1].get<double>() + r[3].get<double>() / 2);
    w.run("mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.run("key F11");
    EXPECT_EQ(w.size(windowed), windowed);
    w.run("windowsize --sync " + w.id + " 600 700");
    ASSERT_EQ(w.size({600, 700}), std::make_pair(600, 700));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the game's frames at that size
    std::string err = w.close();

    harness::json picked;
    std::map<std::string, harness::json> now;
    harness::json all = harness::json::parse(slurp(dump));
    ASSERT_EQ(all["scene"], "Level0") << err;
    for (auto& obj : all["objects"]) {
        now[obj["path"]] = obj.value("screenRect", harness::json());
        if (obj["path"] == "/Level")
            for (auto& comp : obj["components"])
                if (comp["type"] == "ObjectSelection") picked = comp["selectedObj1"];
    }
    EXPECT_EQ(picked, shower) << "the click on the filled screen missed the shower; " << err;
    for (const std::string& p : laidOut) {
        ASSERT_TRUE(now[p].is_array() && resized[p].is_array()) << p;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(now[p][k].get<double>(), resized[p][k].get<double>(), 1)
                << p << " is laid out for another size than the window's 600x700";
    }
}

// A window that the display never shows (something takes its map request and never grants it)
// ends the start with status 2 and the reason, within seconds: never a game running unseen.
TEST(WindowSize, AWindowTheDisplayNeverShowsEndsTheStartWithTwoAndTheReason) {
    Xserver x;
    if (x.pid < 0) GTEST_SKIP() << harness::kNoXserver;
    std::string holder = "DISPLAY=" + x.display + " '" + std::string(PT_NOMAP) + "'";
    FILE* nomap = popen(holder.c_str(), "r");
    ASSERT_TRUE(nomap);
    char ready[16] = {};
    ASSERT_TRUE(fgets(ready, sizeof ready, nomap)) << "the map holder did not start";
    ASSERT_EQ(std::string(ready), "ready\n");
    harness::Game g;
    auto t0 = std::chrono::steady_clock::now();
    auto r = harness::exec(
        {"--scene", "Level0", "--prefs", (g.dir() / "prefs.json").string()},
        {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    x.stop(); // the holder ends with its display
    pclose(nomap);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the display never showed it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_LT(took, 20);
}

} // namespace
