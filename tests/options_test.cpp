// The command line: every option read from its table, and every mistake refused with one line.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the list by value, so putting the program name in front, where argv[0] belongs, leaves the
// caller's list alone. An InputError from parseArgs passes through to the test.
pt::Options read(std::vector<const char*> args) {
    args.insert(args.begin(), "pairtales");
    return pt::parseArgs(int(args.size()), args.data());
}

TEST(Options, EveryOptionReadsItsValue) {
    auto o = read({"--headless",
                   "--scene",
                   "Level3",
                   "--script",
                   "s.txt",
                   "--journal",
                   "j",
                   "--dump",
                   "d",
                   "--prefs",
                   "p",
                   "--fps",
                   "30",
                   "--seconds",
                   "2.5",
                   "--seed",
                   "18446744073709551615",
                   "--screenshot",
                   "x.png",
                   "--size",
                   "540x960",
                   "--ads-config",
                   "a",
                   "--consent-config",
                   "c",
                   "--check"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Level3");
    EXPECT_EQ(o.script, "s.txt");
    // Five one-letter values joined in a fixed order: a value stored in the wrong field changes
    // "jdpac", so one check covers them all.
    EXPECT_EQ(o.journal + o.dump + o.prefs + o.adsConfig + o.consentConfig, "jdpac");
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.seconds, 2.5);
    // The largest unsigned 64-bit value, 2^64 - 1: reading it as a signed number or through a
    // double would not give it back exactly.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.screenshot, "x.png");
    EXPECT_EQ(o.shotW, 540);
    EXPECT_EQ(o.shotH, 960);
    EXPECT_TRUE(o.sized);
    EXPECT_TRUE(o.check);
    EXPECT_EQ(o.show, pt::Options::Show::Nothing);
    // Read on its own, because --monkey is refused together with --autoplay or --script.
    EXPECT_EQ(read({"--monkey", "40"}).monkey, 40);
    EXPECT_TRUE(read({"--autoplay"}).autoplay);
    EXPECT_EQ(read({"--scene", "--fps"}).scene, "--fps") << "a value is the next word, whatever it says";
}

TEST(Options, RefuseWhatTheyDoNotUnderstand) {
    struct Case {
        std::vector<const char*> args;
        // The start of the expected message; a case may leave out the tail.
        const char* saying;
    };
    // Most cases sit just past a limit: 0 is below the least fps, 1e999 overflows a double, the
    // twenty nines exceed 2^64 - 1, and 100x100x has a character left over after a good size.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (try --help)"},
        {{"--headless", "--scene"}, "--scene needs a value"},
        {{"--fps", "0"}, "--fps needs a whole number from 1 to 1000, not '0'"},
        {{"--fps", "2.5"}, "--fps needs a whole number from 1 to 1000, not '2.5'"},
        {{"--seconds", "-1"}, "--seconds needs a number of seconds from 0 to 1000000, not '-1'"},
        {{"--seconds", "1e999"}, "--seconds needs a number of seconds from 0 to 1000000, not '1e999'"},
        {{"--seed", "-1"}, "--seed needs a whole number, not '-1'"},
        {{"--seed", "99999999999999999999"}, "--seed needs a whole number"},
        {{"--monkey", "1.5"}, "--monkey needs a whole number of events, not '1.5'"},
        {{"--headless", "--size", "10x10"},
         "--size needs WIDTHxHEIGHT in pixels, 16 to 8192 each, not '10x10'"},
        {{"--headless", "--size", "100x100x"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "a.png"}, "--screenshot needs --headless"},
        {{"--size", "100x100"}, "--size needs --headless (the window is resized by hand)"},
        {{"--autoplay", "--monkey", "3"}, "--autoplay and --monkey do not go together"},
        {{"--monkey", "3", "--script", "s.txt"},
         "--autoplay and --monkey play by themselves: leave out --script"},
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        try {
            read(c.args);
            // Reached when read() did not throw, which means a bad command line was taken.
            ADD_FAILURE() << "accepted";
        } catch (const pt::InputError& e) {
            // rfind from position 0 can match at the very start alone, so this is a prefix test.
            // "--seed needs a whole number" thus also fits a message that goes on to quote the
            // value.
            EXPECT_EQ(std::string(e.what()).rfind(c.saying, 0), 0u) << e.what();
        }
    }
}

