// Preference store: reads, durable writes, and what happens to a corrupt file. The store stands
// alone, so these tests run without a world.
#include "engine/Journal.h"
#include "engine/Prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using pt::Prefs;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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

TEST_F(PrefsStore, AFailedWriteLeavesTheOldFileWholeAndSaysSo) {
    Prefs p;
    p.open(file.string());
    p.setInt("coin", 1);
    fs::create_directory(file.string() + ".tmp"); // the temporary file cannot be made
    p.setInt("coin", 2);
    EXPECT_EQ(p.getInt("coin"), 2) << "the value in memory still changes";
    EXPECT_EQ(nlohmann::json::parse(slurp(file)), nlohmann::json({{"coin", 1}}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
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
