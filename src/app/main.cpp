// pairtales: the command line. Opens the window, or runs headless on a fixed clock, optionally
// driven by a scenario script, the autoplay bot or the monkey; writes the journal and the state dump.
#include "Check.h"
#include "Options.h"
#include "Startup.h"
#include "engine/Backend.h"
#include "engine/Journal.h"
#include "engine/Runner.h"
#include "engine/Strings.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

using namespace pt;

namespace {

// Says why the exception being handled ends the game; its exit status.
int fail() {
    auto failure = failureOf(std::current_exception());
    if (!failure) throw; // not the game's own: a fault, left to end the process loudly
    std::cerr << failure->line << "\n";
    return failure->status;
}

// From the start-up to the end of the run; the exit status.
int play(Options opt) {
    Startup game(std::move(opt));
    try {
        game.readScript();
        game.openJournal();
        game.findData();
        Startup::registerTypes();
        if (game.options().check) return runCheck(std::cout);
        game.openBackend();
    } catch (...) {
        return fail();
    }
    int status = 0;
    try {
        game.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        game.preferences();
        game.standIns();
        game.language(strings().fromSystem(std::getenv));
        game.buildList();
        game.firstScene();
        game.script();
        game.bot();
        // A lost X server ends the process from inside the event loop: the outputs first.
        Backend::onDisplayLost = [&game] {
            game.writeDump();
            journal().close();
        };
        Runner(game.world(), game.run()).run();
        Backend::onDisplayLost = nullptr;
        game.screenshot();
    } catch (...) {
        status = fail();
    }
    return game.finish(status, std::cout);
}

} // namespace

int main(int argc, char** argv) {
    settleProcess();
    // SIGTERM, SIGHUP, SIGQUIT and SIGINT end the run at the next frame, its outputs finished.
    stopOnSignals();
    Options opt;
    try {
        opt = parseArgs(argc, argv);
    } catch (...) {
        return fail();
    }
    if (opt.show == Options::Show::Help) {
        printUsage(std::cout);
        return 0;
    }
    if (opt.show == Options::Show::Version) {
        std::cout << "pairtales " << PT_VERSION << "\n";
        return 0;
    }
    int status = play(opt);
    // The world is gone: nothing more comes to the journal.
    if (!journal().close()) {
        std::cerr << "pairtales: cannot write the journal to " << opt.journal << ": " << journal().why()
                  << "\n";
        status = 2;
    }
    return status;
}
