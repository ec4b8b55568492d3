// pt_measure: runs a command RUNS times and prints the median wall time and the peak resident
// memory of the child, so whole-process figures are not blurred by the measuring process.
//   pt_measure RUNS COMMAND [ARGS...]   ->  "median_ms=12.3 peak_mib=15.1 failures=0"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pt_measure RUNS COMMAND [ARGS...]\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (runs < 1) runs = 1;
    std::vector<double> wall;
    long peak = 0;
    int failures = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[2], &fa, nullptr, argv + 2, environ) != 0) {
            std::fprintf(stderr, "pt_measure: cannot start %s\n", argv[2]);
            return 2;
        }
        int st = 0;
        rusage ru{};
        wait4(pid, &st, 0, &ru);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        peak = std::max(peak, long(ru.ru_maxrss));
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) ++failures;
    }
    std::sort(wall.begin(), wall.end());
    std::printf("median_ms=%.1f peak_mib=%.1f failures=%d\n", wall[wall.size() / 2], double(peak) / 1024,
                failures);
    return failures ? 1 : 0;
}
