// pairtales: the command line. Opens the window, or runs headless on a fixed clock, optionally
// driven by a scenario script, the autoplay bot or the monkey; writes the journal and the state dump.
#include "Autoplay.h"
#include "Check.h"
#include "Monkey.h"
#include "Options.h"
#include "Scenario.h"
#include "engine/Backend.h"
#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Runner.h"
#include "engine/Strings.h"
#include "game/GameTypes.h"
#include "game/core/KeyboardFocus.h"
#include "game/core/Language.h"
#include "platform/AdMediation.h"
#include "platform/ConsentService.h"

#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

using namespace pt;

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
    // SIGTERM, SIGHUP, SIGQUIT and SIGINT end the run at the next frame, its outputs finished.
    stopOnSignals();
    Options opt;
    std::optional<Script> script;
    try {
        opt = parseArgs(argc, argv);
        if (opt.show == Options::Show::Help) {
            printUsage(std::cout);
            return 0;
        }
        if (opt.show == Options::Show::Version) {
            std::cout << "pairtales " << PT_VERSION << "\n";
            return 0;
        }
        if (!opt.script.empty()) script = Script::load(opt.script);
    } catch (const InputError& e) {
        std::cerr << "pairtales: " << e.what() << "\n";
        return 2;
    }
    if (!opt.journal.empty() && !journal().open(opt.journal)) {
        std::cerr << "pairtales: cannot write the journal to " << opt.journal << ": " << journal().why()
                  << "\n";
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
        backend->insets = {opt.insets[0], opt.insets[1], opt.insets[2], opt.insets[3]};
        world.refreshScreen();
        KeyboardFocus focus(world);
        world.afterInput = [&focus] { focus.frame(); };
        world.seed =
            opt.seed ? *opt.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        world.rng.seed(world.seed);
        RunOptions run;
        run.headless = opt.headless;
        run.fps = opt.fps;
        run.seconds = opt.seconds;
        try {
            journal().write("run", {{"seed", world.seed}, {"fps", opt.fps}, {"headless", opt.headless}});
            std::string prefsFile = opt.prefs.empty() ? Prefs::defaultPath() : opt.prefs;
            // No user folder: said, and nothing is kept (rather than a folder of wherever the
            // game was started).
            if (prefsFile.empty()) logError(std::string(Prefs::kNoDefaultPath) + "; playing on without saving");
            world.prefs.open(prefsFile);
            // The stand-in ad network keeps its own store beside the game's preferences.
            auto dir = std::filesystem::path(prefsFile).parent_path();
            auto beside = [&](const char* name) { return prefsFile.empty() ? std::string() : (dir / name).string(); };
            try {
                AdMediation::Instance().configure(opt.adsConfig, beside("ads-sdk.json"));
                ConsentService::Instance().configure(opt.consentConfig, beside("consent-sdk.json"));
            } catch (const std::runtime_error& e) {
                throw InputError(e.what());
            }
            // Reduced motion, a setting of the player's: no shaking view.
            CameraShake::reducedMotion = world.prefs.getInt("ReducedMotion") == 1;
            if (!startLanguage(world, opt.lang, strings().fromSystem(std::getenv)))
                throw InputError("unknown language '" + opt.lang + "' (one of " + languageCodes() + ")");
            world.loadBuildList(assetPath("scenes/build.json"));
            std::string first = opt.scene.empty() ? world.buildList().at(0) : opt.scene;
            if (world.buildIndexOf(first) < 0) throw InputError("unknown scene '" + first + "'");
            world.loadNow(first);
            if (script) run.steps = scriptSteps(world, std::move(*script), opt.fps);
            if (opt.autoplay) {
                bot = std::make_unique<Autoplay>(world);
                run.driver = [&bot] { return bot->drive(); };
            } else if (opt.monkey) {
                std::cout << "monkey: seed " << world.seed << ", " << *opt.monkey << " events" << std::endl;
                monkey = std::make_unique<Monkey>(world, *opt.monkey, world.seed);
                run.driver = [&monkey] { return monkey->drive(); };
            }
            // A lost X server ends the process from inside the event loop: the outputs first.
            Backend::onDisplayLost = [&world, &opt] {
                writeDump(world, opt.dump);
                journal().close();
            };
            Runner(world, run).run();
            Backend::onDisplayLost = nullptr;
            std::string why;
            if (!opt.screenshot.empty() && !backend->screenshot(world, opt.screenshot, why))
                throw InputError(opt.screenshot + ": screenshot failed: " + why);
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
        // Stopped by a signal: a window that only played ends as when it is closed; a run that
        // had something to finish (a script, the bot, the monkey, a headless time) says so.
        if (int sig = stopSignal()) {
            logInfo("stopped by signal " + std::to_string(sig));
            if (opt.headless || !opt.script.empty() || bot || monkey) status = 128 + sig;
        }
    }
    if (!journal().close()) {
        std::cerr << "pairtales: cannot write the journal to " << opt.journal << ": " << journal().why()
                  << "\n";
        status = 2;
    }
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return status;
}
