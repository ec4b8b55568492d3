// Scenario-script parsing: every bad line is refused with FILE:LINE, every good line parses.
#include "app/Scenario.h"

#include <gtest/gtest.h>

#include <sstream>

using pt::InputError;
using pt::Script;

struct BadLine {
    const char* line;
    const char* saying;
};

TEST(ScriptParse, RefusesBadLinesNamingFileAndLine) {
    const BadLine cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"wait", "wait SECONDS"},
        {"wait 1 2", "wait SECONDS"},
        {"wait soon", "wait SECONDS"},
        {"wait 1.2.3", "wait SECONDS"},
        {"wait -1", "wait SECONDS"},
        {"wait nan", "wait SECONDS"},
        {"wait 1e999", "wait SECONDS"},
        {"tap", "tap PATH"},
        {"tap A B", "tap PATH"},
        {"press", "press PATH"},
        {"press 10 ten", "press PATH"},
        {"move 1 2 3", "move PATH"},
        {"release A B", "release PATH"},
        {"drag A B", "drag PATH PATH SECONDS"},
        {"drag A B slowly", "drag PATH PATH SECONDS"},
        {"call A", "call PATH TYPE.OPERATION"},
        {"call A Poke", "call PATH TYPE.OPERATION"},
        {"call A T.Op B C", "call PATH TYPE.OPERATION"},
        {"pref coin", "pref KEY INT"},
        {"pref coin 1.5", "pref KEY INT"},
        {"pref coin 99999999999", "pref KEY INT"},
        {"scene", "scene NAME"},
        {"key Nope", "key NAME"},
        {"key", "key NAME"},
        {"screenshot a.png b.png", "screenshot FILE"},
        {"expect", "expect scene|active"},
        {"expect weather sunny", "expect scene|active"},
        {"expect scene", "expect scene NAME"},
        {"expect active A yes", "expect active PATH true|false"},
        {"expect pref coin many", "expect pref KEY INT"},
        {"expect text A hello", "expect text PATH \"TEXT\""},
        {"expect text A \"unterminated", "unterminated"},
        {"expect field A value 3", "expect field PATH TYPE.FIELD VALUE"},
        {"expect field A T.f", "expect field PATH TYPE.FIELD VALUE"},
        {"expect sound music loud", "expect sound NAME playing|silent"},
        {"tap \"A\"", "quoted"},
        {"\"tap\" A", "quoted"},
        {"expect \"text\" A \"hello\"", "quoted"},
        {"\xff\xfew\x01" "ait 1", "unknown command '\\xff\\xfew\\x01ait'"}, // raw bytes are written out
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        // Two lines of comment and blank space first: the bad line is line 3.
        std::string text = "# a scenario\n\n" + std::string(c.line) + "\nwait 1\n";
        try {
            Script::parse("s.txt", text);
            ADD_FAILURE() << "parsed";
        } catch (const InputError& e) {
            std::string msg = e.what();
            EXPECT_EQ(msg.rfind("s.txt:3: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.saying), std::string::npos) << msg;
        }
    }
}

// The usage a bad line is told is the one the command listing (--help) shows for it.
// An editor's byte-order mark before the first line does not make its command unknown.
TEST(ScriptParse, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    Script s = Script::parse("s.txt", "\xEF\xBB\xBFwait 1\nwait 2\n");
    EXPECT_EQ(s.commands.size(), 2u);
}

TEST(ScriptParse, UsageErrorsAreTheListedUsages) {
    std::ostringstream listing;
    listing << "\n";
    pt::printScriptUsage(listing);
    for (const char* line : {"wait", "drag A B", "move 1 2 3", "call A", "expect", "expect text A hello",
                             "expect field A T.f", "back now"}) {
        SCOPED_TRACE(line);
        try {
            Script::parse("s.txt", line);
            ADD_FAILURE() << "parsed";
        } catch (const InputError& e) {
            std::string msg = e.what();
            ASSERT_NE(msg.find("usage: "), std::string::npos) << msg;
            std::string usage = msg.substr(msg.find("usage: ") + 7);
            if (usage.ends_with(" ...")) { // a family, "expect scene|active|... ...": each kind is listed
                std::string word = usage.substr(0, usage.find(' ')), kinds = usage.substr(word.size() + 1);
                kinds.resize(kinds.size() - 4);
                std::istringstream each(kinds);
                for (std::string kind; std::getline(each, kind, '|');)
                    EXPECT_NE(listing.str().find("\n  " + word + " " + kind + " "), std::string::npos)
                        << kind;
            } else {
                EXPECT_NE(listing.str().find("\n  " + usage + "  "), std::string::npos) << listing.str();
            }
        }
    }
}

