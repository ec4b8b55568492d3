// Preference store: reads, durable writes, and what happens to a corrupt file. The store stands
// alone, so these tests run without a world.
#include "harness.h"

#include "engine/Checked.h"
#include "engine/Journal.h"
#include "engine/Prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using pt::Prefs;

namespace {

using harness::slurp;

void spit(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

class PrefsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("pt-engine-prefs-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "sub" / "prefs.json";
        pt::journal().observer = [this](const nlohmann::json& e) {
            if (e["event"] == "log" && e["level"] == "error") errors.push_back(e["text"]);
        };
    }
    void TearDown() override {
        pt::journal().observer = nullptr;
        fs::remove_all(dir);
    }
    fs::path dir, file;
    std::vector<std::string> errors;
};

TEST_F(PrefsStore, EverySetIsOnDiskAtOnceAndSurvivesReopening) {
    Prefs p;
    EXPECT_TRUE(p.open(file.string())) << "no file yet is not an error";
    EXPECT_EQ(p.getInt("coin"), 0);
    EXPECT_EQ(p.getInt("coin", 5), 5);
    EXPECT_FALSE(p.has("coin"));

    p.setInt("coin", 120);
    EXPECT_EQ(nlohmann::json::parse(slurp(file)), nlohmann::json({{"coin", 120}}));
    p.setInt("level", -3);
    p.setInt("coin", 2147483647);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    Prefs again;
    EXPECT_TRUE(again.open(file.string()));
    EXPECT_EQ(again.getInt("coin"), 2147483647);
    EXPECT_EQ(again.getInt("level"), -3);
    EXPECT_EQ(again.all().size(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrefsStore, AWriteReplacesTheFileAndNeverRewritesItInPlace) {
    Prefs p;
    p.open(file.string());
    p.setInt("coin", 1);
    // A second name for the old file: a write in place would change what it shows.
    fs::path snapshot = dir / "snapshot.json";
    fs::create_hard_link(file, snapshot);
    p.setInt("coin", 2);
    EXPECT_EQ(nlohmann::json::parse(slurp(snapshot)), nlohmann::json({{"coin", 1}}));
    EXPECT_EQ(nlohmann::json::parse(slurp(file)), nlohmann::json({{"coin", 2}}));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(PrefsStore, AFailedWriteLeavesTheOldFileWholeAndIsSaidOnce) {
    Prefs p;
    p.open(file.string());
    p.setInt("coin", 1);
    // A file-size limit (ulimit -f) below the new file's size: its writes fail with EFBIG.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit keep{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
    rlimit small = keep;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    p.setInt("coin", 2);
    p.setInt("level", 3);
    setrlimit(RLIMIT_FSIZE, &keep);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(p.getInt("coin"), 2) << "the value in memory still changes";
    EXPECT_EQ(nlohmann::json::parse(slurp(file)), nlohmann::json({{"coin", 1}}));
    ASSERT_EQ(errors.size(), 1u) << "said once";
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("File too large"), std::string::npos) << errors[0];

    p.setInt("coin", 4); // room again: the whole state is written
    EXPECT_EQ(nlohmann::json::parse(slurp(file)), nlohmann::json({{"coin", 4}, {"level", 3}}));
    for (auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_TRUE(e.path() == file || e.path().string() == file.string() + ".lock")
            << "left behind: " << e.path();
}

struct CorruptCase {
    const char* name;
    const char* text;
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class CorruptPrefs : public PrefsStore, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPrefs, IsMovedAsideAndTheStoreStartsEmpty) {
    fs::create_directories(file.parent_path());
    const std::string text = GetParam().text;
    spit(file, text);
    spit(file.string() + ".corrupt-1", "an earlier one"); // is not overwritten

    Prefs p;
    EXPECT_FALSE(p.open(file.string()));
    EXPECT_TRUE(p.all().empty());
    EXPECT_EQ(p.getInt("coin"), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(slurp(file.string() + ".corrupt-2"), text);
    EXPECT_EQ(slurp(file.string() + ".corrupt-1"), "an earlier one");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(".corrupt-2"), std::string::npos) << errors[0];

    p.setInt("coin", 9);
    Prefs again;
    EXPECT_TRUE(again.open(file.string()));
    EXPECT_EQ(again.all(), (std::map<std::string, int>{{"coin", 9}}));
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptPrefs,
                         ::testing::Values(CorruptCase{"Garbage", "\x01\x02 not json at all"},
                                           CorruptCase{"Truncated", "{\n \"coin\": 12,\n \"lev"},
                                           CorruptCase{"Empty", ""}, CorruptCase{"NotAnObject", "[1, 2, 3]"},
                                           CorruptCase{"Fraction", "{\"coin\": 1.5}"},
                                           CorruptCase{"QuotedNumber", "{\"coin\": \"12\"}"},
                                           CorruptCase{"Nested", "{\"coin\": {\"v\": 1}}"},
                                           CorruptCase{"TooBigForAnInt", "{\"coin\": 4294967296}"},
                                           CorruptCase{"TooSmallForAnInt", "{\"coin\": -2147483649}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that is there but cannot be read is never written over: the store says so once, naming
// the file and the reason, and plays on without saving.
TEST_F(PrefsStore, AnUnreadableFileIsNeverOverwritten) {
    fs::create_directories(file.parent_path());
    const std::string mine = "{\"CurrentLevel\": 5, \"coin\": 700}";
    auto check = [&](const std::string& reason) {
        Prefs p;
        EXPECT_FALSE(p.open(file.string()));
        p.setInt("coin", 50);
        p.setInt("CurrentLevel", 1);
        EXPECT_EQ(p.getInt("coin"), 50) << "the game plays on";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("without saving"), std::string::npos) << errors[0];
        errors.clear();
    };

    // A link that leads round in a circle.
    fs::create_symlink(file.filename(), file);
    check("Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), file.filename());
    fs::remove(file);

    // A file we may not read, in a folder we may write to.
    spit(file, mine);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(file.parent_path(), fs::perms::all);
    if (::geteuid() != 0) {
        fs::permissions(file, fs::perms::none);
        check("Permission denied");
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    } else {
        // Root reads everything: the player is someone else.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            Prefs p;
            bool loaded = p.open(file.string());
            p.setInt("coin", 50);
            bool said = errors.size() == 1 && errors[0].find(file.string()) != std::string::npos &&
                        errors[0].find("Permission denied") != std::string::npos;
            _exit(loaded ? 1 : said ? 0 : 2);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    }
    EXPECT_EQ(slurp(file), mine);
}

struct SpecialCase {
    const char* name;
    const char* saying;
};

void PrintTo(const SpecialCase& c, std::ostream* os) {
    *os << c.name;
}

class SpecialPrefs : public PrefsStore, public ::testing::WithParamInterface<SpecialCase> {};

// What is not a regular file of bounded size is refused, named, and left exactly where it was.
TEST_P(SpecialPrefs, AreRefusedAndLeftAlone) {
    fs::create_directories(file.parent_path());
    const std::string kind = GetParam().name;
    if (kind == "Directory") fs::create_directory(file);
    if (kind == "Device") {
        if (::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device";
    }
    if (kind == "Huge") {
        spit(file, "{\"coin\": 1}");
        fs::resize_file(file, 2u << 20);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    Prefs p;
    try {
        p.open(file.string());
        FAIL() << "opened a " << kind;
    } catch (const pt::FileError& e) {
        std::string msg = e.what();
        EXPECT_EQ(msg.rfind(file.string() + ": ", 0), 0u) << msg;
        EXPECT_NE(msg.find("preferences file"), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().saying), std::string::npos) << msg;
    }
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0) << "it is still there";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    for (auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path(), file) << "nothing beside it";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialPrefs,
                         ::testing::Values(SpecialCase{"Directory", "it is a directory"},
                                           SpecialCase{"Device", "it is a character device"},
                                           SpecialCase{"Huge", "it is larger than"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts never go below 0 nor wrap past the top; a stored negative one reads as absent.
TEST_F(PrefsStore, CountsSaturateAndANegativeOneReadsAsAbsent) {
    Prefs p;
    p.open(file.string());
    p.setInt("coin", -120);
    EXPECT_EQ(p.getCount("coin"), 0);
    EXPECT_EQ(p.getCount("nothing"), 0);
    p.addCount("coin", 50);
    EXPECT_EQ(p.getInt("coin"), 50) << "a negative count is treated as absent";
    p.setInt("coin", INT_MAX - 10);
    p.addCount("coin", 50);
    EXPECT_EQ(p.getInt("coin"), INT_MAX);
    p.addCount("coin", -50);
    EXPECT_EQ(p.getInt("coin"), INT_MAX - 50);
    p.setInt("coin", 20);
    p.addCount("coin", -50);
    EXPECT_EQ(p.getInt("coin"), 0);
}

// The data folder comes from XDG_DATA_HOME only when that is an absolute path.
TEST(PrefsPath, ARelativeDataHomeIsIgnored) {
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("HOME", "/home/player", 1);
    for (const char* rel : {"data", "./data", "../x", ""}) {
        ::setenv("XDG_DATA_HOME", rel, 1);
        EXPECT_EQ(Prefs::defaultPath(), "/home/player/.local/share/pairtales/prefs.json")
            << "'" << rel << "'";
    }
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(Prefs::defaultPath(), "/srv/data/pairtales/prefs.json");
    // Neither: no folder at all, rather than one under wherever the game was started.
    for (const char* h : {"", "relative"}) {
        ::setenv("XDG_DATA_HOME", "", 1);
        ::setenv("HOME", h, 1);
        EXPECT_EQ(Prefs::defaultPath(), "") << "HOME='" << h << "'";
    }
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::defaultPath(), "");
    for (auto& [name, v] : {std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}})
        v ? (void)::setenv(name, v->c_str(), 1) : (void)::unsetenv(name);
}

// Another instance in the middle of a write holds the lock beside the file: this one's write
// waits for it instead of interleaving, and its start leaves the other's temporary file alone.
TEST_F(PrefsStore, ASecondWriterWaitsForTheLockAndLeavesTheOthersTemporaryFile) {
    Prefs first;
    ASSERT_TRUE(first.open(file.string()));
    first.setInt("coin", 50);
    const fs::path lockFile = file.string() + ".lock", theirs = file.string() + ".tmp-abc123";
    int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    spit(theirs, "{\"coin\": 100}\n"); // what the other instance is writing

    Prefs second;
    ASSERT_TRUE(second.open(file.string()));
    EXPECT_TRUE(fs::exists(theirs)) << "an in-progress write taken for an orphan";
    std::atomic<bool> written{false};
    std::thread writer([&] {
        second.setInt("CurrentLevel", 3);
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written) << "wrote while another instance held the lock";
    EXPECT_EQ(nlohmann::json::parse(slurp(file.string())).value("CurrentLevel", -1), -1);
    fs::remove(theirs);
    ::close(held); // the other instance is done
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(nlohmann::json::parse(slurp(file.string())).value("CurrentLevel", -1), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A corrupt file that cannot be set aside (every name beside it taken) is kept as it is, not
// destroyed by the first save: the store plays on without saving, as for an unreadable one.
TEST_F(PrefsStore, ACorruptFileThatCannotBeMovedAsideIsKeptUntouched) {
    fs::create_directories(file.parent_path());
    const std::string truncated = "{\"coin\": 123456, \"Level";
    spit(file, truncated);
    for (int i = 1; i < 1000; ++i)
        spit(file.string() + ".corrupt-" + std::to_string(i), "");
    Prefs p;
    EXPECT_FALSE(p.open(file.string()));
    EXPECT_FALSE(p.saving());
    p.setInt("LevelsSolved", 1);
    p.addCount("coin", 50);
    EXPECT_EQ(slurp(file), truncated);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be moved aside"), std::string::npos) << errors[0];
}

// Nothing is written that the next start would refuse: a change that would take the file past
// the size the store reads back keeps the old file, said once, and the game plays on.
TEST_F(PrefsStore, AChangeThatWouldOutgrowTheReadLimitKeepsTheOldFile) {
    fs::create_directories(file.parent_path());
    // Compact, just under the limit; the store writes one key a line, which is larger.
    std::string text = "{";
    for (int i = 0; text.size() < Prefs::kMaxBytes - 200; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    text += "}";
    spit(file, text);
    Prefs p;
    ASSERT_TRUE(p.open(file.string()));
    p.setInt("coin", 50); // written with the store's own spacing: larger than the limit
    p.setInt("coin", 100);
    EXPECT_EQ(slurp(file), text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("more than the 1048576 the game reads back"), std::string::npos) << errors[0];
    Prefs again;
    EXPECT_TRUE(again.open(file.string())) << "the next start still reads it";
}

// Two instances at once (two windows, two pages of the web build) add up their progress: each
// change is made on the file as the other left it, and reads see the other's changes.
TEST_F(PrefsStore, TwoInstancesAtOnceKeepEachOthersChanges) {
    Prefs a, b;
    a.open(file.string());
    b.open(file.string());
    a.addCount("coin", 50);
    a.setInt("LevelsSolved", 1);
    EXPECT_EQ(b.getInt("LevelsSolved"), 1) << "b reads what a wrote";
    b.addCount("coin", 50);
    b.setInt("LevelsSolved", b.getInt("LevelsSolved") | 2);
    a.setInt("CurrentLevel", 2);
    Prefs fresh;
    fresh.open(file.string());
    EXPECT_EQ(fresh.all(),
              (std::map<std::string, int>{{"CurrentLevel", 2}, {"LevelsSolved", 3}, {"coin", 100}}));
}
