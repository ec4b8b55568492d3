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
#include "game/core/ScreenReader.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace pt;

extern "C" {
// Provided by web/src/pairtales.js.
void pt_js_first_frame();
void pt_js_fatal(const char* message);
void pt_js_finished(int status, const char* report);
void pt_js_pixel_scale(double share);
double pt_js_device_pixel_ratio();
void pt_js_audio_output();
}

namespace {

constexpr int kMaxStepsPerFrame = 4; // a slow frame catches up this far, then time slips

// The drawing resolution, as a share of the device's pixels along each side. When frames take
// longer than the budget the canvas is drawn with fewer pixels, a step at a time, and more again
// when there is room, so the game clock keeps real time where drawing is slow (a phone's, a
// software WebGL, or our own software frames where the browser has no WebGL). A frame's cost is
// measured from its own work: from the start of a frame that drew a picture to the start of the
// next frame, asked for at once (the browser gives it when the picture is done, in whichever
// process draws it). Gaps in which the page sleeps are no frame's cost. A step that was too slow
// is tried again only after a while, longer each time.
class DrawScale {
  public:
    static constexpr double kSteps[] = {1, 0.8, 0.64, 0.5, 0.4, 0.32, 0.25, 0.2};
    static constexpr int kCount = int(sizeof kSteps / sizeof kSteps[0]);
    static constexpr int kSamples = 8;       // the median of this many frames decides,
    static constexpr int kQuick = 3;         // or this many, all far over the budget
    static constexpr int kSettle = 1;        // frames after a change that are not counted
    static constexpr double kLowest = 0.5;   // canvas pixels per CSS pixel, at the least
    static constexpr double kFirstRetry = 5; // seconds before a slow step is tried again
    static constexpr double kLastRetry = 80;

    // budget: seconds a frame may take; the lowest step is the last above kLowest pixels per
    // CSS pixel on a device of ratio dpr.
    void setUp(double budget, double dpr) {
        budget_ = budget;
        last_ = 0;
        while (last_ + 1 < kCount && dpr * kSteps[last_ + 1] >= kLowest - 1e-9)
            ++last_;
    }
    double scale() const { return kSteps[step_]; }
    // Pins a share of the device's pixels (1: full resolution); 0 lets the cost decide.
    void pin(double share) {
        pinned_ = share > 0;
        if (pinned_) want(share);
    }
    // A frame that drew took `cost` seconds; `now` is the wall clock. True when the scale changed.
    bool measured(double cost, double now) {
        if (pinned_) return false;
        if (settle_ > 0) {
            --settle_;
            return false;
        }
        costs_[count_++] = cost;
        // Far over the budget, a few frames are enough: each of them costs the clock.
        bool farOver = count_ >= kQuick && std::all_of(costs_ + count_ - kQuick, costs_ + count_,
                                                       [&](double c) { return c > 1.5 * budget_; });
        if (count_ < kSamples && !farOver) return false;
        int n = std::exchange(count_, 0);
        double sorted[kSamples];
        std::copy(costs_, costs_ + n, sorted);
        std::nth_element(sorted, sorted + n / 2, sorted + n);
        double median = sorted[n / 2];
        if (median > budget_ && step_ < last_) {
            retry_[step_] = std::min(kLastRetry, retry_[step_] > 0 ? retry_[step_] * 2 : kFirstRetry);
            slowUntil_[step_] = now + retry_[step_];
            return go(step_ + 1);
        }
        // Room: the step above, its cost guessed from the pixels it has, stays well in budget.
        double area = kSteps[step_ - (step_ > 0)] / kSteps[step_];
        if (step_ > 0 && median * area * area < budget_ * 0.8 && now >= slowUntil_[step_ - 1])
            return go(step_ - 1);
        return false;
    }

