// Inputs the fuzzers found, kept so the faults stay mended.
#include "app/Scenario.h"

#include <gtest/gtest.h>

TEST(FuzzFinds, NumbersInScriptsAreWholeTokens) {
    // A NUL byte in the middle of a number once passed the number check and then threw
    // from the conversion, ending the game instead of reporting the line.
    const std::string nul("wait \0\x89"
                          "5\n",
                          9);
    for (const std::string& bad :
         {nul, std::string("press 1e300 5\nwait 1e300\n"), std::string("pref coin 99999999999\n")}) {
        try {
            auto s = pt::Script::parse("f.txt", bad);
            // press with a huge coordinate parses; the wait after it must not
            FAIL() << "accepted: " << bad;
        } catch (const pt::InputError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("f.txt:", 0), 0u) << e.what();
        }
    }
}
