// Scenario harness: spawns the game without a shell and parses its outputs.
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the game binary in three ways and turns what it leaves behind into values a test can
// compare. Game::run waits for a scripted run and parses its files into a Run, whose queries
// search the journal and dump; exec collects both output streams through pipes; Child runs in the
// background until wait. PatchedScene changes this process's own environment, which all three pass
// on, so it must be alive when the game starts. An ending by signal reads as 128 plus the signal's
// number, as in a shell.
extern char** environ;

namespace harness {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened adds nothing to the stream, so missing and empty files both
    // give "", which Game::run counts on for a dump that was not written.
    ss << in.rdbuf();
    return ss.str();
}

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

static bool matches(const json& e, const std::string& key, const json& value) {
    // An empty key accepts every entry. The contains test must come first, because [] on a const
    // json needs the key to exist.
    return key.empty() || (e.contains(key) && e[key] == value);
}

std::vector<json> Run::events(const std::string& event, const std::string& key, const json& value) const {
    std::vector<json> out;
    for (auto& e : journal)
        if (e["event"] == event && matches(e, key, value)) out.push_back(e);
    return out;
}

double Run::first(const std::string& event, const std::string& key, const json& value) const {
    for (auto& e : journal)
        if (e["event"] == event && matches(e, key, value)) return e["t"].get<double>();
    return -1;
}

json Run::object(const std::string& path) const {
    // A run that left no dump has a null one, for which contains is false.
    if (!dump.contains("objects")) return {};
    for (auto& o : dump["objects"])
        if (o["path"] == path) return o;
    return {};
}

json Run::component(const std::string& path, const std::string& type) const {
    json o = object(path);
    if (o.is_null()) return {};
    for (auto& c : o["components"])
        if (c["type"] == type) return c;
    return {};
}

PatchedScene::PatchedScene(const std::string& scene, const std::function<void(json&)>& edit) {
    fs::path src = PT_DATA_DIR;
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/pairtales-assets-XXXXXX";
    char* d = mkdtemp(tmpl);
    if (!d) throw std::runtime_error("cannot make a folder for patched assets");
    dir_ = d;
    // A real folder, not a link: the edited scene is written into it and must not land among the
    // real assets.
    fs::create_directories(dir_ / "scenes");
    for (auto& e : fs::directory_iterator(src))
        if (e.path().filename() != "scenes")
            fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
    std::string file = scene + ".json";
    // The edited scene gets no link, since writing through one would overwrite the original.
    for (auto& e : fs::directory_iterator(src / "scenes"))
        if (e.path().filename() != file) fs::create_symlink(e.path(), dir_ / "scenes" / e.path().filename());
    json j = json::parse(std::ifstream(src / "scenes" / file));
    edit(j);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // variable points the game at it.
    std::ofstream(dir_ / "scenes" / file) << j.dump();
    ::setenv("PAIRTALES_ASSETS", dir_.c_str(), 1);
}

PatchedScene::~PatchedScene() {
    ::unsetenv("PAIRTALES_ASSETS");
    std::error_code ec;
    // Removes the links themselves, not what they point to; the error code keeps the destructor
    // from throwing.
    fs::remove_all(dir_, ec);
}

Game::Game() {
    char tmpl[] = "/tmp/pairtales-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    dir_ = d ? d : "/tmp";
}

Game::~Game() {
    std::error_code ec;
    if (!std::getenv("PAIRTALES_KEEP_TEST_FILES")) fs::remove_all(dir_, ec);
}

// Every run of this Game uses the same prefs.json, so a later run starts from what the earlier one
// left unless this is called in between.
void Game::setPrefs(const json& prefs) {
    std::error_code ec;
    if (prefs.is_null() || prefs.empty()) {
        fs::remove(dir_ / "prefs.json", ec);
        return;
    }
    std::ofstream(dir_ / "prefs.json") << prefs.dump();
}

Run Game::run(const std::string& script, std::vector<std::string> extra) {
    ++runs_;
    // Numbered names keep each run's files apart: the second run writes script2.txt,
    // journal2.jsonl and so on.
    std::string tag = std::to_string(runs_);
    fs::path scriptFile = dir_ / ("script" + tag + ".txt"), journalFile = dir_ / ("journal" + tag + ".jsonl"),
             dumpFile = dir_ / ("dump" + tag + ".json"), errFile = dir_ / ("stderr" + tag + ".txt");
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {binary_,     "--headless",
                                     "--script",  scriptFile.string(),
                                     "--journal", journalFile.string(),
                                     "--dump",    dumpFile.string(),
                                     "--prefs",   (dir_ / "prefs.json").string(),
                                     "--seed",    "7"};
    bool hasScene = false;
    for (auto& a : extra)
        hasScene = hasScene || a == "--scene";
    // Level0 is only the default; a caller's own --scene replaces it.
    if (!hasScene) {
        args.push_back("--scene");
        args.push_back("Level0");
    }
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run r;
    // posix_spawn returns an error number instead of setting errno. On failure the status stays
    // -1.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        r.err = "could not start the game";
        return r;
    }
    posix_spawn_file_actions_destroy(&fa);
    int st = 0;
    waitpid(pid, &st, 0);
    // An exit with 2 gives 2; an end by SIGSEGV (11) gives 139.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.err = slurp(errFile);
    std::ifstream jl(journalFile);
    // One JSON value a line; a malformed line throws and so fails the test.
    for (std::string line; std::getline(jl, line);)
        if (!line.empty()) r.journal.push_back(json::parse(line));
    std::string d = slurp(dumpFile);
    if (!d.empty()) r.dump = json::parse(d);
    std::string p = slurp(dir_ / "prefs.json");
    r.prefs = p.empty() ? json::object() : json::parse(p);
    return r;
}