// --help and --version answer at once: what follows them is not read, nor checked.
TEST(Options, HelpAndVersionEndTheReading) {
    // The unknown option comes after --help and is never reached; in the other order, as in the
    // cases above, it is refused.
    EXPECT_EQ(read({"--help", "--bogus"}).show, pt::Options::Show::Help);
    // --screenshot without --headless is an error by itself, so --version must answer before that
    // check on the whole command line.
    EXPECT_EQ(read({"--screenshot", "a.png", "--version"}).show, pt::Options::Show::Version);
    std::ostringstream help;
    pt::printUsage(help);
    EXPECT_EQ(help.str().rfind("usage: pairtales [options]\n  --headless          no window", 0), 0u)
        << help.str();
    // Help text starts at column 22, but this name with its indent takes 23 characters, so two
    // spaces part them instead of padding.
    EXPECT_NE(help.str().find("\n  --consent-config FILE  how"), std::string::npos)
        << "a long name: two spaces";
    EXPECT_NE(help.str().find("one a line as\n                      FILE: PATH: what;"), std::string::npos)
        << "a help of two lines";
    EXPECT_NE(help.str().find("\n  expect sound NAME playing|silent "), std::string::npos)
        << "the script's commands";
}

// The README's table of options and --help name the same options with the same values, in the
// same order: an option added to the table and not to the README (or the other way) fails here.
TEST(Options, TheReadmeListsEveryOptionAsHelpDoes) {
    std::ostringstream out;
    pt::printUsage(out);
    std::istringstream help(out.str());
    std::vector<std::string> helped, listed;
    // Cuts from column 2 to the first double space, which keeps the value's name: "  --headless
    // no window" has it at 12, so 10 characters, "--headless", are taken.
    for (std::string line; std::getline(help, line);)
        if (line.rfind("  --", 0) == 0) helped.push_back(line.substr(2, line.find("  ", 2) - 2));

    const std::string file = std::string(PT_SOURCE_DIR) + "/../README.md";
    std::ifstream readme(file);
    ASSERT_TRUE(readme) << file;
    // The option starts at index 3, after the bar, space and backtick, and ends before the next
    // backtick: in "| `--check`" that one is at 10, giving 7 characters.
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| `--", 0) == 0) listed.push_back(line.substr(3, line.find('`', 3) - 3));
    // Guards the comparison below: if the help's layout changed and neither loop found a line, two
    // empty lists would be equal.
    EXPECT_GE(helped.size(), 20u) << out.str();
    EXPECT_EQ(listed, helped) << file << "'s table of options";
}

// The manual page is written from the same table: every option and every script command, in
// roff, with minus signs spelled out and no line that roff would take for a request.
TEST(Options, TheManualPageHoldsEveryOptionAndCommand) {
    std::ostringstream out;
    // Version and date are passed in, so the heading can be compared word for word.
    pt::printManual(out, "1.2.3", "2026-12-24");
    const std::string page = out.str();
    EXPECT_EQ(page.rfind(".TH PAIRTALES 6 \"2026-12-24\" \"pairtales 1.2.3\" \"Games\"\n", 0), 0u) << page;
    EXPECT_NE(page.find("\n.SH NAME\npairtales \\- "), std::string::npos) << page;
    EXPECT_NE(page.find(".TP\n\\fB\\-\\-scene\\fR \\fINAME\\fR\nstart at that scene"), std::string::npos)
        << page;
    EXPECT_NE(page.find("one a line as FILE: PATH: what;"), std::string::npos)
        << "a help of two lines, joined";
    EXPECT_NE(page.find(".TP\n\\fBexpect\\fR \\fIsound NAME playing|silent\\fR\n"), std::string::npos)
        << page;
    for (const pt::UsageLine& l : pt::optionUsage()) {
        std::string name;
        // Takes the usage up to its first space and escapes its hyphens as the page does: "--scene
        // NAME" becomes "\-\-scene".
        for (char c : l.usage.substr(0, l.usage.find(' ')))
            name += c == '-' ? std::string("\\-") : std::string(1, c);
        // The closing \fR is part of the search, so a longer option that begins with the same name
        // does not count.
        EXPECT_NE(page.find(".TP\n\\fB" + name + "\\fR"), std::string::npos) << l.usage;
    }
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        // Request lines are passed over, as the .TH heading holds a date with bare hyphens.
        if (line.empty() || line[0] == '.') continue;
        // An apostrophe at the start of a line also marks a request in roff, so text must not
        // begin with one.
        EXPECT_NE(line[0], '\'') << line;
        // Visits each hyphen in turn; i > 0 is tested first so that a hyphen at the line's start
        // fails without reading line[-1].
        for (size_t i = line.find('-'); i != std::string::npos; i = line.find('-', i + 1))
            EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << "a bare hyphen in: " << line;
    }
}

} // namespace
