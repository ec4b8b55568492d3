// Replay from the complete panel, and the menu's level list: tiles in play order, stars and
// locks from the stored progress, a locked tile that only shakes, an open tile that plays its
// level behind the loading bar, Back and the close button, and stored values that make no sense.
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>

using harness::item;
using harness::json;
using harness::kFrame;

namespace {

using harness::kSolveLevel0;
const std::string kReplay = "/Manager/Canvas/LevelCompletePanel/ReplayButton";
const std::string kTiles = "/MenuCanvas/LevelList/Card/Tiles/";
// For runs that start in Splash: the menu is up by 1.1 s, and the expect line fails the run if it
// is not, before LevelsButton is tapped.
const std::string kOpenList = "wait 1.1\nexpect scene Menu\ntap LevelsButton\nwait 0.1\n";

// activeInHierarchy also counts the parents: a star or lock that is switched on still reads false
// while the level list is closed. A false from this function therefore says something about a tile
// only when the list is open.
bool active(const harness::Run& r, const std::string& path) {
    return r.object(path)["activeInHierarchy"].get<bool>();
}

TEST(Replay, TheCompletePanelOffersReplayBesideNextAndItReloadsTheLevel) {
    harness::Game g;
    auto shown = g.run(kSolveLevel0);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NEAR(shown.object(kReplay)["localScale"][0].get<double>(), 1, 1e-4) << "grown in with Next";
    EXPECT_NEAR(shown.object("/Manager/Canvas/LevelCompletePanel/NextButton")["localScale"][0].get<double>(),
                1, 1e-4);
    EXPECT_EQ(shown.object(kReplay)["siblingIndex"], 4) << "children 0 to 3 keep their indexes";

    auto r = g.run(kSolveLevel0 + "tap " + kReplay + "\nwait 1.1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto loads = r.events("scene.load");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]["name"], "Level0");
    EXPECT_FALSE(r.prefs.contains("CurrentLevel")) << "a replay leaves the stored level alone";
    EXPECT_EQ(r.prefs["showad"], 1);
    EXPECT_FALSE(active(r, "/Manager/Canvas/LevelCompletePanel"));
    EXPECT_NEAR(r.object(kReplay)["localScale"][0].get<double>(), 0, 1e-6);
    // LevelsSolved has one bit for each level, with Level0 as bit 0, hence 1.
    EXPECT_EQ(r.prefs["LevelsSolved"], 1) << "Level0 is recorded as solved";
}

TEST(LevelList, AFreshPlayerHasTheFirstLevelOpenAndTheRestLocked) {
    harness::Game g;
    auto r = g.run(kOpenList + "tap Tile2\nwait 0.1\n", {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(active(r, "/MenuCanvas/LevelList"));
    for (int i = 1; i <= 13; ++i) {
        std::string tile = kTiles + "Tile" + std::to_string(i);
        ASSERT_FALSE(r.object(tile).is_null()) << tile;
        EXPECT_EQ(r.object(tile)["siblingIndex"], i - 1) << "play order";
        EXPECT_EQ(r.component(tile + "/Number", "Text")["text"], std::to_string(i));
        EXPECT_FALSE(active(r, tile + "/Star")) << tile;
        EXPECT_EQ(active(r, tile + "/Lock"), i != 1) << tile;
    }
    // The locked tile shook and said so; nothing loaded.
    EXPECT_EQ(r.events("sound.play", "name", "locked").size(), 1u);
    EXPECT_EQ(r.events("scene.load").size(), 2u) << "the splash and the menu only";
    // Object state is read as it stands at the end of a run, so each moment of the shake needs a
    // run of its own: 0.05 s for the swing, 0.15 s for the lock's jump and 0.6 s for the time
    // after.
    auto shaken = g.run(kOpenList + "tap Tile2\nwait 0.05\n", {"--scene", "Splash"});
    EXPECT_GT(std::abs(shaken.object(kTiles + "Tile2")["localRotation"][2].get<double>()), 1) << "mid-shake";
    EXPECT_NEAR(r.object(kTiles + "Tile2")["localRotation"][2].get<double>(), 0, 1e-3) << "straight again";
    // Big enough to see: the tile swings by more than 10 degrees and its lock jumps; both are
    // back as they were once it is over, and a locked picture is greyed.
    auto big = g.run(kOpenList + "tap Tile2\nwait 0.05\n", {"--scene", "Splash"});
    EXPECT_GT(std::abs(big.object(kTiles + "Tile2")["localRotation"][2].get<double>()), 10);
    auto jump = g.run(kOpenList + "tap Tile2\nwait 0.15\n", {"--scene", "Splash"});
    EXPECT_GT(jump.object(kTiles + "Tile2/Lock")["localScale"][0].get<double>(), 1.3);
    auto over = g.run(kOpenList + "tap Tile2\nwait 0.6\n", {"--scene", "Splash"});
    EXPECT_NEAR(over.object(kTiles + "Tile2")["localRotation"][2].get<double>(), 0, 1e-3);
    EXPECT_NEAR(over.object(kTiles + "Tile2/Lock")["localScale"][0].get<double>(), 1, 1e-3);
    EXPECT_LT(over.component(kTiles + "Tile2/Picture", "Image")["color"][0].get<double>(), 0.7);
    EXPECT_EQ(over.component(kTiles + "Tile1/Picture", "Image")["color"][0].get<double>(), 1);
}

// Reduced motion: the locked tile stays still and straight; its lock fades and comes back.
TEST(LevelList, WithReducedMotionALockedTileFadesItsLockInsteadOfShaking) {
    harness::Game g;
    g.setPrefs({{"ReducedMotion", 1}});
    const std::string lock = kTiles + "Tile2/Lock";
    // The first two are moments at which the shake test finds the tile turned and the lock
    // enlarged; here both must stay at rest throughout, and only the lock's alpha changes.
    for (double t : {0.05, 0.15, 0.25, 0.4}) {
        auto r = g.run(kOpenList + "tap Tile2\nwait " + std::to_string(t) + "\n", {"--scene", "Splash"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(r.object(kTiles + "Tile2")["localRotation"][2].get<double>(), 0, 1e-6) << t;
        EXPECT_NEAR(r.object(lock)["localScale"][0].get<double>(), 1, 1e-6) << t;
        if (t == 0.25) {
            EXPECT_LT(r.component(lock, "Image")["color"][3].get<double>(), 0.5) << "faded";
        }
    }
    auto over = g.run(kOpenList + "tap Tile2\nwait 1.2\n", {"--scene", "Splash"});
    EXPECT_EQ(over.events("sound.play", "name", "locked").size(), 1u) << "said as before";
    EXPECT_NEAR(over.component(lock, "Image")["color"][3].get<double>(), 1, 1e-4) << "back in full";
}

TEST(LevelList, SolvedLevelsShowAStarAndAreOpenAndATileLoadsBehindTheBar) {
    harness::Game g;
    // 0b101 sets bits 0 and 2, Level0 and Level2, which are tiles 1 and 3, as tiles count from 1.
    // CurrentLevel is zero-based too, so 5 is tile 6. A tile is open when it is solved, follows a
    // solved one or is the current one: tile 4 follows tile 3, while tile 5 follows the unsolved
    // tile 4 and stays locked.
    g.setPrefs({{"LevelsSolved", 0b101}, {"CurrentLevel", 5}, {"showad", 1}});
    auto list = g.run(kOpenList, {"--scene", "Splash"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Solved: 1 and 3; after a solved one: 2 and 4; current: 6; the rest locked.
    std::map<int, bool> open{{1, true},  {2, true}, {3, true},  {4, true},
                             {5, false}, {6, true}, {7, false}, {13, false}};
    for (auto [i, isOpen] : open)
        EXPECT_EQ(!active(list, kTiles + "Tile" + std::to_string(i) + "/Lock"), isOpen) << "Tile" << i;
    EXPECT_TRUE(active(list, kTiles + "Tile1/Star"));
    EXPECT_TRUE(active(list, kTiles + "Tile3/Star"));
    EXPECT_FALSE(active(list, kTiles + "Tile2/Star"));

    // Stored again so that this run starts from the same progress whatever the first one wrote.
    g.setPrefs({{"LevelsSolved", 0b101}, {"CurrentLevel", 5}, {"showad", 1}});
    // The load comes one second after the tap, so at 0.5 s the loading screen must be up, and 1.1
    // s is just long enough to see Level2 load.
    auto r = g.run(kOpenList + "tap Tile3\nwait 0.5\nexpect active LoadingScreen true\nwait 0.6\n",
                   {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto loads = r.events("scene.load");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[2]["name"], "Level2");
    double tapped = r.events("sound.play", "name", "uitap").back()["t"].get<double>(); // the tile's load
    EXPECT_NEAR(loads[2]["t"].get<double>() - tapped, 1.0, kFrame);
    EXPECT_EQ(r.prefs["CurrentLevel"], 5) << "the sequence keeps its place";
    EXPECT_EQ(r.prefs["showad"], 2);
    EXPECT_EQ(r.events("ad", "op", "showInterstitial").size(), 1u) << "the second load asks for one";
}

// Both ways of closing are tried in one run, which also shows that the list opens again after
// Back. A failed expect line shows up as a status other than 0.
TEST(LevelList, BackAndTheCloseButtonCloseIt) {
    harness::Game g;
    auto r =
        g.run(kOpenList + "back\nwait 0.1\nexpect active LevelList false\n" +
                  "tap LevelsButton\nwait 0.1\nexpect active LevelList true\n" +
                  "tap /MenuCanvas/LevelList/Card/CloseButton\nwait 0.1\nexpect active LevelList false\n",
              {"--scene", "Splash"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(LevelList, AStoredValueThatMakesNoSenseReadsAsNothingSolved) {
    // Bits 0 to 12 stand for the 13 levels, so 8191 is the largest value that makes sense. -1 and
    // 2147483647 have all 13 low bits set and would show every level as solved if only those bits
    // were read; 1 << 13 is 8192, the first value out of range. The whole number must be rejected,
    // not just its extra bits.
    for (long long bad : {-1LL, 1LL << 13, 2147483647LL}) {
        harness::Game g;
        g.setPrefs({{"LevelsSolved", bad}});
        // An open tile loads its level one second after the tap, so 1.2 s is enough for a wrong
        // load to appear in the events.
        auto r = g.run(kOpenList + "tap Tile5\nwait 1.2\n", {"--scene", "Splash"});
        ASSERT_EQ(r.status, 0) << bad << ": " << r.err;
        for (int i = 1; i <= 13; ++i) {
            EXPECT_FALSE(active(r, kTiles + "Tile" + std::to_string(i) + "/Star")) << bad << " Tile" << i;
            EXPECT_EQ(active(r, kTiles + "Tile" + std::to_string(i) + "/Lock"), i != 1)
                << bad << " Tile" << i;
        }
        EXPECT_EQ(r.events("scene.load").size(), 2u) << bad << ": a locked tile loads nothing";
    }
    // The wrong type: the preference file is set aside as corrupt and the game starts afresh.
    harness::Game g;
    // Written straight to the file to get a string where a number belongs. The temporary stream is
    // closed at the end of this statement, so the text is written out before the game starts.
    std::ofstream(g.dir() / "prefs.json") << R"({"LevelsSolved": "all of them", "CurrentLevel": 3})";
    auto r = g.run(kOpenList, {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(active(r, kTiles + "Tile1/Lock"));
    EXPECT_TRUE(active(r, kTiles + "Tile2/Lock"));
}

TEST(AdsBinding, ShowIntestitialAterTimeCanBeBoundAndUsesTheMinuteRule) {
    harness::Game g;
    // The first call, at 1.1 s, is too early and shows nothing; the second comes at 1.1 + 60 =
    // 61.1 s, past the minute, and gives the single event.
    auto r = g.run("wait 1.1\ncall AdsHandler AdsHandler.ShowIntestitialAterTime\nwait 60\n"
                   "call AdsHandler AdsHandler.ShowIntestitialAterTime\nwait 0.1\n",
                   {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto shows = r.events("ad", "op", "showInterstitial");
    ASSERT_EQ(shows.size(), 1u) << "only once more than 60 s have passed";
    EXPECT_GT(shows[0]["t"].get<double>(), 61);
}

} // namespace
