// Finding the data folder: from the executable's own place (build tree, installed tree), or
// PAIRTALES_ASSETS; and the one line a player gets when it is nowhere.
#include "engine/DataFolder.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A scratch tree; data(dir) makes dir a data folder.
struct Tree {
    fs::path root;
    Tree() {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/pairtales-data-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~Tree() {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // must not escape a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path data(const fs::path& rel) const {
        fs::create_directories(root / rel / "scenes");
        std::ofstream(root / rel / "scenes" / "build.json") << R"({"scenes": ["Level0"]})";
        return root / rel;
    }
};

TEST(DataFolder, LookupFromTheExecutable) {
    struct Case {
        const char* what;
        std::vector<std::string> dataAt; // relative to the tree
        // These are relative to the tree as well. An empty override means that none is given, and
        // an empty found means that the lookup must fail.
        std::string exe, override, found;
        std::vector<std::string> tried;
    };
    // In "installed" the executable is in usr/bin, so usr/bin/assets is tried first and
    // usr/share/pairtales second. The tried list is compared in order and ends at the first hit,
    // which is why "next to it wins" names one folder although both hold data.
    const std::vector<Case> cases = {
        {"build tree", {"build/assets"}, "build/pairtales", "", "build/assets", {"build/assets"}},
        {"installed", {"usr/share/pairtales"}, "usr/bin/pairtales", "", "usr/share/pairtales",
         {"usr/bin/assets", "usr/share/pairtales"}},
        {"next to it wins", {"p/bin/assets", "p/share/pairtales"}, "p/bin/pairtales", "", "p/bin/assets",
         {"p/bin/assets"}},
        {"nowhere", {}, "p/bin/pairtales", "", "", {"p/bin/assets", "p/share/pairtales"}},
        {"a folder without the build list is not data", {"p/share/pairtales"}, "p/bin/pairtales", "",
         "p/share/pairtales", {"p/bin/assets", "p/share/pairtales"}},
        {"PAIRTALES_ASSETS", {"mine", "p/bin/assets"}, "p/bin/pairtales", "mine", "mine", {"mine"}},
        {"PAIRTALES_ASSETS without data", {"p/bin/assets"}, "p/bin/pairtales", "mine", "", {"mine"}},
    };
    for (auto& c : cases) {
        // A new tree for each case keeps the data folders of one case from being found in the
        // next.
        Tree t;
        for (auto& d : c.dataAt)
            t.data(d);
        // It has no scenes/build.json of its own, so the lookup must test for that list and not
        // just for the folder.
        fs::create_directories(t.root / "p/bin/assets/sprites"); // a build tree before its first build
        // An empty override has to stay empty: joined to the root it would become a real path and
        // count as given.
        std::string override = c.override.empty() ? "" : (t.root / c.override).string();
        pt::DataLookup l = pt::findDataFolder(t.root / c.exe, override);
        EXPECT_EQ(l.folder, c.found.empty() ? fs::path() : t.root / c.found) << c.what;
        std::vector<fs::path> tried;
        for (auto& p : c.tried)
            tried.push_back(t.root / p);
        EXPECT_EQ(l.tried, tried) << c.what;
        // This holds even when the override leads to no data, as in the last case: the lookup does
        // not fall back to the folders around the executable.
        EXPECT_EQ(l.fromEnvironment, !c.override.empty()) << c.what;
    }
}

TEST(DataFolder, TheMissingFolderIsOneLineNamingWhereItLooked) {
    pt::DataLookup l = pt::findDataFolder("/nowhere/bin/pairtales", "");
    EXPECT_EQ(pt::describeMissingData(l), "no game data found: looked in /nowhere/bin/assets and "
                                          "/nowhere/share/pairtales (set PAIRTALES_ASSETS to the data folder)");
    l = pt::findDataFolder("/nowhere/bin/pairtales", "/nowhere/mine");
    EXPECT_EQ(pt::describeMissingData(l),
              "no game data in /nowhere/mine (named by PAIRTALES_ASSETS; it needs scenes/build.json)");
}

// The real game, linked into PREFIX/bin of a scratch tree: without data beside it, it stops with
// exit 2; with PREFIX/share/pairtales it plays Level0 and draws it (sprites, font) without errors.
TEST(DataFolder, TheGameFindsItsDataFromItsOwnPlace) {
    // A value set here would take precedence over the executable's own place, which is what this
    // test is about.
    ASSERT_EQ(std::getenv("PAIRTALES_ASSETS"), nullptr);
    Tree t;
    fs::create_directories(t.root / "prefix/bin");
    fs::path exe = t.root / "prefix/bin/pairtales";
    std::error_code ec;
    // A symbolic link could be resolved back to the build tree, whose data would then be found. A
    // hard link has no such target, but it cannot cross filesystems, hence the copy when linking
    // fails.
    fs::create_hard_link(PT_BINARY, exe, ec);
    if (ec) fs::copy_file(PT_BINARY, exe);
    harness::Game g;
    g.setBinary(exe);

    auto r = g.run("wait 1\n");
    EXPECT_EQ(r.status, 2);
    // Symbolic links in the scratch path are resolved, because the message is compared character
    // by character with the path the game reports.
    fs::path prefix = fs::canonical(t.root / "prefix");
    EXPECT_EQ(r.err, "pairtales: no game data found: looked in " + (prefix / "bin/assets").string() + " and " +
                         (prefix / "share/pairtales").string() +
                         " (set PAIRTALES_ASSETS to the data folder)\n");

    fs::create_directories(t.root / "prefix/share");
    // bin/assets is still absent, so the game has to reach its second candidate to find this data.
    fs::create_directory_symlink(PT_DATA_DIR, t.root / "prefix/share/pairtales");
    r = g.run("tap " + harness::item("Button2", "Shower") + "\ntap " + harness::item("Button6", "Tap") +
                  "\nwait 9\nexpect active LevelCompletePanel true\n",
              {"--screenshot", (g.dir() / "shot.png").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("log", "level", "error").size(), 0u) << r.err;
    EXPECT_TRUE(fs::exists(g.dir() / "shot.png"));
}

} // namespace
