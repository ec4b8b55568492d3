// The command-line options, as a table.
#include "Options.h"

#include "engine/Checked.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>

namespace pt {

namespace {

// Turns the command line into an Options value, and describes the same options in the --help text
// and the manual page. All three work from one table, kOptions, whose entries pair a name and its
// help with a function that checks the value and stores it. parseArgs() finds the entry for each
// argument, runs that function and then tests which options go together; bad input leaves as an
// InputError. printUsage() lays the table out in columns, while printManual() takes it through
// optionUsage() and escapes it for roff.
struct Option {
    const char* name;
    const char* value; // the name of its value in --help; null for a flag
    const char* help;  // a "\n" continues it on a line of its own
    void (*read)(Options& o, const std::string& value);
};

double wholeNumber(const std::string& v, double lo, double hi, const std::string& saying) {
    double n = 0;
    // Comparing with floor refuses fractions, such as 60.5 against 60, and also a NaN, which would
    // slip past both range tests because it is unequal even to itself.
    if (!readNumber(v, n) || n < lo || n > hi || n != std::floor(n))
        throw InputError(saying + ", not '" + v + "'");
    return n;
}

// The order here is the order in --help and in the manual. A new option needs only an entry here
// and a field in Options, unless it conflicts with another one; those rules are at the end of
// parseArgs().
const Option kOptions[] = {
    {"--headless", nullptr, "no window, no audio device; a fixed-step clock that runs as fast as it can",
     [](Options& o, const std::string&) { o.headless = true; }},
    {"--scene", "NAME", "start at that scene instead of the first one",
     [](Options& o, const std::string& v) { o.scene = v; }},
    {"--script", "FILE", "drive the game by a scenario script",
     [](Options& o, const std::string& v) { o.script = v; }},
    {"--journal", "FILE", "write the journal as JSON lines",
     [](Options& o, const std::string& v) { o.journal = v; }},
    {"--dump", "FILE", "at exit, write the state dump", [](Options& o, const std::string& v) { o.dump = v; }},
    {"--prefs", "FILE", "the preference file to use", [](Options& o, const std::string& v) { o.prefs = v; }},
    {"--fps", "N", "frames per simulated second (default 60)",
     [](Options& o, const std::string& v) {
         // The cast loses nothing, since the number is already known to be whole and from 1 to
         // 1000.
         o.fps = int(wholeNumber(v, 1, 1000, "--fps needs a whole number from 1 to 1000"));
     }},
    {"--seconds", "S", "stop after S simulated seconds (at most 1000000)",
     [](Options& o, const std::string& v) {
         double n = 0;
         // Fractions and 0 are allowed, unlike for --fps. The message spells the limit out, so it
         // has to change along with kMaxSeconds.
         if (!readNumber(v, n) || n < 0 || n > kMaxSeconds)
             throw InputError("--seconds needs a number of seconds from 0 to 1000000, not '" + v + "'");
         o.seconds = n;
     }},
    {"--seed", "N", "seed of every random choice (default: from the clock)",
     [](Options& o, const std::string& v) { o.seed = readSeed(v, "--seed"); }},
    {"--screenshot", "FILE", "with --headless: write a PNG of the last frame at exit",
     [](Options& o, const std::string& v) { o.screenshot = v; }},
    {"--size", "WxH",
     "with --headless: the screen's size in pixels, laid out at that shape (default 1080x1920)",
     [](Options& o, const std::string& v) {
         int w = 0, h = 0;
         char x = 0, extra = 0;
         // Exactly three conversions must succeed. The fourth exists to catch a tail: 1080x1920
         // gives 3, 1080x1920px gives 4 and is refused, and 1080 alone gives 1.
         if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 ||
             w > 8192 || h > 8192)
             throw InputError("--size needs WIDTHxHEIGHT in pixels, 16 to 8192 each, not '" + v + "'");
         o.shotW = w;
         o.shotH = h;
         // Records that a size was given at all, which parseArgs() needs to know even when it
         // equals the default.
         o.sized = true;
     }},
    {"--lang", "CODE", "speak this language (en, es, pt-BR, fr, de, ru, ja, ar) whatever was chosen",
     [](Options& o, const std::string& v) { o.lang = v; }},
    {"--insets", "T,R,B,L",
     "what the device keeps at the screen's top, right, bottom and left edges (a notch, a home bar), pixels",
     [](Options& o, const std::string& v) {
         int n[4] = {0, 0, 0, 0};
         char extra = 0;
         // As with --size, the last conversion only catches a tail: 90,0,60,0 gives 4, while
         // 90,0,60 gives 3 and is refused.
         if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &n[0], &n[1], &n[2], &n[3], &extra) != 4 || n[0] < 0 ||
             n[1] < 0 || n[2] < 0 || n[3] < 0 || n[0] > 4096 || n[1] > 4096 || n[2] > 4096 || n[3] > 4096)
             throw InputError("--insets needs TOP,RIGHT,BOTTOM,LEFT in pixels, 0 to 4096 each, not '" + v +
                              "'");
         // The array keeps the order of the command line: top, right, bottom, left.
         std::copy(n, n + 4, o.insets);
     }},
    {"--ads-config", "FILE", "how the stand-in ad network behaves (JSON; see src/platform/AdMediation.h)",
     [](Options& o, const std::string& v) { o.adsConfig = v; }},
    {"--consent-config", "FILE",
     "how the stand-in consent service behaves (JSON; see src/platform/ConsentService.h)",
     [](Options& o, const std::string& v) { o.consentConfig = v; }},
    {"--autoplay", nullptr, "a bot plays every level from the splash on and prints a table; exit 1 if stuck",
     [](Options& o, const std::string&) { o.autoplay = true; }},
    {"--monkey", "N", "N random taps, long presses and drags, checking the game's invariants every frame",
     [](Options& o, const std::string& v) {
         o.monkey = long(wholeNumber(v, 0, 1e12, "--monkey needs a whole number of events"));
     }},
    {"--version", nullptr, "the version of the game",
     [](Options& o, const std::string&) { o.show = Options::Show::Version; }},
    {"--check", nullptr,
     "check every scene of the build for content problems, one a line as\n"
     "FILE: PATH: what; exit 0 clean, 1 problems, 2 a file that does not parse",
     [](Options& o, const std::string&) { o.check = true; }},
    {"--help", nullptr, "this text", [](Options& o, const std::string&) { o.show = Options::Show::Help; }},
};

} // namespace

