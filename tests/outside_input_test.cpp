// What players and tools hand the game from outside: special and oversized files, numbers out of
// range. Each is refused with exit status 2 and a message that names the file and the problem,
// and nothing that is not ours is renamed or replaced.
#include "harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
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
    const char* name;
    const char* saying; // in the message, after the file's name
};

void PrintTo(const SpecialFile& c, std::ostream* os) {
    *os << c.name;
}

// Makes the special file for a case in dir; returns its path.
std::string make(const Folder& f, const std::string& name) {
    fs::path p = f.dir / name;
    if (name == "directory") fs::create_directory(p);
    if (name == "fifo") mkfifo(p.c_str(), 0644);
    if (name == "huge") { // sparse: no disk space used
        std::ofstream(p) << "wait 1\n";
        fs::resize_file(p, 17u << 20);
    }
    if (name == "zero") return "/dev/zero";
    return p.string();
}

class ScriptFiles : public ::testing::TestWithParam<SpecialFile> {};

TEST_P(ScriptFiles, AreRefusedUnlessRegularAndOfBoundedSize) {
    Folder f;
    std::string script = make(f, GetParam().name);
    auto r = exec(f.headless({"--script", script}));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(script + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().saying), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptFiles,
                         ::testing::Values(SpecialFile{"directory", "is a directory"},
                                           SpecialFile{"fifo", "is a FIFO"},
                                           SpecialFile{"zero", "is a character device"},
                                           SpecialFile{"huge", "is larger than"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
