// Every shape of today's phones and a tablet, through the dump's screenRect: what the player can
// press lies on the screen, clear of the advert banner, and is at least 44 CSS pixels on its
// shorter side (the screens taken as 360, 390, 768 and 844 CSS pixels wide).
#include "harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

namespace {

using harness::json;

struct Shape {
    int w, h;
    double cssWidth;
};

bool pressable(const json& o) {
    if (!o.value("activeInHierarchy", false) || !o.contains("screenRect")) return false;
    for (auto& c : o["components"]) {
        if (c["type"] == "Button" && c["enabled"] == true && c["interactable"] == true) return true;
        if (c["type"] == "PointerEvents" && c["enabled"] == true) return true;
    }
    return false;
}

TEST(Layout, PressablesOnScreenClearOfTheBannerAndLargeEnoughAtEveryShape) {
    const Shape shapes[] = {{1080, 2340, 360}, {1170, 2532, 390}, {1536, 2048, 768}, {2400, 1080, 844}};
    struct Scene {
        const char *scene, *script;
        bool consent = false; // the consent form asked for, left open
    };
    const Scene scenes[] = {
        {"Menu", "wait 1\n"},       {"Menu", "wait 1\ntap /MenuCanvas/LevelsButton\nwait 1\n"},
        {"Menu", "wait 1\n", true}, {"Level0", "wait 1\n"},
        {"Level12", "wait 1\n"},
    };
    harness::Game g;
    std::string consent = (g.dir() / "consent.json").string();
    std::ofstream(consent) << R"({"status": 2, "autoAnswer": "none"})";
    for (const Shape& s : shapes)
        for (auto [scene, script, asked] : scenes) {
            std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
            SCOPED_TRACE(std::string(scene) + " at " + size + ": " + script +
                         (asked ? " with the consent form" : ""));
            std::vector<std::string> args{"--scene", scene, "--size", size, "--seed", "3"};
            if (asked) args.insert(args.end(), {"--consent-config", consent});
            auto r = g.run(script, args);
            ASSERT_EQ(r.status, 0) << r.err;
            if (asked) {
                json accept = r.object("/ConsentForm/Card/AcceptButton");
                EXPECT_TRUE(accept.is_object() && accept.value("activeInHierarchy", false))
                    << "no consent form";
            }
            json strip = r.object("/AdBanner/Strip");
            int seen = 0;
            for (auto& o : r.dump["objects"]) {
                if (!pressable(o)) continue;
                ++seen;
                auto rect = o["screenRect"];
                double x = rect[0], y = rect[1], w = rect[2], h = rect[3];
                std::string path = o["path"];
                EXPECT_GE(x, -0.5) << path;
                EXPECT_GE(y, -0.5) << path;
                EXPECT_LE(x + w, s.w + 0.5) << path;
                EXPECT_LE(y + h, s.h + 0.5) << path;
                EXPECT_GE(std::min(w, h) * s.cssWidth / s.w, 44 - 0.5) << path;
                if (strip.is_object() && strip.value("activeInHierarchy", false)) {
                    double sy = strip["screenRect"][1], sh = strip["screenRect"][3];
                    EXPECT_TRUE(y + h <= sy + 0.5 || y >= sy + sh - 0.5) << path << " is under the banner";
                }
            }
            EXPECT_GE(seen, 3);
        }
}

// The menu's bottom strip (Privacy and the house advert) is painted for: the band between the
// footlights and the seats. At every portrait shape it keeps its place in the frame, so a taller
// screen does not slide it down over the seats.
TEST(Layout, TheMenusBottomStripStaysOnItsBandAtEveryPortraitShape) {
    const char* strip[] = {"/MenuCanvas/PrivacyButton", "/MenuCanvas/HouseAdSlot"};
    harness::Game g;
    auto inFrame = [&](int w, int h) {
        auto r =
            g.run("wait 1\n", {"--scene", "Menu", "--size", std::to_string(w) + "x" + std::to_string(h)});
        EXPECT_EQ(r.status, 0) << r.err;
        double k = std::min(w / 1080.0, h / 1920.0), ox = (w - 1080 * k) / 2, oy = (h - 1920 * k) / 2;
        std::vector<std::array<double, 4>> out;
        for (const char* path : strip) {
            json rect = r.object(path)["screenRect"];
            if (!rect.is_array()) return out;
            out.push_back({(rect[0].get<double>() - ox) / k, (rect[1].get<double>() - oy) / k,
                           rect[2].get<double>() / k, rect[3].get<double>() / k});
        }
        return out;
    };
    auto reference = inFrame(1080, 1920);
    ASSERT_EQ(reference.size(), 2u);
    for (auto [w, h] : {std::pair{1080, 2340}, {1080, 2520}, {1170, 2532}, {1536, 2048}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto now = inFrame(w, h);
        ASSERT_EQ(now.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(now[i][c], reference[i][c], 1.5) << strip[i] << " moved off its band";
    }
}

// The complete panel covers the screen with its dim, but its stars, coins and buttons are
// bottom UI: on a landscape screen they stand in the column beside the story square, as the
// item panel did, not over the characters the story has just framed.
TEST(Layout, TheCompletePanelStandsBesideTheStoryInLandscape) {
    const char* parts[] = {"Stars", "CoinReward", "NextButton", "ReplayButton"};
    harness::Game g;
    for (auto [w, h] : {std::pair{2400, 1080}, {2532, 1170}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto r = g.run(harness::kSolveLevel0 + "wait 2\n",
                       {"--scene", "Level0", "--size", std::to_string(w) + "x" + std::to_string(h)});
        ASSERT_EQ(r.status, 0) << r.err;
        // The story square: one frame width on a side, at the left of two frame widths centred.
        double k = std::min(w / 2160.0, h / 1080.0), storyRight = std::floor((w - 2160 * k) / 2) + 1080 * k;
        for (const char* part : parts) {
            json rect = r.object(std::string("/Manager/Canvas/LevelCompletePanel/") + part)["screenRect"];
            ASSERT_TRUE(rect.is_array()) << part;
            EXPECT_GE(rect[0].get<double>(), storyRight - 0.5) << part << " stands over the story";
            EXPECT_LE(rect[0].get<double>() + rect[2].get<double>(), w + 0.5) << part;
            EXPECT_GE(rect[1].get<double>(), -0.5) << part;
            EXPECT_LE(rect[1].get<double>() + rect[3].get<double>(), h + 0.5) << part;
        }
    }
}

} // namespace
