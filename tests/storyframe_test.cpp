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

// Every story, once the item panel has gone: the characters stand whole on the screen, and in
// portrait they stand in the story area under the title bar rather than high above an empty
// floor. The race is looked at the moment the girl has passed the boy.
TEST(StoryFrame, EveryStoryShowsItsCharactersWholeInTheLowerPartToo) {
    auto pair = [](const char* b1, const char* n1, const char* b2, const char* n2) {
        return "tap " + item(b1, n1) + "\ntap " + item(b2, n2) + "\n";
    };
    struct Story {
        const char* scene;
        std::string play;
        std::vector<const char*> who;
    };
    const std::vector<Story> stories = {
        {"Level0", pair("Button2", "Shower", "Button6", "Tap"), {"/Girl/Body", "/FireLogs"}},
        {"Level1",
         pair("Button1", "Umbrella", "Button4", "Raincoat"),
         {"/FancyBoy/Body", "/FancyBoy/Girl/Body"}},
        {"Level2", pair("Button2", "Teddy", "Button6", "Rattle"), {"/Baby/Body"}},
        {"Level3", pair("Button2", "Key", "Button5", "Torch"), {"/Yard/Boy/Body"}},
        {"Level4",
         "drag /SelectionPanel/FoodDonut /boy 0.4\nwait 0.5\ndrag /SelectionPanel/Jacket /girl 0.4\n",
         {"/boy/Body", "/girl/Body"}},
        {"Level5", pair("Button1", "Flour", "Button2", "Eggs"), {"/Groom/Body", "/Bride/Body"}},
        {"Level6",
         pair("Button1", "Lipstick", "Button2", "Mirror") +
             "wait 2.5\npress lipstick\nmove /Girl/Lips\nwait 1.2\nrelease /Girl/Lips\n",
         {"/Girl/Body"}},
        {"Level7", pair("Button1", "Pen", "Button2", "Paper"), {"/Girl/Body", "/Boy/Body"}},
        {"Level9",
         pair("Button1", "GiftBox", "Button2", "Ribbon"),
         {"/Couple/Boy/Body", "/Couple/Girl/Body"}},
        {"Level11",
         "tap " + item("Button1", "police") + "\n",
         {"/Boy/Figure/Body", "/Policeman/Figure/Body"}},
    };
    struct Shape {
        const char* size;
        double w, h;
    };
    for (const Shape& shape :
         {Shape{"1080x1920", 1080, 1920}, Shape{"1080x2340", 1080, 2340}, Shape{"2400x1080", 2400, 1080}}) {
        bool portrait = shape.h > shape.w;
        auto whole = [&](const harness::Run& r, const std::string& who) {
            json rect = r.object(who)["screenRect"];
            ASSERT_TRUE(rect.is_array()) << who << " is not drawn";
            double x = rect[0].get<double>(), y = rect[1].get<double>();
            double w = rect[2].get<double>(), h = rect[3].get<double>();
            EXPECT_GE(x, -1) << who;
            EXPECT_LE(x + w, shape.w + 1) << who;
            EXPECT_GE(y, -1) << who;
            EXPECT_LE(y + h, shape.h + 1) << who;
            if (portrait) {
                EXPECT_GT(y + h / 2, 0.52 * shape.h) << who << " stands high above an empty floor";
            }
        };
        for (const Story& s : stories) {
            SCOPED_TRACE(std::string(s.scene) + " at " + shape.size);
            harness::Game g;
            std::string panel =
                s.scene == std::string("Level4") ? "/SelectionPanel" : "/LevelCanvas/selectionpanel";
            auto r = g.run("wait 0.3\n" + s.play + "wait 4\nexpect active " + panel + " false\n",
                           {"--scene", s.scene, "--size", shape.size});
            ASSERT_EQ(r.status, 0) << r.err;
            for (const char* who : s.who)
                whole(r, who);
        }
        // The race at the moment the rocket has carried the girl past the boy: both are seen.
        SCOPED_TRACE(std::string("Level8 at ") + shape.size);
        harness::Game g;
        auto r = g.run("wait 0.5\n" + pair("Button1", "Rocket", "Button3", "Matches") + "wait 2.95\n",
                       {"--scene", "Level8", "--size", shape.size});
        ASSERT_EQ(r.status, 0) << r.err;
        auto x = [&](const char* path) { return r.object(path)["localPosition"][0].get<double>(); };
        EXPECT_GT(x("/Girl"), x("/Boy")) << "the girl has not passed the boy yet";
        whole(r, "/Girl/Figure/Body");
        whole(r, "/Boy/Figure/Body");
    }
}

} // namespace
