// pt_window_measure: whole-process figures of the game in a window (run it under a display,
// e.g. xvfb-run), measured from outside so that nothing in the game has to cooperate.
//   pt_window_measure idle WARMUP SECONDS COMMAND [ARGS...]
//       starts the command, lets it settle for WARMUP seconds, then prints the CPU it used over
//       the next SECONDS, in cores, and how often its threads were woken (all threads' context
//       switches a second: "cores=0.012 wakeups_per_s=3.0"), and stops it with SIGTERM (a window close)
//   pt_window_measure present RUNS COMMAND [ARGS...]
//       starts the command RUNS times with PAIRTALES_EXIT_AT_FIRST_PRESENT=1 in its environment;
//       the command prints "presented NS" (steady clock) at its first present and exits; prints
//       the median time from start to that present ("median_ms=41.2")
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// CPU seconds (user and system, all threads) a process has used so far.
static double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> f;
    size_t i = close + 2;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        f.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    if (f.size() < 13) return -1;
    // fields 14 and 15 of the line (utime, stime) are 11 and 12 after the name
    return double(std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())) / double(sysconf(_SC_CLK_TCK));
}

// Times any of a process's threads has been woken so far: the context switches of them all.
static long long wakeUps(pid_t pid) {
    long long n = 0;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(t.path() / "status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                n += std::atoll(line.c_str() + line.find(':') + 1);
    }
    return n;
}

static int idle(double warmup, double seconds, char** cmd) {
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    if (posix_spawn(&pid, cmd[0], &fa, nullptr, cmd, environ) != 0) {
        std::fprintf(stderr, "pt_window_measure: cannot start %s\n", cmd[0]);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
    double c0 = cpuSeconds(pid);
    long long w0 = wakeUps(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double c1 = cpuSeconds(pid);
    long long w1 = wakeUps(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    if (c0 < 0 || c1 < 0) {
        std::fprintf(stderr, "pt_window_measure: %s ended before the measurement did\n", cmd[0]);
        return 1;
    }
    std::printf("cores=%.4f wakeups_per_s=%.1f\n", (c1 - c0) / wall, double(w1 - w0) / wall);
    return 0;
}

static int present(int runs, char** cmd) {
    std::vector<double> ms;
    setenv("PAIRTALES_EXIT_AT_FIRST_PRESENT", "1", 1);
    for (int i = 0; i < runs; ++i) {
        int out[2];
        if (pipe(out) != 0) return 2;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, cmd[0], &fa, nullptr, cmd, environ) != 0) {
            std::fprintf(stderr, "pt_window_measure: cannot start %s\n", cmd[0]);
            return 2;
        }
        close(out[1]);
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
        close(out[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        size_t at = text.find("presented ");
        if (at == std::string::npos) {
            std::fprintf(stderr, "pt_window_measure: %s never said 'presented'\n", cmd[0]);
            return 1;
        }
        long long ns = std::atoll(text.c_str() + at + 10);
        ms.push_back(
            double(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count()) /
            1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms=%.1f\n", ms[ms.size() / 2]);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "idle") == 0)
        return idle(std::atof(argv[2]), std::atof(argv[3]), argv + 4);
    if (argc >= 4 && std::strcmp(argv[1], "present") == 0)
        return present(std::max(1, std::atoi(argv[2])), argv + 3);
    std::fprintf(stderr,
                 "usage: pt_window_measure idle WARMUP SECONDS COMMAND... | present RUNS COMMAND...\n");
    return 2;
}
