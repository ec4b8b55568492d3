// The steps of a start-up; see Startup.h.
#include "Startup.h"

#include "Autoplay.h"
#include "Monkey.h"
#include "Scenario.h"
#include "engine/Backend.h"
#include "engine/Checked.h"
#include "engine/Components.h"
#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Strings.h"
#include "game/GameTypes.h"
#include "game/core/KeyboardFocus.h"
#include "game/core/Language.h"
#include "game/core/ScreenReader.h"
#include "platform/AdMediation.h"
#include "platform/ConsentService.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pt {

void settleProcess() {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG, which every writer handles,
    // instead of the signal ending the game.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
    // Pictures come and go with scenes: a fixed threshold keeps every large one in memory of its
    // own, given back when it is freed (glibc's moving threshold put them in the heap after the
    // first free, where a tour of the levels left a third more memory behind).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

std::optional<Failure> failureOf(const std::exception_ptr& e) {
    auto input = [](const std::exception& x) {
        return Failure{2, x.what(), std::string("pairtales: ") + x.what()};
    };
    try {
        std::rethrow_exception(e);
    } catch (const ExpectFailed& x) {
        return Failure{1, x.what(), x.what()};
    } catch (const InputError& x) {
        return input(x);
    } catch (const SceneError& x) {
        return input(x);
    } catch (const FileError& x) {
        return input(x);
    } catch (...) {
    }
    return std::nullopt;
}

Startup::Startup(Options opt) : opt_(std::move(opt)) {}

Startup::~Startup() {
    // The world may still write its stores while it goes: the bot's folder goes after it.
    run_ = {};
    monkey_.reset();
    bot_.reset();
    focus_.reset();
    world_.reset();
    backend_.reset();
    if (!scratch_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
    }
}

void Startup::readScript() {
    if (!opt_.script.empty()) script_ = Script::load(opt_.script);
}

void Startup::openJournal() {
    if (!opt_.journal.empty() && !journal().open(opt_.journal))
        throw InputError("cannot write the journal to " + opt_.journal + ": " + journal().why());
}

void Startup::findData() {
    if (DataLookup data = findDataFolder(); data.folder.empty()) throw InputError(describeMissingData(data));
}

void Startup::registerTypes() {
    registerEngineTypes();
    registerGameTypes();
}

void Startup::openBackend() {
    std::string err;
    backend_ = makeBackend(opt_.headless, err, opt_.shotW, opt_.shotH);
    if (!backend_) throw InputError(err);
    backend_->insets = {opt_.insets[0], opt_.insets[1], opt_.insets[2], opt_.insets[3]};
}

void Startup::seed(uint64_t clock) {
    botStart_ = std::chrono::steady_clock::now();
    world_ = std::make_unique<World>();
    world_->backend = backend_.get();
    world_->refreshScreen(); // the screen's size and safe area, from the backend
    focus_ = std::make_unique<KeyboardFocus>(*world_);
    reader_ = std::make_unique<ScreenReader>(*world_, *focus_);
    world_->afterInput = [this] { focus_->frame(); };
    world_->seed = opt_.seed ? *opt_.seed : clock;
    world_->rng.seed(world_->seed);
    run_.headless = opt_.headless;
    run_.fps = opt_.fps;
    run_.seconds = opt_.seconds;
    journal().write("run", {{"seed", world_->seed}, {"fps", opt_.fps}, {"headless", opt_.headless}});
}

void Startup::preferences(const std::function<void(const std::filesystem::path&, bool)>& beforeOpen) {
    prefsFile_ = opt_.prefs.empty() ? Prefs::defaultPath() : opt_.prefs;
    if ((opt_.autoplay || opt_.monkey) && opt_.prefs.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pairtales-bot-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw InputError("cannot make a folder for the bot's preferences");
        scratch_ = tmpl;
        prefsFile_ = (scratch_ / "prefs.json").string();
    }
    // No user folder: said, and nothing is kept (rather than a folder of wherever the game was
    // started).
    if (prefsFile_.empty()) logError(std::string(Prefs::kNoDefaultPath) + "; playing on without saving");
    if (beforeOpen && !prefsFile_.empty())
        beforeOpen(std::filesystem::path(prefsFile_).parent_path(), scratch_.empty());
    world_->prefs.open(prefsFile_);
    // Reduced motion, a setting of the player's: no shaking view.
    CameraShake::reducedMotion = world_->prefs.getInt("ReducedMotion") == 1;
}

void Startup::standIns() {
    auto dir = std::filesystem::path(prefsFile_).parent_path();
    auto beside = [&](const char* name) {
        return prefsFile_.empty() ? std::string() : (dir / name).string();
    };
    try {
        AdMediation::Instance().configure(opt_.adsConfig, beside("ads-sdk.json"));
        ConsentService::Instance().configure(opt_.consentConfig, beside("consent-sdk.json"));
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
}

void Startup::language(const std::string& systemCode) {
    if (!startLanguage(*world_, opt_.lang, systemCode))
        throw InputError("unknown language '" + opt_.lang + "' (one of " + languageCodes() + ")");
}

void Startup::buildList() {
    world_->loadBuildList(assetPath("scenes/build.json"));
}

void Startup::firstScene() {
    std::string first = opt_.scene.empty() ? world_->buildList().at(0) : opt_.scene;
    if (world_->buildIndexOf(first) < 0) throw InputError("unknown scene '" + first + "'");
    world_->loadNow(first);
}

void Startup::script() {
    if (script_) run_.steps = scriptSteps(*world_, std::move(*script_), opt_.fps);
    script_.reset();
}

void Startup::bot() {
    if (opt_.autoplay) {
        bot_ = std::make_unique<Autoplay>(*world_);
        run_.driver = [this] { return bot_->drive(); };
    } else if (opt_.monkey) {
        std::cout << "monkey: seed " << world_->seed << ", " << *opt_.monkey << " events" << std::endl;
        monkey_ = std::make_unique<Monkey>(*world_, *opt_.monkey, world_->seed);
        run_.driver = [this] { return monkey_->drive(); };
    }
}

void Startup::screenshot() {
    std::string why;
    if (!opt_.screenshot.empty() && !backend_->screenshot(*world_, opt_.screenshot, why))
        throw InputError(opt_.screenshot + ": screenshot failed: " + why);
}

int Startup::finish(int status, std::ostream& out) {
    if (bot_) {
        bot_->printTable(out);
        if (status == 0 && !bot_->succeeded()) status = 1;
    }
    if (monkey_) {
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - botStart_;
        monkey_->report(out, wall.count());
        if (status == 0 && !monkey_->passed()) status = 1;
    }
    if (!writeDump()) status = 2;
    // Stopped by a signal: a window that only played ends as when it is closed; a run that had
    // something to finish (a script, the bot, the monkey, a headless time) says so.
    if (int sig = stopSignal()) {
        logInfo("stopped by signal " + std::to_string(sig));
        if (opt_.headless || !opt_.script.empty() || bot_ || monkey_) status = 128 + sig;
    }
    return status;
}

bool Startup::writeDump() {
    if (!world_ || opt_.dump.empty()) return true;
    std::string err;
    if (writeWholeFile(opt_.dump, world_->dump().dump(1) + "\n", err)) return true;
    std::cerr << "pairtales: cannot write the dump to " << opt_.dump << ": " << err << "\n";
    return false;
}

} // namespace pt
