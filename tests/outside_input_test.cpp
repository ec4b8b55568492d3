// What players and tools hand the game from outside: special and oversized files, numbers out of
// range. Each is refused with exit status 2 and a message that names the file and the problem,
// and nothing that is not ours is renamed or replaced.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;
using harness::exec;

namespace {

// A scratch folder with a preference file path in it.
struct Folder {
    harness::Game g; // for its temporary folder
    fs::path dir = g.dir();
    std::string prefs = (dir / "prefs.json").string();
    std::vector<std::string> headless(std::vector<std::string> more) const {
        std::vector<std::string> a{"--headless", "--scene", "Level0", "--prefs", prefs};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

struct SpecialFile {
    const char* option;
    const char* kind;
    const char* saying; // in the message, after the file's name
};

void PrintTo(const SpecialFile& c, std::ostream* os) {
    *os << c.option << " " << c.kind;
}

// Makes the special file for a case in the folder; returns its path, or "" when it cannot.
std::string make(const Folder& f, const std::string& kind) {
    fs::path p = f.dir / ("special-" + kind);
    if (kind == "directory") fs::create_directory(p);
    if (kind == "fifo") mkfifo(p.c_str(), 0644);
    if (kind == "huge") { // sparse: no disk space used
        std::ofstream(p) << "{}";
        fs::resize_file(p, 17u << 20);
    }
    if (kind == "zero") return "/dev/zero";
    if (kind == "device" && ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "";
    return p.string();
}

class NamedFiles : public ::testing::TestWithParam<SpecialFile> {};

// A FIFO must not hang the start, /dev/zero must not be read without end, and what is not a
// regular file of ours is neither renamed nor replaced.
TEST_P(NamedFiles, AreRefusedUnlessRegularAndOfBoundedSize) {
    Folder f;
    std::string path = make(f, GetParam().kind);
    if (path.empty()) GTEST_SKIP() << "cannot make a device node here";
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    std::vector<std::string> args = f.headless({GetParam().option, path});
    if (std::string(GetParam().option) == "--prefs") args[4] = path; // the last --prefs counts
    auto r = exec(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(path + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().saying), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "left where it was";
    EXPECT_EQ(after.st_mode, before.st_mode);
    for (auto& e : fs::directory_iterator(f.dir))
        EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NamedFiles,
    ::testing::Values(SpecialFile{"--script", "directory", "is a directory"},
                      SpecialFile{"--script", "fifo", "is a FIFO"},
                      SpecialFile{"--script", "zero", "is a character device"},
                      SpecialFile{"--script", "huge", "is larger than"},
                      SpecialFile{"--ads-config", "directory", "is a directory"},
                      SpecialFile{"--ads-config", "fifo", "is a FIFO"},
                      SpecialFile{"--consent-config", "zero", "is a character device"},
                      SpecialFile{"--consent-config", "huge", "is larger than"},
                      SpecialFile{"--prefs", "directory", "is a directory"},
                      SpecialFile{"--prefs", "fifo", "is a FIFO"},
                      SpecialFile{"--prefs", "device", "is a character device"},
                      SpecialFile{"--prefs", "huge", "is larger than"}),
    [](const auto& info) {
        std::string o = info.param.option + 2;
        o.erase(std::remove(o.begin(), o.end(), '-'), o.end());
        return o + "_" + info.param.kind;
    });

// The player's own data folder: a directory where the preference file belongs is named as such,
// and left alone.
TEST(NamedFiles, ADirectoryWhereThePreferencesBelongIsNamed) {
    Folder f;
    fs::path prefs = f.dir / "data" / "pairtales" / "prefs.json";
    fs::create_directories(prefs);
    auto r = exec({"--headless", "--scene", "Level0"}, {"XDG_DATA_HOME=" + (f.dir / "data").string()});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(prefs.string() + ": cannot use it as the preferences file: it is a directory"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(prefs));
}

// The stand-ins' stores beside the preferences get the same care as the preferences.
TEST(NamedFiles, UnreadableStoresAreNeverOverwritten) {
    Folder f;
    for (const char* store : {"ads-sdk.json", "consent-sdk.json"})
        fs::create_symlink(store, f.dir / store); // a link to itself: there, but unreadable
    auto r = exec(f.headless({"--scene", "Splash", "--seconds", "2"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* store : {"ads-sdk.json", "consent-sdk.json"}) {
        std::string path = (f.dir / store).string();
        EXPECT_NE(r.err.find(path + ": cannot read"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_symlink(path)) << path;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST(OutsideNumbers, AreRangeCheckedBeforeTheyAreUsed) {
    Folder f;
    std::ofstream(f.dir / "consent.json") << R"({"status": 4294967297})";
    std::ofstream(f.dir / "ads.json") << R"({"readyAfterAttempts": 4294967298})";
    std::ofstream(f.dir / "slow.json") << R"({"autoCloseSeconds": 1e300})";
    struct Case {
        std::vector<std::string> args;
        std::string saying;
    };
    for (const Case& c : std::vector<Case>{
             {{"--seconds", "1e300"}, "--seconds"},
             {{"--seconds", "1000001"}, "--seconds"},
             {{"--consent-config", (f.dir / "consent.json").string()}, "consent.json: 'status'"},
             {{"--ads-config", (f.dir / "ads.json").string()}, "ads.json: 'readyAfterAttempts'"},
             {{"--ads-config", (f.dir / "slow.json").string()}, "slow.json: 'autoCloseSeconds'"},
         }) {
        auto r = exec(f.headless(c.args));
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1] << "\n" << r.err;
        EXPECT_NE(r.err.find(c.saying), std::string::npos) << r.err;
    }
}

} // namespace

namespace {

using harness::slurp;

// Under a file-size limit (ulimit -f) the first write fails: the old file stays, the player is
// told once, and the game plays on instead of dying of SIGXFSZ.
TEST(FailedWrites, AFileSizeLimitKeepsTheOldPreferencesAndPlaysOn) {
    Folder f;
    const std::string mine = R"({"CurrentLevel": 5, "coin": 700})";
    std::ofstream(f.prefs) << mine;
    std::ofstream(f.dir / "s.txt") << "pref AQuiteLongKeySoTheFileGrows 1\nwait 0.5\npref Another 2\n"
                                      "expect pref coin 700\n";
    auto r = exec(f.headless({"--script", (f.dir / "s.txt").string()}), {}, long(mine.size()) + 8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(f.prefs), mine);
    EXPECT_NE(r.err.find(f.prefs), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "said once: " << r.err;
}

// A run whose dump, journal or screenshot could not be written has failed.
TEST(FailedWrites, OutputsThatCannotBeWrittenEndTheRunWithStatus2) {
    Folder f;
    std::ofstream(f.dir / "shot.txt") << "wait 0.1\nscreenshot /dev/full\n";
    const std::string missing = (f.dir / "no" / "such" / "dump.json").string();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--seconds", "0.5", "--dump", "/dev/full"},
             {"--seconds", "0.5", "--dump", missing},
             {"--seconds", "0.5", "--journal", "/dev/full"},
             {"--seconds", "0.5", "--screenshot", "/dev/full"},
             {"--script", (f.dir / "shot.txt").string()},
         }) {
        auto r = exec(f.headless(args));
        EXPECT_EQ(r.status, 2) << args[args.size() - 2] << " " << args.back() << "\n" << r.err;
        const std::string file = args.size() == 4 ? args[3] : "/dev/full";
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
}

} // namespace