uint64_t readSeed(const std::string& v, const std::string& name) {
    char* end = nullptr;
    // strtoull reports overflow through errno but doesn't clear it on success, so an old error
    // would otherwise be taken for one of its own.
    errno = 0;
    unsigned long long s = std::strtoull(v.c_str(), &end, 10);
    // An empty text needs its own test, because end then points at the terminator just as after a
    // full read. For 12a, end stops at the a. A leading minus is refused because strtoull would
    // wrap -1 round to the largest value.
    if (v.empty() || *end || errno || v[0] == '-')
        throw InputError(name + " needs a whole number, not '" + v + "'");
    return s;
}

Options parseArgs(int argc, const char* const* argv) {
    Options o;
    // Reading stops at --help or --version, so a mistake after one of them goes unnoticed, while
    // one before it still throws.
    for (int i = 1; i < argc && o.show == Options::Show::Nothing; ++i) {
        const std::string a = argv[i];
        const Option* opt = nullptr;
        // Names must match in full: there are no short forms, and --fps=30 is unknown.
        for (const Option& k : kOptions)
            if (a == k.name) opt = &k;
        if (!opt) throw InputError("unknown option '" + a + "' (try --help)");
        std::string value;
        if (opt->value) {
            if (i + 1 >= argc) throw InputError(a + " needs a value");
            // Steps past the value too, so the loop doesn't take it for the next option.
            value = argv[++i];
        }
        // A flag gets an empty value and ignores it. When an option is repeated, the later value
        // replaces the earlier one.
        opt->read(o, value);
    }
    if (o.show != Options::Show::Nothing) return o;
    // These tests wait until all arguments are read, so that the order doesn't matter:
    // --screenshot may come before --headless.
    if (!o.screenshot.empty() && !o.headless) throw InputError("--screenshot needs --headless");
    if (o.sized && !o.headless) throw InputError("--size needs --headless (the window is resized by hand)");
    if (o.autoplay && o.monkey) throw InputError("--autoplay and --monkey do not go together");
    if ((o.autoplay || o.monkey) && !o.script.empty())
        throw InputError("--autoplay and --monkey play by themselves: leave out --script");
    return o;
}

