// How a run ends when it is asked to, or its outputs cannot be had: a signal or a lost X server
// still finish the journal and the dump, an output that nobody reads or that cannot be written
// never hangs the run and leaves no empty file, and a player without a home folder is told.
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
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

// Waits until the game has made its first frames (the preference file appears on the first save;
// the journal is buffered): a fixed short wait is enough for the game to be inside its loop.
void letItRun() {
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
    letItRun();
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
        if (x.pid < 0) GTEST_SKIP() << "no Xvfb, or no free display of :51 to :59";
        Outputs o;
        Child c({"--scene", "Level0", "--prefs", o.prefs, "--journal", o.journal, "--dump", o.dump},
                o.dir / "err.txt",
                // X11's D-Bus keeps a buffer to the end of the process: not ours to free
                {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                 "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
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
        EXPECT_EQ(json::parse(slurp(o.dump))["scene"], "Level0") << err;
        EXPECT_FALSE(o.lines().empty());
    }
}

// What an X client prints, run on that display (trailing newline removed).
std::string onDisplay(const std::string& display, const std::string& cmd) {
    std::string full = "DISPLAY=" + display + " " + cmd + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(full.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Polls until ok() or the seconds are up.
template <class F> bool within(double seconds, F ok) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ok();
}

// The window's size as the X server has it, "WxH".
std::string windowSize(const std::string& display, const std::string& id) {
    std::string info = onDisplay(display, "xwininfo -id " + id);
    auto field = [&](const char* name) {
        size_t at = info.find(name);
        return at == std::string::npos ? std::string("?")
                                       : std::to_string(std::atoi(info.c_str() + at + std::strlen(name)));
    };
    return field("Width:") + "x" + field("Height:");
}

// On an X server with no window manager, as a kiosk or a bare session has it: F11 fills the
// screen and the frame is laid out for the window's real size (a click there lands on the item
// under it), and after F11 again and a resize from outside the layout follows the window again.
// Each layout is the one a headless run at that size makes.
TEST(Window, F11AndAResizeLayOutForTheSizeTheWindowReallyHas) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool and xwininfo are not installed (scripts/lib.sh lists them)";
    const std::string shower = "/LevelCanvas/selectionpanel/Button2/Shower";
    // What the resized window is compared by: laid out, and not moved by the pick.
    const std::vector<std::string> laidOut = {"/LevelCanvas/selectionpanel", "/Manager/Canvas/LevelInfoPanel",
                                              "/Manager/Canvas/LevelInfoPanel/SettingsButton"};
    harness::Game g;
    auto rectsAt = [&](const char* size) {
        auto r = g.run("wait 0.5\n", {"--scene", "Level0", "--seed", "7", "--size", size});
        EXPECT_EQ(r.status, 0) << r.err;
        std::map<std::string, json> out;
        for (const std::string& p : laidOut)
            out[p] = r.object(p)["screenRect"];
        out[shower] = r.object(shower)["screenRect"];
        return out;
    };
    auto filledRects = rectsAt("800x1000"), resized = rectsAt("600x700");
    json filled = filledRects[shower];
    ASSERT_TRUE(filled.is_array());

    Xserver x; // 800 x 1000, nothing else on it
    if (x.pid < 0) GTEST_SKIP() << "no Xvfb, or no free display of :51 to :59";
    Outputs o;
    Child c(
        {"--scene", "Level0", "--seed", "7", "--prefs", o.prefs, "--journal", o.journal, "--dump", o.dump},
        o.dir / "err.txt",
        {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    std::string id;
    ASSERT_TRUE(within(
        15, [&] { return !(id = onDisplay(x.display, "xdotool search --name '^Pair Tales$'")).empty(); }))
        << "no window: " << slurp(o.dir / "err.txt");
    id = id.substr(0, id.find('\n'));
    ASSERT_TRUE(within(5, [&] { return windowSize(x.display, id) == "540x960"; }))
        << windowSize(x.display, id);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the level's first frames

    onDisplay(x.display, "xdotool windowfocus --sync " + id + " key F11");
    EXPECT_TRUE(within(5, [&] { return windowSize(x.display, id) == "800x1000"; }))
        << windowSize(x.display, id);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double cx = filled[0].get<double>() + filled[2].get<double>() / 2,
           cy = filled[1].get<double>() + filled[3].get<double>() / 2;
    onDisplay(x.display, "xdotool mousemove --sync " + std::to_string(int(cx)) + " " +
                             std::to_string(int(cy)) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    onDisplay(x.display, "xdotool key F11");
    EXPECT_TRUE(within(5, [&] { return windowSize(x.display, id) == "540x960"; }))
        << windowSize(x.display, id);
    onDisplay(x.display, "xdotool windowsize --sync " + id + " 600 700");
    EXPECT_TRUE(within(5, [&] { return windowSize(x.display, id) == "600x700"; }))
        << windowSize(x.display, id);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(c.pid, SIGHUP);
    ASSERT_EQ(c.wait(20), 0) << slurp(o.dir / "err.txt");

    json dump = json::parse(slurp(o.dump));
    json picked;
    std::map<std::string, json> now;
    for (auto& obj : dump["objects"]) {
        now[obj["path"]] = obj.value("screenRect", json());
        if (obj["path"] == "/Level")
            for (auto& comp : obj["components"])
                if (comp["type"] == "ObjectSelection") picked = comp["selectedObj1"];
    }
    EXPECT_EQ(picked, shower) << "the click on the filled screen missed the shower";
    for (const std::string& p : laidOut) {
        ASSERT_TRUE(now[p].is_array() && resized[p].is_array()) << p;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(now[p][k].get<double>(), resized[p][k].get<double>(), 1)
                << p << " is laid out for another size than the window's 600x700";
    }
}

// A window that the display never shows (something takes its map request and never grants it)
// ends the start with status 2 and the reason, within seconds: never a game running unseen.
TEST(Window, AWindowTheDisplayNeverShowsEndsTheStartWithTwoAndTheReason) {
    Xserver x;
    if (x.pid < 0) GTEST_SKIP() << "no Xvfb, or no free display of :51 to :59";
    std::string holder = "DISPLAY=" + x.display + " '" + std::string(PT_NOMAP) + "'";
    FILE* nomap = popen(holder.c_str(), "r");
    ASSERT_TRUE(nomap);
    char ready[16] = {};
    ASSERT_TRUE(fgets(ready, sizeof ready, nomap)) << "the map holder did not start";
    ASSERT_EQ(std::string(ready), "ready\n");
    Outputs o;
    auto t0 = std::chrono::steady_clock::now();
    auto r =
        exec({"--scene", "Level0", "--prefs", o.prefs}, {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                                                         "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    x.stop(); // the holder ends with its display
    pclose(nomap);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the display never showed it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_LT(took, 20);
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