TEST(ScriptParse, AcceptsEveryCommand) {
    const std::string text = "# every command once\r\n"
                             "wait 1.5   # trailing comment\n"
                             "\n"
                             "tap /LevelCanvas/Panel/Button1\n"
                             "press 540 960\n"
                             "press Item\n"
                             "move 10.5 20\n"
                             "release Item\n"
                             "drag /A/Item /B/Slot 0.75\r\n"
                             "call /Manager GameManager.Pause\n"
                             "call Hand ObjectSelection.Select /A/Item\n"
                             "pref coin -20\n"
                             "scene Level0\n"
                             "screenshot out.png\n"
                             "expect scene Level0\n"
                             "expect active /A/Item false\n"
                             "expect pref coin 100\n"
                             "expect text /Canvas/Title \"Say \\\"hi\\\" # not a comment\"\n"
                             "expect field /A Image.fillAmount 0.5\n"
                             "expect field /A Image.size [100,200]\n"
                             "expect sound bgmusic playing\n"
                             "\t  wait 0\n";
    Script s = Script::parse("ok.txt", text);
    ASSERT_EQ(s.commands.size(), 20u);
    EXPECT_EQ(s.file, "ok.txt");
    EXPECT_EQ(s.commands[0].op, "wait");
    EXPECT_EQ(s.commands[0].line, 2);
    EXPECT_EQ(s.commands[0].args, (std::vector<std::string>{"1.5"}));
    EXPECT_EQ(s.commands[1].line, 4);
    EXPECT_EQ(s.commands[6].args, (std::vector<std::string>{"/A/Item", "/B/Slot", "0.75"}));
    EXPECT_EQ(s.commands[8].args, (std::vector<std::string>{"Hand", "ObjectSelection.Select", "/A/Item"}));
    EXPECT_EQ(s.commands[15].args,
              (std::vector<std::string>{"text", "/Canvas/Title", "Say \"hi\" # not a comment"}));
    EXPECT_EQ(s.commands[19].op, "wait");
    EXPECT_EQ(s.commands[19].line, 22);
}

#include "engine_fixture.h"

namespace {

// Counts the frames it is shown, and notes the frame at which the "mark" preference was set.
class FrameCounter : public pt::Backend {
  public:
    int presented = 0;
    std::vector<long> prefAt; // frame number when the "mark" preference was first seen set
    void present(pt::World& w) override {
        ++presented;
        if (prefAt.empty() && w.prefs.getInt("mark") == 1) prefAt.push_back(w.frame);
    }
};

} // namespace

// A world that shows its frames to a FrameCounter, and a headless run at 10 frames a second.
class RunnerFrames : public enginetest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        world->backend = &shown;
        opt.headless = true;
        opt.fps = 10;
    }
    FrameCounter shown;
    pt::RunOptions opt;
};

// The platform calls Runner::frame once per frame: each call steps exactly one frame, a timed
// command is spread over its frames, an untimed one runs between them, and the run ends with a
// call that steps nothing.
TEST_F(RunnerFrames, RunnerStepsOneFramePerCall) {
    world->createObject("A");
    world->createObject("B");
    opt.steps = pt::scriptSteps(
        *world, Script::parse("s.txt", "wait 0.5\ntap A\npref mark 1\ndrag A B 0.3\nwait 0.2\n"), opt.fps);
    pt::Runner r(*world, opt);
    int calls = 0;
    while (r.frame()) {
        ++calls;
        EXPECT_EQ(world->frame, calls);
    }
    EXPECT_EQ(calls, 5 + 2 + (3 + 2) + 2);
    EXPECT_EQ(shown.presented, calls);
    EXPECT_TRUE(r.over());
    EXPECT_FALSE(r.frame());
    ASSERT_EQ(shown.prefAt.size(), 1u);
    EXPECT_EQ(shown.prefAt[0], 8); // set before the frame after the tap's two
}

// --seconds cuts a script off inside a command, and headless without a script steps one frame.
TEST_F(RunnerFrames, RunnerStopsAtTheTimeLimitAndStepsOnceWithoutAScript) {
    opt.seconds = 0.35;
    opt.steps = pt::scriptSteps(*world, Script::parse("s.txt", "wait 10\npref mark 1\n"), opt.fps);
    pt::Runner(*world, opt).run();
    EXPECT_EQ(shown.presented, 4);
    EXPECT_EQ(world->prefs.getInt("mark"), 0);

    pt::RunOptions bare;
    bare.headless = true;
    pt::Runner(*world, bare).run();
    EXPECT_EQ(shown.presented, 5);
}

// A drag's operands are two PATHs: numbers there name objects, and none is found.
TEST_F(RunnerFrames, DragTakesNumbersForNamesNotForAPoint) {
    opt.steps = pt::scriptSteps(*world, Script::parse("s.txt", "\ndrag 100 200 0.5\n"), opt.fps);
    try {
        pt::Runner(*world, opt).run();
        ADD_FAILURE() << "dragged";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "s.txt:2: no object named '100'");
    }
    EXPECT_EQ(shown.presented, 0);
}
