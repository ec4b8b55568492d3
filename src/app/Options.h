// Options: the command line of pairtales. One table holds every option: its name, the name of
// its value, its line in --help, and how its value is read. See DESIGN.md, "Command line and
// headless runner".
// Depends on Scenario.h (InputError).
#pragma once

#include "Scenario.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pt {

struct Options {
    enum class Show { Nothing, Help, Version };
    Show show = Show::Nothing; // --help, --version: print that, exit 0, read no further
    bool headless = false;
    std::string scene, script, journal, dump, prefs, screenshot, adsConfig, consentConfig, lang;
    int fps = 60;
    int shotW = 1080, shotH = 1920;
    bool sized = false;
    int insets[4] = {0, 0, 0, 0}; // top, right, bottom, left, pixels
    std::optional<double> seconds;
    std::optional<uint64_t> seed;
    bool autoplay = false;
    bool check = false;
    std::optional<long> monkey;
};

// A seed, all of v a whole number that fits 64 bits; throws InputError "NAME needs ...".
uint64_t readSeed(const std::string& v, const std::string& name);

// Reads the command line; throws InputError for anything it does not understand.
Options parseArgs(int argc, const char* const* argv);

// The --help text: every option, then the scenario-script language.
void printUsage(std::ostream& out);

// Every option as --help lists it ("--scene NAME", what it does), in its order.
std::vector<UsageLine> optionUsage();

// The manual page (roff, section 6) of that version, dated DATE (YYYY-MM-DD): the same options
// and script language as --help, with what the game is, where it keeps its files, and its
// environment.
void printManual(std::ostream& out, const std::string& version, const std::string& date);

} // namespace pt
