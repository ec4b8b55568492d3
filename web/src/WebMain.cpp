// The game in a browser page. The page (web/page.js) reads its query string, restores the
// stores from the browser's storage into the virtual file system, and calls pt_web_start; from
// then on the browser's animation frames drive the runner, one fixed step for each step of real
// time that is due. While the tab is hidden no step runs, so time, stories and sounds stand
// still. The test interface of the page (window.pairtales) reads the journal, the dump, the
// preferences and screen points through the pt_web_* functions here.
// Depends on the engine, the game, the autoplay bot, the scenario scripts, emscripten and
// web/src/pairtales.js.
#include "WebStorage.h"
#include "app/Autoplay.h"
#include "app/Options.h"
#include "app/Scenario.h"
#include "engine/Backend.h"
#include "engine/Components.h"
#include "engine/DrawList.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/Strings.h"
#include "engine/backend/WindowBackend.h"
#include "game/GameTypes.h"
#include "game/core/KeyboardFocus.h"
#include "game/core/Language.h"
#include "platform/AdMediation.h"
#include "platform/ConsentService.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace pt;

extern "C" {
// Provided by web/src/pairtales.js.
void pt_js_first_frame();
void pt_js_fatal(const char* message);
void pt_js_finished(int status, const char* report);
}

namespace {

constexpr int kFps = 60;
constexpr int kMaxStepsPerFrame = 4; // a slow frame catches up this far, then time slips

struct WebGame {
    World world;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<Autoplay> bot;
    std::unique_ptr<Runner> runner;
    std::unique_ptr<KeyboardFocus> focus;
    std::string journal; // JSON lines, as --journal writes them
    double last = -1;    // time of the previous animation frame, seconds
    double owed = 0;     // real time not yet stepped
    bool hidden = false;
    bool shown = false; // the first frame is on the canvas
    bool over = false;
};

WebGame* game = nullptr;
std::string reply; // the text handed back by the last pt_web_* query

void finish(int status, const std::string& report) {
    game->over = true;
    pt_js_finished(status, report.c_str());
}

void fatal(const std::string& message) {
    game->over = true;
    std::cerr << "pairtales: " << message << "\n";
    pt_js_fatal(message.c_str());
}

// Runs the steps that are due, then tells the page once that the first frame is drawn.
EM_BOOL onAnimationFrame(double nowMs, void*) {
    if (!game || game->over) return EM_FALSE;
    double now = nowMs / 1000, dt = 1.0 / kFps;
    if (game->hidden) {
        game->last = -1;
        return EM_TRUE;
    }
    if (game->last < 0)
        game->owed = dt; // the first frame, or the first after the tab came back
    else
        game->owed += now - game->last;
    game->last = now;
    if (game->owed > kMaxStepsPerFrame * dt) game->owed = kMaxStepsPerFrame * dt;
    try {
        // The browser shows one picture an animation frame: the steps before the last draw none.
        auto* window = dynamic_cast<WindowBackend*>(game->backend.get());
        int due = 0;
        for (double o = game->owed; due < kMaxStepsPerFrame && o >= dt * 0.999; o -= dt)
            ++due;
        for (int i = 0; i < kMaxStepsPerFrame && game->owed >= dt * 0.999; ++i) {
            game->owed -= dt;
            if (window) window->holdPictures(i + 1 < due);
            if (!game->runner->frame()) {
                std::ostringstream table;
                int status = 0;
                if (game->bot) {
                    game->bot->printTable(table);
                    status = game->bot->succeeded() ? 0 : 1;
                }
                std::cout << table.str() << std::flush;
                finish(status, table.str());
                return EM_FALSE;
            }
        }
    } catch (const ExpectFailed& e) {
        std::cerr << e.what() << "\n";
        finish(1, e.what());
        return EM_FALSE;
    } catch (const InputError& e) {
        std::cerr << "pairtales: " << e.what() << "\n";
        finish(2, e.what());
        return EM_FALSE;
    } catch (const std::exception& e) {
        fatal(e.what());
        return EM_FALSE;
    }
    if (!game->shown) {
        game->shown = true;
        pt_js_first_frame();
    }
    return EM_TRUE;
}

Object* findObject(const std::string& path) {
    if (!path.empty() && path[0] == '/') return game->world.findPath(path);
    auto found = game->world.findByName(path);
    return found.size() == 1 ? found[0] : nullptr;
}

} // namespace