Exec exec(const std::vector<std::string>& args, const std::vector<std::string>& env, long fileSizeLimit) {
    Exec r;
    // Everything the child needs is made before the fork: after it only system calls run.
    std::vector<std::string> argStore = args, envStore = env;
    argStore.insert(argStore.begin(), PT_BINARY);
    for (char** e = environ; *e; ++e) {
        // The '=' is kept in the name so that only whole names match: HOME=/x in env drops the
        // inherited HOME=, but not HOMEDIR=.
        std::string name = std::string(*e).substr(0, std::string(*e).find('=') + 1);
        bool replaced = false;
        for (auto& x : env)
            replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) envStore.push_back(*e);
    }
    // Taken only after both stores have stopped growing, as push_back may move the strings.
    std::vector<char*> argv, envp;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Pipes, not files: a file-size limit must not cut what the game says.
    int out[2], err[2];
    // Close-on-exec drops the original pipe ends in the game, while the copies dup2 makes on 1 and
    // 2 stay open.
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the exit handlers and the buffered output that the child copied from the
        // test process.
        if (dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(127);
        if (fileSizeLimit >= 0) {
            // The hard limit is lowered as well, so the game cannot simply raise the soft one
            // again. A limit of 0 is a real limit; only a negative one means none.
            rlimit rl{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(127);
        }
        // A pending alarm survives execve, so it counts against the game itself.
        alarm(120);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, its reads would never see end of file.
    close(out[1]);
    close(err[1]);
    // Both streams are polled together: reading one to its end first could leave the game blocked
    // on a full pipe for the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed stream may report only POLLHUP, and the read that returns 0 is what ends
            // it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll ignores entries with a negative descriptor.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    // After a failed fork both pipes end at once, and the status stays -1.
    if (pid > 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return r;
}

Child::Child(const std::vector<std::string>& args, const fs::path& errFile,
             const std::vector<std::string>& env)
    : err(errFile) {
    std::vector<std::string> store = args;
    store.insert(store.begin(), PT_BINARY);
    pid = fork();
    if (pid == 0) {
        // putenv keeps the pointer rather than a copy; the strings last until execv, and only the
        // child's environment changes.
        for (auto& e : env)
            putenv(const_cast<char*>(e.c_str()));
        int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        std::vector<char*> argv;
        for (auto& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

// Call it once: it reaps the child, after which pid no longer belongs to it.
int Child::wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int st = 0;
    while (std::chrono::steady_clock::now() < until) {
        // WNOHANG makes waitpid return 0 while the game still runs.
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

// Whether an X server takes connections on display n's socket.
static bool listening(int n) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", n);
    // A socket file left behind without a server refuses the connection, so the file alone does
    // not count.
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

Xserver::Xserver(const std::string& screen) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    // Many tests at once, and more than one tree's: a wide range of our own, below the 99 where
    // xvfb-run starts looking.
    for (int n = 51; n <= 98 && pid < 0; ++n) {
        // Any lock file, even a stale one, rules its number out.
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        std::string d = ":" + std::to_string(n);
        // Kept in p until the display is known to be ours, because setting pid ends the loop.
        pid_t p = fork();
        if (p == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", d.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
            _exit(127);
        }
        // Ready when its socket takes a connection: the socket's file is there a moment before the
        // server listens on it, and a game started in that moment would find no display.
        for (int i = 0; i < 300 && !listening(n); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Two tests may start a server on the same free number at once: the display is ours only
        // when the lock names our server, otherwise ours loses the race and we try the next one.
        int st = 0;
        std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
        // A missing or unreadable lock never yields p, so it counts as a lost race.
        long owner = -1;
        lock >> owner;
        if (waitpid(p, &st, WNOHANG) == 0 && owner == p && listening(n)) {
            pid = p;
            display = d;
        } else if (waitpid(p, &st, WNOHANG) == 0) {
            kill(p, SIGTERM);
            waitpid(p, nullptr, 0);
        }
    }
}

std::string Xserver::findWindow(const std::string& name, double seconds) const {
    if (pid < 0 || std::system("command -v xdotool >/dev/null 2>&1") != 0) return "";
    std::string cmd = "DISPLAY=" + display + " xdotool search --name '" + name + "' 2>/dev/null";
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Searches at least once, even when seconds is 0.
    do {
        std::string out = output(cmd);
        // xdotool prints one id a line.
        if (!out.empty()) return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return "";
}

void Xserver::stop() { // TERM: the server takes its lock files away as it goes
    if (pid < 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Makes a second stop do nothing, as when the destructor follows an explicit call.
    pid = -1;
}

} // namespace harness
