// Stories staged for the whole screen: once the item panel has gone, the camera shows the
// characters whole and keeps the payoff in view, at the reference shape and at a tall phone's.
#include "harness.h"

#include <gtest/gtest.h>

using harness::item;
using harness::json;

namespace {

// The horizontal span of an object's screen rectangle, reference pixels.
std::pair<double, double> span(const harness::Run& r, const std::string& path) {
    json rect = r.object(path)["screenRect"];
    if (!rect.is_array()) return {0, 0};
    double x = rect[0].get<double>(), w = rect[2].get<double>();
    return {x, x + w};
}

TEST(StoryFrame, TheRobberyShowsEveryCharacterWholeAndTheJeepStaysInView) {
    for (const char* size : {"1080x1920", "1170x2532"}) {
        SCOPED_TRACE(size);
        harness::Game g;
        auto robbery =
            g.run("wait 0.1\ntap " + item("Button2", "Magnifier") + "\ntap " + item("Button6", "Torch") +
                      "\nwait 4\nexpect active /LevelCanvas/selectionpanel false\n",
                  {"--scene", "Level12", "--size", size});
        ASSERT_EQ(robbery.status, 0) << robbery.err;
        for (const char* who : {"/Clerk/Body", "/Suspect1/Body", "/Suspect2/Body", "/Thief/Body"}) {
            auto [x0, x1] = span(robbery, who);
            EXPECT_GE(x0, -1) << who;
            EXPECT_LE(x1, 1081) << who;
        }
        // The jeep drives off to the right: at the level end it is still on the screen.
        auto jeep = g.run("wait 0.1\ntap " + item("Button1", "FuelCan") + "\ntap " +
                              item("Button4", "Funnel") + "\nwait 9\nexpect active /Manager/Confetti true\n",
                          {"--scene", "Level10", "--size", size});
        ASSERT_EQ(jeep.status, 0) << jeep.err;
        auto [x0, x1] = span(jeep, "/Road/Jeep");
        EXPECT_GT((x0 + x1) / 2, 100);
        EXPECT_LT((x0 + x1) / 2, 980) << "the jeep has left the screen";
    }
}

} // namespace