  private:
    void want(double share) {
        int s = 0;
        while (s + 1 < kCount && kSteps[s + 1] >= share - 1e-9)
            ++s;
        go(s);
    }
    bool go(int s) {
        if (s == step_) return false;
        step_ = s;
        count_ = 0;
        settle_ = kSettle;
        return true;
    }
    double budget_ = 0.04;
    int step_ = 0, last_ = kCount - 1;
    bool pinned_ = false;
    double costs_[kSamples] = {};
    int count_ = 0, settle_ = 0;
    double slowUntil_[kCount] = {}, retry_[kCount] = {};
};

struct WebGame {
    std::unique_ptr<Startup> start;
    std::unique_ptr<Runner> runner;
    std::string journal; // JSON lines, as --journal writes them
    double last = -1;    // time of the previous animation frame, seconds
    double owed = 0;     // real time not yet stepped
    long allowed = 1;    // frames' time that may pass before the next step (Runner::framesUntilDue)
    bool woken = false;  // input arrived: step at the next frame, due or not
    long frameAsked = 0; // the animation frame asked for, or 0
    long timer = 0;      // the timeout that asks for one, or 0
    bool hidden = false;
    bool shown = false; // the first frame is on the canvas
    bool over = false;
    DrawScale scale;
    double drewAt = -1;   // start of the last frame, when it drew and asked for the next at once
    double testCost = -1; // a frame cost the tests pretend, seconds (below 0: measured)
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

EM_BOOL onAnimationFrame(double nowMs, void*);

// The run ended by itself (a script, the bot): its report, as the desktop prints it.
EM_BOOL ended() {
    std::ostringstream report;
    int status = game->start->finish(0, report);
    std::cout << report.str() << std::flush;
    finish(status, report.str());
    return EM_FALSE;
}

void askFrame() {
    if (game->timer) emscripten_clear_timeout(std::exchange(game->timer, 0));
    if (!game->frameAsked) game->frameAsked = emscripten_request_animation_frame(onAnimationFrame, nullptr);
}

void onTimer(void*) {
    game->timer = 0;
    if (!game->over && !game->hidden) askFrame();
}

// After a frame: the next is asked for when the world needs it. A step due within two display
// frames waits on animation frames (those before it step nothing); a later one on a timeout
// that asks for the frame before it; with nothing due nothing is asked for, and input, a resize
// or the tab shown again wakes the page (pt_web_wake).
void askNext() {
    if (game->over || game->hidden) return;
    if (game->woken) return askFrame(); // woken before a frame's time had passed: the next one steps
    if (game->allowed == Runner::kNoFrameDue) return;
    constexpr double kDisplayFrame = 1.0 / 60;
    double dt = game->runner->frameLength();
    double wait = double(game->allowed) * dt - game->owed;
    if (wait <= 2 * kDisplayFrame)
        askFrame();
    else if (!game->timer && !game->frameAsked)
        game->timer = emscripten_set_timeout(onTimer, (wait - kDisplayFrame) * 1000, nullptr);
}

// A world that sleeps keeps its clock where it stopped until its next step. For those who read
// it meanwhile (the dump), the frames that have passed since, short of the due one, pass idle
// now, as that step would pass them (World::skipIdle): the same frames, the same steps.
void catchUp() {
    if (!game || !game->runner || game->over || game->hidden || game->last < 0 || game->allowed <= 1) return;
    double dt = game->runner->frameLength(), now = emscripten_get_now() / 1000;
    double owed = game->owed + (now - game->last);
    long idle = std::min(long(owed / dt + 1e-3), game->allowed - 1);
    if (idle <= 0 || !liveWorld()) return;
    liveWorld()->skipIdle(double(idle) * dt);
    game->owed = owed - double(idle) * dt;
    game->last = now;
    if (game->allowed != Runner::kNoFrameDue) game->allowed -= idle;
}

// Applies the drawing resolution to the canvas (the page turns it into its backing size).
void applyScale() {
    pt_js_pixel_scale(game->scale.scale());
}

// Runs the steps that are due, then tells the page once that the first frame is drawn. While
// every frame is needed (a script, the bot, anything moving) each animation frame steps the
// real time that passed, up to kMaxStepsPerFrame; while the world waits, the frames nothing
// needs pass in one step when the due one comes (Runner::frame), or when input wakes it.
EM_BOOL onAnimationFrame(double nowMs, void*) {
    game->frameAsked = 0;
    if (game->over) return EM_FALSE;
    double now = nowMs / 1000, dt = game->runner->frameLength();
    if (game->hidden) {
        game->last = -1;
        return EM_FALSE;
    }
    auto* window = dynamic_cast<WindowBackend*>(game->start->backend());
    if (game->drewAt >= 0) {
        double cost = game->testCost >= 0 ? game->testCost : now - game->drewAt;
        if (game->scale.measured(cost, now)) applyScale();
        game->drewAt = -1;
    }
    if (game->last < 0)
        game->owed = dt; // the first frame, or the first after the tab came back
    else
        game->owed += now - game->last;
    game->last = now;
    applyInsets();
    long pictures = window ? window->pictures() : 0;
    try {
        long due = long(game->owed / dt + 1e-3);
        if (game->allowed > 1) {
            // The world waits: one step when its frame has come or input woke it.
            if (due >= 1 && (due >= game->allowed || game->woken)) {
                long frames = std::min(due, game->allowed);
                game->owed -= double(frames) * dt;
                if (window) window->holdPictures(false);
                if (!game->runner->frame(frames)) return ended();
                game->woken = false;
            }
        } else {
            // The browser shows one picture an animation frame: the steps before the last draw none.
            int steps = int(std::min<long>(due, kMaxStepsPerFrame));
            for (int i = 0; i < steps; ++i) {
                game->owed -= dt;
                if (window) window->holdPictures(i + 1 < steps);
                if (!game->runner->frame()) return ended();
            }
            if (steps > 0) game->woken = false;
        }
        game->owed = std::min(game->owed, kMaxStepsPerFrame * dt); // further behind, time slips
        game->allowed = game->runner->framesUntilDue();
    } catch (...) {
        fail(false);
        return EM_FALSE;
    }
    if (!game->shown) {
        game->shown = true;
        pt_js_first_frame();
    }
    askNext();
    if (window && window->pictures() != pictures && game->frameAsked) game->drewAt = now;
    return EM_FALSE;
}

Object* findObject(World& w, const std::string& path) {
    if (!path.empty() && path[0] == '/') return w.findPath(path);
    auto found = w.findByName(path);
    return found.size() == 1 ? found[0] : nullptr;
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void pt_web_wake();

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
        pt_js_audio_output(); // before SDL opens its audio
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
    game->scale.setUp(2.5 * game->runner->frameLength(), pt_js_device_pixel_ratio());
    askFrame();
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
    pt_web_wake(); // a load that waited may go on
}

// The sprites' files were replaced by a sharper set's: they are decoded again and the frame is
// drawn anew from them.
EMSCRIPTEN_KEEPALIVE void pt_web_sprites_changed() {
    if (!game || game->over || !game->start) return;
    if (auto* window = dynamic_cast<WindowBackend*>(game->start->backend())) window->reloadSprites();
    pt_web_wake();
}

// The page's visibility: hidden stops the clock until it is shown again.
EMSCRIPTEN_KEEPALIVE void pt_web_set_hidden(int hidden) {
    if (!game || game->over) return;
    game->hidden = hidden != 0;
    if (game->hidden) {
        if (game->timer) emscripten_clear_timeout(std::exchange(game->timer, 0));
    } else {
        game->last = -1;
        pt_web_wake();
    }
}

// Input, a resize, the tab shown again: the next animation frame steps, due or not.
EMSCRIPTEN_KEEPALIVE void pt_web_wake() {
    if (!game || game->over || game->hidden || !game->runner) return;
    game->woken = true;
    askFrame();
}

// The drawing resolution: "full" pins the device's pixels (pictures to compare), a number in
// (0, 1] pins that share of them, anything else lets the frames' cost decide.
EMSCRIPTEN_KEEPALIVE void pt_web_resolution(const char* how) {
    if (!game || !game->runner) return;
    std::string h = how;
    double share = h == "full" ? 1 : std::atof(h.c_str());
    game->scale.pin(share > 0 && share <= 1 ? share : 0);
    applyScale();
}

// For tests: every frame that draws is taken to cost this many milliseconds (below 0: measured).
EMSCRIPTEN_KEEPALIVE void pt_web_pretend_frame_cost(double ms) {
    if (game) game->testCost = ms < 0 ? -1 : ms / 1000;
}

// The journal so far, JSON lines.
EMSCRIPTEN_KEEPALIVE const char* pt_web_journal() {
    return game ? game->journal.c_str() : "";
}

// The state dump, JSON.
EMSCRIPTEN_KEEPALIVE const char* pt_web_dump() {
    catchUp();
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

// What a screen reader is told now (ScreenReader::look), JSON: the language, the lines said so
// far and the pressables with their names; "null" before the world is made, and "" when no frame
// has stepped since the last answer (nothing can have changed): the page asks a few times a
// second, and at rest that costs nothing.
EMSCRIPTEN_KEEPALIVE const char* pt_web_access() {
    static const World* lookedAt = nullptr;
    static long lookedAtFrame = -1;
    World* w = liveWorld();
    if (!w) return "null";
    if (w == lookedAt && w->frame == lookedAtFrame) return "";
    try {
        reply =
            game->start->screenReader().look().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        lookedAt = w;
        lookedAtFrame = w->frame;
    } catch (...) {
        fail(false);
        return "null";
    }
    return reply.c_str();
}

// Presses one of the pressables by its id, as the keyboard would; 1 when it was one now.
EMSCRIPTEN_KEEPALIVE int pt_web_press(const char* id) {
    return liveWorld() && game->start->screenReader().press(id) ? 1 : 0;
}

} // extern "C"