extern "C" {

// Starts the game. scene: empty for the first of the build list; seed: empty for the clock;
// script: a file in the virtual file system or empty; autoplay: the bot plays every level;
// lang: a language forced (?lang=) or empty; browserLanguages: navigator.languages, comma-separated;
// reducedMotion: the browser's prefers-reduced-motion.
// Returns 0, or 2 with the reason shown on the page.
EMSCRIPTEN_KEEPALIVE int pt_web_start(const char* scene, const char* seed, const char* script, int autoplay,
                                      const char* lang, const char* browserLanguages, int reducedMotion) {
    game = new WebGame();
    // Emscripten starts with a umask of 0777, which would make every file the stores write
    // unreadable to the page itself; a desktop's usual one instead.
    ::umask(022);
    setDataFolder("/assets"); // where the page mounts the data package
    RunOptions run;
    run.fps = kFps;
    try {
        std::optional<Script> scenario;
        if (*script) scenario = Script::load(script);
        journal().observer = [](const nlohmann::json& j) {
            game->journal += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            game->journal += '\n';
        };
        registerEngineTypes();
        registerGameTypes();
        std::string err;
        game->backend = makeBackend(false, err);
        if (!game->backend) throw InputError(err);
        World& world = game->world;
        world.backend = game->backend.get();
        world.seed = *seed ? readSeed(seed, "seed") : uint64_t(emscripten_get_now() * 1000);
        world.rng.seed(world.seed);
        journal().write("run", {{"seed", world.seed}, {"fps", kFps}, {"headless", false}});
        // A bot never plays on the player's own progress: it gets a folder that is not stored.
        std::string prefsFile = autoplay ? "/tmp/bot/prefs.json" : Prefs::defaultPath();
        auto dir = std::filesystem::path(prefsFile).parent_path();
        webStorageRestore(dir.string(), !autoplay);
        world.prefs.open(prefsFile);
        AdMediation::Instance().configure("", (dir / "ads-sdk.json").string());
        ConsentService::Instance().configure("", (dir / "consent-sdk.json").string());
        CameraShake::reducedMotion = reducedMotion != 0 || world.prefs.getInt("ReducedMotion") == 1;
        std::string fromBrowser;
        for (std::string list = browserLanguages; fromBrowser.empty() && !list.empty();) {
            size_t comma = list.find(',');
            fromBrowser = strings().match(list.substr(0, comma));
            list = comma == std::string::npos ? "" : list.substr(comma + 1);
        }
        if (!startLanguage(world, lang, fromBrowser.empty() ? "en" : fromBrowser))
            throw InputError(std::string("unknown language '") + lang + "' (one of " + languageCodes() + ")");
        game->focus = std::make_unique<KeyboardFocus>(world);
        world.afterInput = [] { game->focus->frame(); };
        world.loadBuildList(assetPath("scenes/build.json"));
        std::string first = *scene ? scene : world.buildList().at(0);
        if (world.buildIndexOf(first) < 0) throw InputError("unknown scene '" + first + "'");
        world.loadNow(first);
        if (scenario) run.steps = scriptSteps(world, std::move(*scenario), kFps);
        if (autoplay) {
            game->bot = std::make_unique<Autoplay>(world);
            run.driver = [] { return game->bot->drive(); };
        }
        game->runner = std::make_unique<Runner>(world, std::move(run));
    } catch (const std::exception& e) {
        fatal(e.what());
        return 2;
    }
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}

// The page's visibility: hidden stops the clock until it is shown again.
EMSCRIPTEN_KEEPALIVE void pt_web_set_hidden(int hidden) {
    if (game) game->hidden = hidden != 0;
}

// The journal so far, JSON lines.
EMSCRIPTEN_KEEPALIVE const char* pt_web_journal() {
    return game ? game->journal.c_str() : "";
}

// The state dump, JSON.
EMSCRIPTEN_KEEPALIVE const char* pt_web_dump() {
    reply = game ? game->world.dump().dump() : "null";
    return reply.c_str();
}

// The game's preferences, a JSON object.
EMSCRIPTEN_KEEPALIVE const char* pt_web_prefs() {
    reply = game ? nlohmann::json(game->world.prefs.all()).dump() : "{}";
    return reply.c_str();
}

// The centre of an object in pixels of the canvas ("[x,y]"), or "null" when there is no such
// object; the page turns them into CSS pixels.
EMSCRIPTEN_KEEPALIVE const char* pt_web_screen_point(const char* path) {
    Object* o = game ? findObject(path) : nullptr;
    if (!o) return "null";
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    Viewport vp = Viewport::fit(std::max(1, w), std::max(1, h));
    Vec2 p = screenPointOf(*o);
    reply = nlohmann::json::array({vp.x + p.x * vp.scale, vp.y + p.y * vp.scale}).dump();
    return reply.c_str();
}

} // extern "C"