namespace {

constexpr const char* kScriptIntro =
    "scenario script (--script FILE): one command a line, # starts a comment. PATH is /Root/Child/...\n"
    "or a name unique among the loaded objects; X Y are reference pixels (1080x1920, y down).\n"
    "A failed expect ends the run with exit status 1.";

std::string leftOf(const Option& k) {
    // Gives "--fps N" for an option with a value and the bare name for a flag. roffEntry() relies
    // on that single space to tell the two parts apart.
    return std::string(k.name) + (k.value ? std::string(" ") + k.value : "");
}

// Text as roff reads it: a backslash and a minus sign spelled out, nothing taken for a request.
std::string roff(std::string_view text) {
    std::string out;
    // Each character is looked at once, so the backslashes added here are not escaped again: --fps
    // becomes \-\-fps.
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    // A dot or an apostrophe opens a request only at the start of a line, and with newlines turned
    // into spaces that can only be the start of the text. The \& prints nothing but takes that
    // first place.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// One entry of a list: its first word bold, the rest (the values) in italics.
void roffEntry(std::ostream& out, const UsageLine& line) {
    const size_t space = line.usage.find(' ');
    // .TP takes the next output line as the tag and what follows as its indented text, so the name
    // and its value must stay on one line. Without a space, substr takes the whole usage.
    out << ".TP\n\\fB" << roff(line.usage.substr(0, space)) << "\\fR";
    if (space != std::string::npos) out << " \\fI" << roff(line.usage.substr(space + 1)) << "\\fR";
    out << "\n" << roff(line.help) << "\n";
}

} // namespace

void printUsage(std::ostream& out) {
    constexpr size_t kColumn = 20; // where the help starts, after the two spaces of indent
    out << "usage: pairtales [options]\n";
    for (const Option& k : kOptions) {
        std::string left = leftOf(k);
        // "--fps N" has 7 characters and gets 13 spaces. "--consent-config FILE" has 21, past the
        // column, and gets 2 so that its help doesn't touch it.
        left += std::string(left.size() < kColumn ? kColumn - left.size() : 2, ' ');
        std::string_view help = k.help;
        // Prints each piece that ends in a newline and cuts it off the front; the last piece, or
        // the whole help if it has no newline, is left for the line after the loop.
        for (size_t nl; (nl = help.find('\n')) != std::string_view::npos; help.remove_prefix(nl + 1)) {
            out << "  " << left << help.substr(0, nl) << "\n";
            // Blanks in place of the name keep continuation lines under the help column.
            left = std::string(kColumn, ' ');
        }
        out << "  " << left << help << "\n";
    }
    out << "\n" << kScriptIntro << "\n";
    printScriptUsage(out);
}

std::vector<UsageLine> optionUsage() {
    std::vector<UsageLine> lines;
    for (const Option& k : kOptions) {
        std::string help = k.help;
        // The line breaks suit the columns of --help only; roff fills its lines itself.
        std::replace(help.begin(), help.end(), '\n', ' ');
        lines.push_back({leftOf(k), help});
    }
    return lines;
}

void printManual(std::ostream& out, const std::string& version, const std::string& date) {
    // The fixed text here is already roff, with its own escapes, so it must not pass through
    // roff(), which would make the requests and font changes show up as text. The version and date
    // go in as they are.
    out << ".TH PAIRTALES 6 \"" << date << "\" \"pairtales " << version << "\" \"Games\"\n"
        << ".SH NAME\npairtales \\- casual story puzzle: pick the two items that solve each scene\n"
        << ".SH SYNOPSIS\n.B pairtales\n.RI [ options ]\n"
        << ".SH DESCRIPTION\n"
           "Pair Tales is a casual story puzzle. Each level is one illustrated scene with a problem in it\n"
           "and a row of items under it; pick the two items that solve it and a short story plays out.\n"
           ".PP\n"
           "Without options the game opens its window at the first scene. With \\fB\\-\\-headless\\fR it\n"
           "runs without a window or an audio device on a simulated clock, for scripted runs,\n"
           "screenshots and checks.\n"
        << ".SH OPTIONS\n";
    for (const UsageLine& line : optionUsage())
        roffEntry(out, line);
    // The intro is plain text shared with --help, so it does need escaping; its three lines run
    // together into one paragraph.
    out << ".SH \"SCENARIO SCRIPT\"\n" << roff(kScriptIntro) << "\n";
    for (const UsageLine& line : scriptUsage())
        roffEntry(out, line);
    out << ".SH FILES\n"
           ".TP\n\\fI$XDG_DATA_HOME/pairtales/prefs.json\\fR\n"
           "the saved coins, level progress and settings\n"
           "(\\fI~/.local/share/pairtales/prefs.json\\fR when \\fBXDG_DATA_HOME\\fR is not set or not an\n"
           "absolute path); \\fB\\-\\-prefs\\fR names another file\n"
           ".TP\n\\fI../share/pairtales\\fR\n"
           "the game's data (scenes, pictures, sounds, fonts), from the folder that holds the game's\n"
           "executable: \\fI/usr/share/pairtales\\fR for \\fI/usr/games/pairtales\\fR\n"
           ".SH ENVIRONMENT\n"
           ".TP\n\\fBPAIRTALES_ASSETS\\fR\n"
           "a data folder to use in place of the installed one\n";
}

} // namespace pt
