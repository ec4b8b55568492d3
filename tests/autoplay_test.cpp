// The autoplay bot and the monkey, run as the real binary: the bot must get through every level
// scene that exists, and the monkey's invariants must hold.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The status stays at -1 when the program could not be started, which no real exit code can equal.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, so a missing output shows up in the caller's
// comparison.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch folder that also stands in for the player's data folder (XDG_DATA_HOME).
class Scratch {
  public:
    // The template is a local array because mkdtemp writes the final name into it; a string
    // literal could not be changed.
    Scratch() {
        char tmpl[] = "/tmp/pairtales-autoplay-test-XXXXXX";
        char* d = mkdtemp(tmpl);
        dir = d ? d : "/tmp";
    }
    ~Scratch() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Starts the binary, waits for it and collects its exit status and output. The argument and
    // environment strings are complete before pointers into them are gathered, because a vector
    // that grows moves its strings. Output goes to files, so the child can write any amount while
    // this side only waits.
    Result run(std::vector<std::string> args) const {
        args.insert(args.begin(), PT_BINARY);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"XDG_DATA_HOME=" + (dir / "data").string()};
        // An inherited XDG_DATA_HOME is left out, so the scratch folder's entry is the only one
        // the child sees.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        Result r;
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return r;
        int st = 0;
        waitpid(pid, &st, 0);
        // A run ended by a signal gives 128 plus its number, as shells do: signal 11 becomes 139.
        // A crash therefore never looks like exit code 0, 1 or 2.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    fs::path dir;
};

// Level scenes of the build list whose files exist, in build order.
std::vector<std::string> existingLevels() {
    auto list = nlohmann::json::parse(slurp(fs::path(PT_SOURCE_ASSETS) / "scenes" / "build.json"));
    std::vector<std::string> out;
    for (auto& n : list) {
        std::string name = n.get<std::string>();
        // The pattern must match the whole name, so "Level12" is taken and "Level12b" is not.
        if (std::regex_match(name, std::regex("Level[0-9]+")) &&
            fs::exists(fs::path(PT_SOURCE_ASSETS) / "scenes" / (name + ".json")))
            out.push_back(name);
    }
    return out;
}

TEST(Autoplay, SolvesEveryLevelFromTheSplashBackToLevel0) {
    Scratch s;
    auto r = s.run({"--headless", "--autoplay", "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Rows: "LevelN  LevelM  seconds  coins"; each level pays 50 once.
    std::regex row(R"(^(Level\d+)\s+(Level\d+)\s+([0-9.]+)\s+(\d+)$)");
    std::vector<std::string> scenes;
    std::istringstream lines(r.out);
    // Lines that are not rows are skipped, so the program may print other text around the table.
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        scenes.push_back(m[2]);
        // The coin column is a running total: the third row must read 150. A level that paid twice
        // or not at all fails at its own row.
        EXPECT_EQ(std::stoi(m[4]), 50 * int(scenes.size())) << line;
        EXPECT_LT(std::stod(m[3]), 60) << line;
    }
    // Compares names and order together, so a skipped, repeated or misplaced level fails.
    EXPECT_EQ(scenes, existingLevels()) << r.out;
    EXPECT_NE(r.out.find("the sequence returned to Level0"), std::string::npos) << r.out;
    // The bot played on a scratch store, never the player's own.
    EXPECT_FALSE(fs::exists(s.dir / "data" / "pairtales")) << "the bot wrote into the player's data folder";
}

// Four seconds are too few to leave the first level, so the failure line must name Level0, and the
// exit code is 1.
TEST(Autoplay, NamesTheLevelWhenItRunsOutOfTime) {
    Scratch s;
    auto r = s.run({"--headless", "--autoplay", "--seed", "3", "--seconds", "4"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("autoplay failed: stopped in Level0"), std::string::npos) << r.out;
}

TEST(Monkey, InvariantsHoldOverTwoThousandEvents) {
    Scratch s;
    auto r = s.run({"--headless", "--monkey", "2000", "--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("seed 1, 2000 events"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("all invariants held"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(s.dir / "data" / "pairtales"));
}

// Options that cannot be combined and counts that are not valid numbers both end with code 2 and a
// message on the error stream.
TEST(Autoplay, RefusesOptionsThatFightOverTheInput) {
    Scratch s;
    // The script file really exists, so the refusal cannot come from a missing file.
    std::ofstream(s.dir / "x.txt") << "wait 1\n";
    for (auto args : std::vector<std::vector<std::string>>{
             {"--autoplay", "--monkey", "10"},
             {"--autoplay", "--script", (s.dir / "x.txt").string()},
             {"--monkey", "ten"},
             {"--monkey", "-1"},
         }) {
        // After this insertion the case's own options start at index 1, which is why the message
        // below prints args[1] and args[2].
        args.insert(args.begin(), "--headless");
        auto r = s.run(args);
        EXPECT_EQ(r.status, 2) << args[1] << " " << args[2] << "\n" << r.err;
        EXPECT_NE(r.err.find("pairtales: "), std::string::npos) << r.err;
    }
}

} // namespace
