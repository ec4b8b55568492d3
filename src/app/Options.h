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

} // namespace pt
