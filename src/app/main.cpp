// pairtales: the command line. Opens the window, or runs headless on a fixed clock, optionally
// driven by a scenario script, the autoplay bot or the monkey; writes the journal and the state dump.
#include "Autoplay.h"
#include "Check.h"
#include "Monkey.h"
#include "engine/Backend.h"
#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Runner.h"
#include "game/GameTypes.h"
#include "platform/AdMediation.h"
#include "platform/ConsentService.h"

#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

using namespace pt;

static const char* kUsage = R"(usage: pairtales [options]
  --headless          no window, no audio device; a fixed-step clock that runs as fast as it can
  --scene NAME        start at that scene instead of the first one
  --script FILE       drive the game by a scenario script
  --journal FILE      write the journal as JSON lines
  --dump FILE         at exit, write the state dump
  --prefs FILE        the preference file to use
  --fps N             frames per simulated second (default 60)
  --seconds S         stop after S simulated seconds (at most 1000000)
  --seed N            seed of every random choice (default: from the clock)
  --screenshot FILE   with --headless: write a PNG of the last frame at exit
  --size WxH          with --headless: the size of screenshots in pixels (default 1080x1920)
  --ads-config FILE   how the stand-in ad network behaves (JSON; see src/platform/AdMediation.h)
  --consent-config FILE  how the stand-in consent service behaves (JSON; see src/platform/ConsentService.h)
  --autoplay          a bot plays every level from the splash on and prints a table; exit 1 if stuck
  --monkey N          N random taps, long presses and drags, checking the game's invariants every frame
  --version           the version of the game
  --check             check every scene of the build for content problems, one a line as
                      FILE: PATH: what; exit 0 clean, 1 problems, 2 a file that does not parse
  --help              this text
)";

struct Options {
    bool headless = false;
    std::string scene, script, journal, dump, prefs, screenshot, adsConfig, consentConfig;
    int fps = 60;
    int shotW = 1080, shotH = 1920;
    bool sized = false;
    std::optional<double> seconds;
    std::optional<uint64_t> seed;
    bool autoplay = false;
    bool check = false;
    std::optional<long> monkey;
};

static bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == 0 && std::isfinite(out);
}

// Throws InputError for anything it does not understand.
static Options parseArgs(int argc, char** argv) {
    Options o;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw InputError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        double n = 0;
        if (a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "--version") {
            std::cout << "pairtales " << PT_VERSION << "\n";
            std::exit(0);
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            o.scene = value(i);
        } else if (a == "--script") {
            o.script = value(i);
        } else if (a == "--journal") {
            o.journal = value(i);
        } else if (a == "--dump") {
            o.dump = value(i);
        } else if (a == "--prefs") {
            o.prefs = value(i);
        } else if (a == "--consent-config") {
            o.consentConfig = value(i);
        } else if (a == "--ads-config") {
            o.adsConfig = value(i);
        } else if (a == "--screenshot") {
            o.screenshot = value(i);
        } else if (a == "--size") {
            std::string v = value(i);
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 ||
                w > 8192 || h > 8192)
                throw InputError("--size needs WIDTHxHEIGHT in pixels, 16 to 8192 each, not '" + v + "'");
            o.shotW = w;
            o.shotH = h;
            o.sized = true;
        } else if (a == "--fps") {
            std::string v = value(i);
            if (!parseNumber(v, n) || n < 1 || n > 1000 || n != std::floor(n))
                throw InputError("--fps needs a whole number from 1 to 1000, not '" + v + "'");
            o.fps = int(n);
        } else if (a == "--seconds") {
            std::string v = value(i);
            if (!parseNumber(v, n) || n < 0 || n > kMaxSeconds)
                throw InputError("--seconds needs a number of seconds from 0 to 1000000, not '" + v + "'");
            o.seconds = n;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--monkey") {
            std::string v = value(i);
            if (!parseNumber(v, n) || n < 0 || n > 1e12 || n != std::floor(n))
                throw InputError("--monkey needs a whole number of events, not '" + v + "'");
            o.monkey = long(n);
        } else if (a == "--seed") {
            std::string v = value(i);
            char* end = nullptr;
            errno = 0;
            unsigned long long s = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end || errno || v[0] == '-')
                throw InputError("--seed needs a whole number, not '" + v + "'");
            o.seed = s;
        } else {
            throw InputError("unknown option '" + a + "' (try --help)");
        }
    }
    if (!o.screenshot.empty() && !o.headless) throw InputError("--screenshot needs --headless");
    if (o.sized && !o.headless) throw InputError("--size needs --headless (the window is resized by hand)");
    if (o.autoplay && o.monkey) throw InputError("--autoplay and --monkey do not go together");
    if ((o.autoplay || o.monkey) && !o.script.empty())
        throw InputError("--autoplay and --monkey play by themselves: leave out --script");
    return o;
}

