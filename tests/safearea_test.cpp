// The advert banner never hides what the player needs: every item button and hint hand stays
// out of the banner's strip, at either edge, in every level, whatever order the panel is
// shuffled into; the layout follows the banner as it goes and comes back; a press low on a
// bottom item reaches it. Every run starts at the splash, as a player's does.
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using harness::json;

namespace {

constexpr double kStrip = 150, kScreenH = 1920;

struct Rect {
    double x0, y0, x1, y1;
};

// A UI object's screen rectangle (y down) from the dump: canvas coordinates, scale 1 panels.
Rect uiRect(const json& o, const json& image) {
    double x = o["worldPosition"][0].get<double>(), y = o["worldPosition"][1].get<double>();
    double w = image["size"][0].get<double>() * o["localScale"][0].get<double>(),
           h = image["size"][1].get<double>() * o["localScale"][1].get<double>();
    return {540 + x - w / 2, 960 - y - h / 2, 540 + x + w / 2, 960 - y + h / 2};
}

// A world item's tap area (its collider) on the screen, through a camera of size 5 at the origin.
Rect worldRect(const json& o, const json& collider) {
    double ppu = 960.0 / 5, x = o["worldPosition"][0].get<double>(), y = o["worldPosition"][1].get<double>();
    double w = collider["size"][0].get<double>() * ppu, h = collider["size"][1].get<double>() * ppu;
    return {540 + x * ppu - w / 2, 960 - y * ppu - h / 2, 540 + x * ppu + w / 2, 960 - y * ppu + h / 2};
}

bool inStrip(const Rect& r, const std::string& edge) {
    return edge == "top" ? r.y0 < kStrip - 0.5 : r.y1 > kScreenH - kStrip + 0.5;
}

json comp(const json& o, const std::string& type) {
    for (auto& c : o["components"])
        if (c["type"] == type) return c;
    return {};
}

std::string adsConfig(harness::Game& g, const std::string& edge) {
    auto file = (g.dir() / ("ads-" + edge + ".json")).string();
    std::ofstream(file) << json{{"bannerPosition", edge}}.dump();
    return file;
}

// From the splash through the menu into level N, with a hint bought where the level has one.
std::string intoLevel(int n) {
    return "wait 1.1\npref CurrentLevel " + std::to_string(n) +
           "\ntap PlayButton\nwait 0.7\nexpect scene Level" + std::to_string(n) +
           "\npref coin 50\ncall /Manager GameManager.ShowHint\nwait 0.2\n";
}

struct Found {
    int items = 0, hands = 0, shownHands = 0;
};

// Every item button, world item and hint hand of the dump, each checked against the strip.
Found checkAgainstStrip(const harness::Run& r, const std::string& edge, const std::string& what) {
    Found f;
    std::set<std::string> hands;
    for (auto& o : r.dump["objects"])
        for (auto& c : o["components"])
            if (c["type"] == "LevelEssentials")
                for (auto& h : c["HandIndicators"])
                    if (h.is_string()) hands.insert(h.get<std::string>());
    for (auto& o : r.dump["objects"]) {
        std::string path = o["path"];
        json btn = comp(o, "Button"), img = comp(o, "Image");
        bool item = false;
        if (!btn.is_null())
            for (auto& b : btn["onClick"])
                item = item || b["call"].get<std::string>().find(".ObjectSelectFun") != std::string::npos;
        if (item) {
            ++f.items;
            EXPECT_FALSE(inStrip(uiRect(o, img), edge)) << what << ": item button " << path;
        }
        json pe = comp(o, "PointerEvents"), box = comp(o, "BoxCollider2D");
        if (!pe.is_null() && !box.is_null() && pe.dump().find("DragAndDrop.Tap") != std::string::npos) {
            ++f.items;
            EXPECT_FALSE(inStrip(worldRect(o, box), edge)) << what << ": item " << path;
        }
        if (hands.count(path)) {
            ++f.hands;
            if (img["enabled"].get<bool>() && o["activeInHierarchy"].get<bool>()) ++f.shownHands;
            EXPECT_FALSE(inStrip(uiRect(o, img), edge)) << what << ": hint hand " << path;
        }
    }
    return f;
}

TEST(BannerSafeArea, NoItemButtonOrHintHandInTheStripInAnyLevelAtEitherEdge) {
    for (std::string edge : {"bottom", "top"}) {
        for (int level = 0; level <= 12; ++level) {
            for (int seed : {1, 2, 3}) {
                harness::Game g;
                std::string what =
                    "Level" + std::to_string(level) + ", " + edge + ", seed " + std::to_string(seed);
                auto r = g.run(intoLevel(level), {"--scene", "Splash", "--ads-config", adsConfig(g, edge),
                                                  "--seed", std::to_string(seed)});
                ASSERT_EQ(r.status, 0) << what << ": " << r.err;
                ASSERT_EQ(r.events("ad", "op", "showBanner").at(0)["position"], edge) << what;
                Found f = checkAgainstStrip(r, edge, what);
                EXPECT_GE(f.items, 5) << what;
                // The hungry boy has no hint; the escape level shows its panel later.
                if (level != 4 && level != 11) {
                    EXPECT_GE(f.shownHands, 1) << what << ": the bought hint shows";
                }
            }
        }
    }
}

TEST(BannerSafeArea, TheLayoutFollowsTheBannerAsItGoesAndComesBack) {
    harness::Game g;
    const std::string panel = "/LevelCanvas/selectionpanel", info = "/Manager/Canvas/LevelInfoPanel";
    auto r = g.run(intoLevel(0) + "expect field " + panel + " SafeArea.shift 150\n" +
                       "call /AdsHandler AdsHandler.RemoveBanner\nwait 0.1\n" + "expect field " + panel +
                       " SafeArea.shift 0\n" + "expect field " + info + " SafeArea.shift 0\n" +
                       "call /AdsHandler AdsHandler.ShowBanner\nwait 0.1\n" + "expect field " + panel +
                       " SafeArea.shift 150\n",
                   {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(r.object(panel)["localPosition"][1].get<double>(), -660 + 150, 1e-3);

    // At the top edge the level's title banner, its buttons and the hint button move down together.
    harness::Game top;
    auto t = top.run("wait 1.1\ntap PlayButton\nwait 0.7\n",
                     {"--scene", "Splash", "--ads-config", adsConfig(top, "top")});
    ASSERT_EQ(t.status, 0) << t.err;
    double infoShift = t.component(info, "SafeArea")["shift"].get<double>();
    EXPECT_LT(infoShift, -100);
    EXPECT_NEAR(t.component("/Manager/Canvas/HintButton", "SafeArea")["shift"].get<double>(), infoShift,
                1e-3);
    EXPECT_NEAR(t.component(panel, "SafeArea")["shift"].get<double>(), 0, 1e-3);
    Rect hint =
        uiRect(t.object("/Manager/Canvas/HintButton"), t.component("/Manager/Canvas/HintButton", "Image"));
    EXPECT_GE(hint.y0, kStrip);
}

// A press 10 pixels above the bottom edge of a bottom-row item reaches its button.
TEST(BannerSafeArea, APressLowOnABottomItemReachesIt) {
    harness::Game g;
    auto first = g.run("wait 1.1\ntap PlayButton\nwait 0.7\n", {"--scene", "Splash"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string button = "/LevelCanvas/selectionpanel/Button5";
    Rect b = uiRect(first.object(button), first.component(button, "Image"));
    ASSERT_LE(b.y1, kScreenH - kStrip);
    double x = (b.x0 + b.x1) / 2, y = b.y1 - 10;
    auto r =
        g.run("wait 1.1\ntap PlayButton\nwait 0.7\npress " + std::to_string(x) + " " + std::to_string(y) +
                  "\nrelease " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.1\n",
              {"--scene", "Splash"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.events("sound.play", "name", "tap").size(), 1u);
}

} // namespace

// In process: the banner changing edge moves the title banner down and back.
#include "game_fixture.h"
#include "game/core/SafeArea.h"
#include "platform/AdMediation.h"

class SafeAreaEdges : public GameFixture {};

TEST_F(SafeAreaEdges, TheLayoutFollowsTheBannerWhenItChangesEdge) {
    auto& ads = pt::AdMediation::Instance();
    auto* info = world->findPath("/Manager/Canvas/LevelInfoPanel");
    ASSERT_NE(info, nullptr);
    info->setActive(true);
    auto& area = *info->getComponent<pt::SafeArea>();
    float rest = info->localPosition.y;
    ads.showBanner(1, 0);
    step();
    EXPECT_FLOAT_EQ(area.shift, 0) << "a bottom banner leaves the top alone";
    ads.hideBanner();
    ads.showBanner(0, 0);
    step();
    EXPECT_LT(area.shift, -100);
    EXPECT_FLOAT_EQ(info->localPosition.y, rest + area.shift);
    pt::ScreenRect r = pt::screenRect(*info, area.center, area.size);
    EXPECT_GE(r.y0, pt::bannerStrip(0).y1 - 0.01f) << "just out of the top strip";
    ads.hideBanner();
    step();
    EXPECT_FLOAT_EQ(area.shift, 0);
    EXPECT_FLOAT_EQ(info->localPosition.y, rest);
    ads.reset();
}
