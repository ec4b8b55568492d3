// The game in a browser page. The page (web/page.js) reads its query string, restores the
// stores from the browser's storage into the virtual file system, and calls pt_web_start; from
// then on the browser's animation frames drive the runner, one fixed step for each step of real
// time that is due. While the tab is hidden no step runs, so time, stories and sounds stand
// still. The test interface of the page (window.pairtales) reads the journal, the dump, the
// preferences, screen points and rectangles through the pt_web_* functions here; the page
// hands in the device's safe area.
// Depends on the app's start-up (the same steps as the desktop's main), emscripten and
// web/src/pairtales.js.
#include "WebStorage.h"
#include "app/Options.h"
#include "app/Scenario.h"
#include "app/Startup.h"
#include "engine/Components.h"
#include "engine/DataFolder.h"
#include "engine/DrawList.h"
#include "engine/Journal.h"
#include "engine/Strings.h"
#include "engine/backend/WindowBackend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace pt;

extern "C" {
// Provided by web/src/pairtales.js.
void pt_js_first_frame();
void pt_js_fatal(const char* message);
void pt_js_finished(int status, const char* report);
}

namespace {

constexpr int kMaxStepsPerFrame = 4; // a slow frame catches up this far, then time slips

struct WebGame {
    std::unique_ptr<Startup> start;
    std::unique_ptr<Runner> runner;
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

// A fault of the game itself (no input of the page's makes it): the page says it and stops.
void fatal(const std::string& message) {
    game->over = true;
    std::cerr << "pairtales: " << message << "\n";
    pt_js_fatal(message.c_str());
}

// The exception being handled ends the run as on the desktop: the same line on the console,
// the same status; a start-up that fails says why on the page too. Returns the status.
int fail(bool starting) {
    auto failure = failureOf(std::current_exception());
    if (!failure) {
        try {
            throw;
        } catch (const std::exception& e) {
            fatal(e.what());
        } catch (...) {
            fatal("the game stopped");
        }
        return 2;
    }
    std::cerr << failure->line << "\n";
    finish(failure->status, failure->message);
    if (starting) pt_js_fatal(failure->message.c_str());
    return failure->status;
}

// The device's safe area as the page last said it, in CSS pixels: top, right, bottom, left.
float cssInsets[4] = {0, 0, 0, 0};

// The safe area into the screen model, as --insets puts it there on the desktop: in pixels of
// the canvas, which has devicePixelRatio of them to a CSS pixel (or what the page chose).
void applyInsets() {
    if (!game || !game->start || !game->start->backend()) return;
    int w = 0, h = 0;
    double cssW = 0, cssH = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    double scale = cssW > 0 ? double(w) / cssW : 1;
    auto px = [&](float v) { return int(std::lround(double(v) * scale)); };
    game->start->backend()->insets = {px(cssInsets[0]), px(cssInsets[1]), px(cssInsets[2]), px(cssInsets[3])};
}

World* liveWorld() {
    return game && game->start && game->start->hasWorld() ? &game->start->world() : nullptr;
}

// Runs the steps that are due, then tells the page once that the first frame is drawn.
EM_BOOL onAnimationFrame(double nowMs, void*) {
    if (!game || game->over) return EM_FALSE;
    double now = nowMs / 1000, dt = 1.0 / game->start->options().fps;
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
    applyInsets();
    try {
        // The browser shows one picture an animation frame: the steps before the last draw none.
        auto* window = dynamic_cast<WindowBackend*>(game->start->backend());
        int due = 0;
        for (double o = game->owed; due < kMaxStepsPerFrame && o >= dt * 0.999; o -= dt)
            ++due;
        for (int i = 0; i < kMaxStepsPerFrame && game->owed >= dt * 0.999; ++i) {
            game->owed -= dt;
            if (window) window->holdPictures(i + 1 < due);
            if (!game->runner->frame()) {
                std::ostringstream report;
                int status = game->start->finish(0, report);
                std::cout << report.str() << std::flush;
                finish(status, report.str());
                return EM_FALSE;
            }
        }
    } catch (...) {
        fail(false);
        return EM_FALSE;
    }
    if (!game->shown) {
        game->shown = true;
        pt_js_first_frame();
    }
    return EM_TRUE;
}

Object* findObject(World& w, const std::string& path) {
    if (!path.empty() && path[0] == '/') return w.findPath(path);
    auto found = w.findByName(path);
    return found.size() == 1 ? found[0] : nullptr;
}

} // namespace

extern "C" {

// Starts the game. args: the command line after the program's name as a JSON array of strings
// (the page makes it from its query: --scene, --seed, --lang, --script and the stand-ins'
// configurations as files in the virtual file system, --autoplay); browserLanguages:
// navigator.languages, comma-separated (the system's language, as LANG is on the desktop);
// reducedMotion: the browser's prefers-reduced-motion. Returns 0, or the exit status the
// desktop gives the same command line, with the reason shown on the page.
EMSCRIPTEN_KEEPALIVE int pt_web_start(const char* args, const char* browserLanguages, int reducedMotion) {
    settleProcess();
    game = new WebGame();
    // Emscripten starts with a umask of 0777, which would make every file the stores write
    // unreadable to the page itself; a desktop's usual one instead.
    ::umask(022);
    setDataFolder("/assets"); // where the page mounts the data package
    journal().observer = [](const nlohmann::json& j) {
        game->journal += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        game->journal += '\n';
    };
    try {
        std::vector<std::string> words{"pairtales"};
        nlohmann::json list = nlohmann::json::parse(args, nullptr, false);
        if (!list.is_array()) throw InputError("the page's command line is not a list");
        for (const auto& w : list) {
            if (!w.is_string()) throw InputError("the page's command line is not a list of words");
            words.push_back(w.get<std::string>());
        }
        std::vector<const char*> argv;
        for (const auto& w : words)
            argv.push_back(w.c_str());
        game->start = std::make_unique<Startup>(parseArgs(int(argv.size()), argv.data()));
        Startup& start = *game->start;
        start.readScript();
        start.findData();
        Startup::registerTypes();
        start.openBackend();
        applyInsets();
        start.seed(uint64_t(emscripten_get_now() * 1000));
        // The stored files come back before anything opens them; a bot's are not kept.
        start.preferences(
            [](const std::filesystem::path& dir, bool kept) { webStorageRestore(dir.string(), kept); });
        start.standIns();
        CameraShake::reducedMotion = CameraShake::reducedMotion || reducedMotion != 0;
        // The system's language is the browser's first that we have.
        std::string fromBrowser;
        for (std::string list = browserLanguages; fromBrowser.empty() && !list.empty();) {
            size_t comma = list.find(',');
            fromBrowser = strings().match(list.substr(0, comma));
            list = comma == std::string::npos ? "" : list.substr(comma + 1);
        }
        start.language(fromBrowser.empty() ? "en" : fromBrowser);
        start.buildList();
        start.firstScene();
        start.script();
        start.bot();
        game->runner = std::make_unique<Runner>(start.world(), start.run());
    } catch (...) {
        return fail(true);
    }
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}

// The scenes whose data the page is still fetching, a JSON list of names ("[]" once all is in):
// a load of one waits behind the loading bar until the list no longer holds it.
EMSCRIPTEN_KEEPALIVE void pt_web_scenes_waiting(const char* scenes) {
    World* w = liveWorld();
    nlohmann::json list = nlohmann::json::parse(scenes, nullptr, false);
    if (!w || !list.is_array()) return;
    std::set<std::string> names;
    for (const auto& n : list)
        if (n.is_string()) names.insert(n.get<std::string>());
    w->setWaitingScenes(std::move(names));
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
    reply = liveWorld() ? liveWorld()->dump().dump() : "null";
    return reply.c_str();
}

// The game's preferences, a JSON object.
EMSCRIPTEN_KEEPALIVE const char* pt_web_prefs() {
    reply = liveWorld() ? nlohmann::json(liveWorld()->prefs.all()).dump() : "{}";
    return reply.c_str();
}

// The safe area of the page in CSS pixels (its CSS env() insets, or the query's insets=); the
// screen is laid out with it from the next frame on.
EMSCRIPTEN_KEEPALIVE void pt_web_set_insets(float top, float right, float bottom, float left) {
    float in[4] = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i)
        cssInsets[i] = std::isfinite(in[i]) ? std::clamp(in[i], 0.f, 4096.f) : 0;
    applyInsets();
}

// Where an object is on the screen the game is laid out on ("[x,y,W,H]": its press point, then
// the screen's size in pixels), or "null" when there is no such object; the page turns them
// into CSS pixels.
EMSCRIPTEN_KEEPALIVE const char* pt_web_screen_point(const char* path) {
    Object* o = liveWorld() ? findObject(*liveWorld(), path) : nullptr;
    if (!o) return "null";
    const Viewport& vp = liveWorld()->screen;
    Vec2 p = vp.toTarget(screenPointOf(*o));
    reply = nlohmann::json::array({p.x, p.y, vp.targetW, vp.targetH}).dump();
    return reply.c_str();
}

// The rectangle an object covers on that screen, as the dump's screenRect has it
// ("[x,y,w,h,W,H]", pixels, y down, then the screen's size); "null" when there is no such
// object or it draws nothing and takes no presses.
EMSCRIPTEN_KEEPALIVE const char* pt_web_screen_rect(const char* path) {
    Object* o = liveWorld() ? findObject(*liveWorld(), path) : nullptr;
    ScreenRect r;
    if (!o || !screenRectOf(*o, r)) return "null";
    const Viewport& vp = liveWorld()->screen;
    reply = nlohmann::json::array({r.x0, r.y0, r.w(), r.h(), vp.targetW, vp.targetH}).dump();
    return reply.c_str();
}

} // extern "C"