// False, having said why, when the dump could not be written whole.
static bool writeDump(World& w, const std::string& file) {
    if (file.empty()) return true;
    std::string err;
    if (writeWholeFile(file, w.dump().dump(1) + "\n", err)) return true;
    std::cerr << "pairtales: cannot write the dump to " << file << ": " << err << "\n";
    return false;
}

int main(int argc, char** argv) {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, which every writer handles,
    // instead of the signal ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
    Options opt;
    RunOptions run;
    try {
        opt = parseArgs(argc, argv);
        if (!opt.script.empty()) run.script = Script::load(opt.script);
    } catch (const InputError& e) {
        std::cerr << "pairtales: " << e.what() << "\n";
        return 2;
    }
    if (!opt.journal.empty() && !journal().open(opt.journal)) {
        std::cerr << "pairtales: cannot write the journal to " << opt.journal << ": " << journal().why() << "\n";
        return 2;
    }
    if (DataLookup data = findDataFolder(); data.folder.empty()) {
        std::cerr << "pairtales: " << describeMissingData(data) << "\n";
        return 2;
    }
    registerEngineTypes();
    registerGameTypes();
    if (opt.check) return runCheck(std::cout);

    std::string err;
    auto backend = makeBackend(opt.headless, err, opt.shotW, opt.shotH);
    if (!backend) {
        std::cerr << "pairtales: " << err << "\n";
        return 2;
    }
    // A bot never plays on the player's own progress: without --prefs it gets a fresh folder.
    std::filesystem::path scratch;
    if ((opt.autoplay || opt.monkey) && opt.prefs.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pairtales-bot-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::cerr << "pairtales: cannot make a folder for the bot's preferences\n";
            return 2;
        }
        scratch = tmpl;
        opt.prefs = (scratch / "prefs.json").string();
    }
    int status = 0;
    {
        World world;
        std::unique_ptr<Autoplay> bot;
        std::unique_ptr<Monkey> monkey;
        auto wallStart = std::chrono::steady_clock::now();
        world.backend = backend.get();
        world.seed =
            opt.seed ? *opt.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        world.rng.seed(world.seed);
        run.headless = opt.headless;
        run.fps = opt.fps;
        run.seconds = opt.seconds;
        run.screenshotAtExit = opt.screenshot;
        try {
            journal().write("run", {{"seed", world.seed}, {"fps", opt.fps}, {"headless", opt.headless}});
            std::string prefsFile = opt.prefs.empty() ? Prefs::defaultPath() : opt.prefs;
            world.prefs.open(prefsFile);
            // The stand-in ad network keeps its own store beside the game's preferences.
            auto dir = std::filesystem::path(prefsFile).parent_path();
            try {
                AdMediation::Instance().configure(opt.adsConfig, (dir / "ads-sdk.json").string());
                ConsentService::Instance().configure(opt.consentConfig, (dir / "consent-sdk.json").string());
            } catch (const std::runtime_error& e) {
                throw InputError(e.what());
            }
            world.loadBuildList(assetPath("scenes/build.json"));
            std::string first = opt.scene.empty() ? world.buildList().at(0) : opt.scene;
            if (world.buildIndexOf(first) < 0) throw InputError("unknown scene '" + first + "'");
            world.loadNow(first);
            if (opt.autoplay) {
                bot = std::make_unique<Autoplay>(world);
                run.driver = [&bot] { return bot->drive(); };
            } else if (opt.monkey) {
                std::cout << "monkey: seed " << world.seed << ", " << *opt.monkey << " events" << std::endl;
                monkey = std::make_unique<Monkey>(world, *opt.monkey, world.seed);
                run.driver = [&monkey] { return monkey->drive(); };
            }
            Runner(world, run).run();
        } catch (const ExpectFailed& e) {
            std::cerr << e.what() << "\n";
            status = 1;
        } catch (const InputError& e) {
            std::cerr << "pairtales: " << e.what() << "\n";
            status = 2;
        } catch (const SceneError& e) {
            std::cerr << "pairtales: " << e.what() << "\n";
            status = 2;
        } catch (const FileError& e) {
            std::cerr << "pairtales: " << e.what() << "\n";
            status = 2;
        }
        if (bot) {
            bot->printTable(std::cout);
            if (status == 0 && !bot->succeeded()) status = 1;
        }
        if (monkey) {
            std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
            monkey->report(std::cout, wall.count());
            if (status == 0 && !monkey->passed()) status = 1;
        }
        if (!writeDump(world, opt.dump)) status = 2;
    }
    if (!journal().close()) {
        std::cerr << "pairtales: cannot write the journal to " << opt.journal << ": " << journal().why() << "\n";
        status = 2;
    }
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return status;
}
