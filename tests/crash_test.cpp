// Progress that survives crashes: a writer killed at random moments never leaves a file that
// fails to load, and a broken file is moved aside while the game still starts.
#include "harness.h"

#include "engine/Prefs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// Kills, corrupts and races the writers of a preferences file and checks that pt::Prefs can still
// load it. In the two process tests the parent forks children that write through their own Prefs,
// and opens the same file itself to judge the result. The broken-file test goes through the whole
// game instead and looks at its exit status, its logged errors and the file moved aside. The
// folder of a harness::Game holds the files, and listing it shows what was left behind.
TEST(CrashSafety, KilledWritersAlwaysLeaveALoadableFileWithAWrittenValue) {
    harness::Game g; // for its temporary folder
    const std::string file = (g.dir() / "prefs.json").string();
    // The fixed seed repeats the same delays on every run, though where a kill lands in the writer
    // still depends on scheduling.
    std::mt19937 rng(12345);
    // Carried across rounds because each child continues from the value on disk: after a round
    // that ended at 40, the next child's first write is 41, so the check can demand a strict
    // increase.
    int lastSeen = 0;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child never leaves this block; it loops until SIGKILL, so neither the test code
        // below nor the destructor of its copy of g runs in it.
        if (pid == 0) {
            close(ready[0]);
            pt::Prefs p;
            p.open(file);
            int v = p.getInt("counter");
            for (bool told = false;; told = true) {
                p.setInt("counter", ++v);
                p.setInt("other", -v);
                // Sent once, after the first pair of values has been set, so the parent does not
                // kill a child that has written nothing.
                if (!told) (void)!write(ready[1], "x", 1);
            }
        }
        // The parent must drop its own write end: if the child died early, read() would otherwise
        // block for good instead of returning 0 and failing the assertion.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the writer never wrote";
        close(ready[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        kill(pid, SIGKILL);
        int st = 0;
        // Waiting here reaps the child and makes sure it is gone before the file is opened.
        waitpid(pid, &st, 0);
        pt::Prefs check;
        ASSERT_TRUE(check.open(file)) << "round " << round << ": the file did not load";
        int v = check.getInt("counter");
        EXPECT_GT(v, lastSeen) << "round " << round << ": a written value was lost";
        EXPECT_TRUE(check.has("other"));
        lastSeen = v;
    }
    int corrupt = 0;
    for (auto& e : fs::directory_iterator(g.dir()))
        if (e.path().string().find(".corrupt-") != std::string::npos) ++corrupt;
    EXPECT_EQ(corrupt, 0);
}

TEST(CrashSafety, ABrokenFileIsMovedAsideAndTheGameStarts) {
    // Three ways to be broken: JSON that is cut off, bytes that are not JSON, and valid JSON whose
    // top level is not an object.
    for (const char* content : {"{\"coin\": 5", "\x01\x02garbage\xff", "[1, 2, 3]"}) {
        harness::Game g;
        std::ofstream(g.dir() / "prefs.json") << content;
        auto r = g.run("wait 0.2\nexpect text /Manager/Canvas/LevelInfoPanel/CoinBox/cointext \"0\"\n");
        EXPECT_EQ(r.status, 0) << r.err;
        bool logged = false;
        for (auto& e : r.events("log", "level", "error"))
            logged = logged || e["text"].get<std::string>().find("corrupt") != std::string::npos;
        EXPECT_TRUE(logged) << content;
        bool aside = false;
        for (auto& e : fs::directory_iterator(g.dir()))
            aside = aside || e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
        EXPECT_TRUE(aside) << content;
    }
}

// Several instances on one file at once: each write is a whole state that one of them wrote, so a
// reader at any moment finds a file that loads, and nothing is ever moved aside.
TEST(CrashSafety, SeveralWritersAtOnceAlwaysLeaveACompleteState) {
    harness::Game g;
    const std::string file = (g.dir() / "prefs.json").string();
    constexpr int kWriters = 4, kWrites = 150;
    std::vector<pid_t> writers;
    for (int who = 1; who <= kWriters; ++who) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pt::Prefs p;
            p.open(file);
            for (int v = 1; v <= kWrites; ++v)
                p.setInt("sum", who * 1000 + v);
            // Leaves at once, without returning into the test, so the child's copy of g is not
            // destroyed while the parent still uses the folder.
            _exit(0);
        }
        writers.push_back(pid);
    }
    int reads = 0, bad = 0, running = kWriters;
    while (running > 0) {
        pt::Prefs check;
        if (!check.open(file)) {
            ++bad;
        } else if (check.has("sum")) {
            // The value encodes writer and count: 3042 is writer 3 at its 42nd write. Anything
            // outside 1 to 4 for the quotient or 1 to 150 for the remainder was not written by a
            // child.
            int sum = check.getInt("sum");
            if (sum / 1000 < 1 || sum / 1000 > kWriters || sum % 1000 < 1 || sum % 1000 > kWrites) ++bad;
            ++reads;
        }
        // Recounted on every pass: waitpid gives 0 for a child still running, its pid once when it
        // has ended and -1 after that, so finished children drop out.
        running = 0;
        for (pid_t pid : writers)
            if (waitpid(pid, nullptr, WNOHANG) == 0) ++running;
    }
    for (pid_t pid : writers)
        waitpid(pid, nullptr, 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    // Guards against a pass that proves little because the reader hardly overlapped with the
    // writers.
    EXPECT_GT(reads, 10);
    for (auto& e : fs::directory_iterator(g.dir())) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.lock") << "left behind: " << name;
    }
}
