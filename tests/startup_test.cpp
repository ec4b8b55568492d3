// The start-up's refusals: every case of tests/data/startup_errors.json (which the browser tests
// play in the page too) ends the desktop game with the case's status and words.
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// What the game says for the case, its {NAME}s replaced by the files' paths.
std::string expected(std::string says, const std::map<std::string, std::string>& paths) {
    for (const auto& [name, path] : paths)
        for (size_t at; (at = says.find("{" + name + "}")) != std::string::npos;)
            says.replace(at, name.size() + 2, path);
    return says;
}

TEST(Startup, RefusesBadInputWithTheWordsThePageUses) {
    std::ifstream in(fs::path(PT_TEST_DATA) / "startup_errors.json");
    ASSERT_TRUE(in) << "cannot read the table of start-up errors";
    auto table = nlohmann::json::parse(in);
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& c : table.at("cases")) {
        SCOPED_TRACE(c.at("what").get<std::string>());
        harness::Game g; // for its scratch folder
        std::vector<std::string> args{"--headless", "--prefs", (g.dir() / "prefs.json").string()};
        const auto options = c.value("options", nlohmann::json::array());
        const auto files = c.value("files", nlohmann::json::object());
        for (const auto& word : options)
            args.push_back(word);
        std::map<std::string, std::string> paths;
        for (const auto& [name, text] : files.items()) {
            paths[name] = (g.dir() / name).string();
            std::ofstream(paths[name]) << text.get<std::string>();
            args.insert(args.end(), {"--" + name, paths[name]});
        }
        auto r = harness::exec(args);
        int status = c.at("status");
        EXPECT_EQ(r.status, status) << r.err;
        std::string line = (status == 2 ? "pairtales: " : "") + expected(c.at("says"), paths);
        EXPECT_EQ(r.err.rfind(line, 0), 0u) << "said:\n"
                                            << r.err << "wanted a first line starting:\n"
                                            << line;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line:\n" << r.err;
    }
}

} // namespace
