// The SDL window: events in, frames out, paced to real time.
#include "WindowBackend.h"

#include "Offscreen.h"
#include "Pictures.h"
#include "SoftRaster.h"

#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/Runner.h"

#include <SDL_image.h>

#include <algorithm>
#ifdef __linux__
#include <dlfcn.h>
#endif
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>
#ifdef __unix__
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace pt {

// Simulated seconds between presents when only particles moved.
constexpr double kAmbientStep = 1.0 / 30;

#ifdef __EMSCRIPTEN__
// In a browser the software path draws into the page's canvas itself, at the size of its
// backing store: SDL makes that the canvas's CSS size times the device's pixel ratio (and the
// page's drawing resolution), while SDL's own window surface has the CSS size only, and a
// frame drawn there would fill the top-left part of the canvas alone.
static const char* const kCanvas = "#canvas"; // the element SDL's window is

// True when the canvas can be drawn through its 2D context (not when it holds a WebGL one).
// clang-format off
EM_JS(int, pt_canvas_2d, (), {
    var canvas = Module['canvas'];
    return canvas && canvas.getContext('2d') ? 1 : 0;
});

// True once after the canvas's backing store was cleared: setting its width or height clears it,
// even to the size it had (SDL does at every resize event of the page), and nothing else would
// draw what the damage leaves out. Its first call starts watching.
EM_JS(int, pt_canvas_cleared, (), {
    var canvas = Module['canvas'];
    var p = Module.ptCanvas || (Module.ptCanvas = {});
    if (p.watched !== canvas) {
        p.watched = canvas;
        p.cleared = true;
        new MutationObserver(function() { p.cleared = true; })
            .observe(canvas, {attributes: true, attributeFilter: ['width', 'height']});
    }
    var was = p.cleared;
    p.cleared = false;
    return was ? 1 : 0;
});

// Puts the rectangle (x, y, w, h) of the RGBA frame at `pixels`, width x height, on the canvas.
// The picture is a view of the game's memory: nothing is copied on the way.
EM_JS(int, pt_canvas_put, (const void* pixels, int width, int height, int x, int y, int w, int h), {
    var canvas = Module['canvas'];
    var p = Module.ptCanvas || (Module.ptCanvas = {});
    if (p.canvas !== canvas) {
        p.canvas = canvas;
        p.ctx = canvas.getContext('2d');
        p.image = null;
    }
    if (!p.ctx) return 0;
    // A new view when the frame moved or the memory grew (which replaces its buffer).
    if (!p.image || p.at !== pixels || p.image.width !== width || p.image.height !== height ||
        p.image.data.buffer !== HEAPU8.buffer) {
        p.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        p.at = pixels;
    }
    p.ctx.putImageData(p.image, 0, 0, x, y, w, h);
    return 1;
});
// clang-format on
#endif

static const char* kNoDisplay = "no display found; run with --headless (for example: pairtales --headless "
                                "--scene Level0 --seconds 5 --screenshot out.png)";

static bool haveDisplayEnv() {
#ifdef __linux__
    auto set = [](const char* v) {
        const char* s = std::getenv(v);
        return s && *s;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

#ifdef __linux__
// Xlib ends the process when its connection to the X server breaks, after calling this: the
// run's outputs are finished first, and the player told, instead of a silent exit.
static int displayLost(void*) {
    std::fprintf(stderr, "pairtales: lost the connection to the display; the run ends\n");
    if (Backend::onDisplayLost) Backend::onDisplayLost();
    std::fflush(nullptr);
    std::_Exit(1);
}

// SDL loads Xlib itself: its handler is set through the library SDL loaded, when it is x11.
static void watchForLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(displayLost);
    dlclose(x11); // still loaded: SDL holds it
}
#endif

// Threads started while one of these lives (OpenGL's own workers while the renderer is probed,
// the audio device's) do not take the signals that end the game: a SIGTERM or Ctrl-C must reach
// the main thread, which may be asleep waiting for events and is woken only by what it receives.
struct QuitSignalsStayOnMain {
#ifdef __unix__
    sigset_t old;
    QuitSignalsStayOnMain() {
        sigset_t quit;
        sigemptyset(&quit);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&quit, sig);
        pthread_sigmask(SIG_BLOCK, &quit, &old);
    }
    ~QuitSignalsStayOnMain() {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
#endif
};

// Ends the process with status 2 and the reason when the window is still not shown by the
// deadline: the main thread may be inside Xlib, waiting for a map that never comes, so only a
// plain write and an immediate exit are safe here.
#ifdef __EMSCRIPTEN__
struct NeverShownWatchdog { // the page's canvas is always there
    explicit NeverShownWatchdog(double) {}
};
#else
class NeverShownWatchdog {
  public:
    explicit NeverShownWatchdog(double seconds)
        : thread_([this, seconds] {
              std::unique_lock<std::mutex> lock(m_);
              if (cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; }))
                  return;
              static const char msg[] =
                  "pairtales: the window was made but the display never showed it (is "
                  "something holding it back?); run with --headless to play without one\n";
              ssize_t wrote = ::write(2, msg, sizeof msg - 1);
              (void)wrote;
              std::_Exit(2);
          }) {}
    ~NeverShownWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};
#endif

std::unique_ptr<Backend> WindowBackend::open(std::string& err) {
    QuitSignalsStayOnMain mask;
    // The run's own handlers note SIGINT and SIGTERM (stopOnSignals); SDL's would replace them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!haveDisplayEnv() || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        err = kNoDisplay;
        return nullptr;
    }
    // Where the display named cannot be reached (no server there, or one not yet taking
    // connections), SDL falls back to a driver that shows nothing: the game would play on where
    // nobody sees it. Such a driver only when asked for by name (SDL_VIDEODRIVER).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        SDL_Quit();
        err = kNoDisplay;
        return nullptr;
    }
    std::unique_ptr<WindowBackend> b(new WindowBackend());
    // Portrait at half the reference size, smaller still when the desktop is short.
    int w = int(kScreenW / 2), h = int(kScreenH / 2);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h < h + 40) {
        h = std::max(320, usable.h - 40);
        w = h * 9 / 16;
    }
    {
        // SDL waits for the display to map a new window, and without end where nothing maps it
        // (a window manager that holds it back): past this the start ends with the reason.
        NeverShownWatchdog watchdog(8);
        b->window_ = SDL_CreateWindow("Pair Tales", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!b->window_) {
            err = std::string("cannot open the window: ") + SDL_GetError();
            return nullptr;
        }
#ifdef __linux__
        watchForLostDisplay();
#endif
        if (!b->waitUntilShown(err)) return nullptr;
    }
    std::string icon = assetPath("icons/pairtales.png"), why;
    if (SDL_Surface* s = decodePng(icon, why)) {
        SDL_SetWindowIcon(b->window_, s);
        SDL_FreeSurface(s);
    } else {
        logError("no window icon: cannot load " + icon + ": " + why);
    }
    if (!b->openPresenter(err)) return nullptr;
#ifndef __EMSCRIPTEN__
    // A window manager that reads the hints never makes it larger than the game draws.
    SDL_SetWindowMaximumSize(b->window_, b->maxSide(), b->maxSide());
#endif
    b->audio_ = std::make_unique<Audio>();
    const char* exit = std::getenv("PAIRTALES_EXIT_AT_FIRST_PRESENT");
    b->exitAtFirstPresent_ = exit && *exit && std::string(exit) != "0";
    // A value naming a PNG also keeps the presented frame there, as the window showed it.
    if (std::string at = exit ? exit : ""; at.size() > 4 && at.compare(at.size() - 4, 4, ".png") == 0)
        b->firstPresentShot_ = at;
    return b;
}

// A window that the display never shows is a game nobody can see or stop: wait a little for it
// to be mapped, and say so rather than play on unseen.
bool WindowBackend::waitUntilShown(std::string& err) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        SDL_PumpEvents();
        Uint32 flags = SDL_GetWindowFlags(window_);
        if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_HIDDEN)) return true;
        if (std::chrono::steady_clock::now() >= until) break;
        SDL_Delay(10);
    }
    const char* why = SDL_GetError();
    err = std::string("the window was made but the display never showed it") +
          (why && *why ? ": " + std::string(why) : "") + "; run with --headless to play without one";
    return false;
}

#ifndef __EMSCRIPTEN__
// CPU seconds this process has used, on every thread: software OpenGL draws on many.
static double cpuSeconds() {
#ifdef CLOCK_PROCESS_CPUTIME_ID
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// A probe frame drawn both ways: the output covered kProbeLayers times by a half-transparent
// picture, as a room's backdrop and its props cover it. Each way is timed in CPU seconds, the
// best of a few rounds; OpenGL to the end of its work, by reading a pixel back. A GPU's frame
// costs the CPU next to nothing; OpenGL drawn in software (llvmpipe and its kin) costs more
// than our own rasteriser, which besides redraws only what changed.
constexpr int kProbeLayers = 6, kProbeRounds = 3, kProbeSize = 64;

static double probeGl(SDL_Renderer* r, const std::vector<uint32_t>& texels) {
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kProbeSize, kProbeSize);
    if (!t) return -1;
    SDL_UpdateTexture(t, nullptr, texels.data(), kProbeSize * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    double best = 1e9;
    for (int round = 0; round <= kProbeRounds; ++round) {
        double t0 = cpuSeconds();
        for (int i = 0; i < kProbeLayers; ++i)
            SDL_RenderCopy(r, t, nullptr, nullptr);
        uint32_t px = 0;
        SDL_Rect one{0, 0, 1, 1};
        bool read = SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4) == 0;
        if (!read) break;
        if (round > 0) best = std::min(best, cpuSeconds() - t0); // the first round warms up
    }
    SDL_DestroyTexture(t);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    return best < 1e9 ? best : -1;
}

static double probeSoftware(int w, int h, int threads, const std::vector<uint32_t>& texels) {
    std::vector<uint32_t> frame(size_t(w) * size_t(h), 0xFF000000u);
    soft::Image img{texels.data(), kProbeSize, kProbeSize, kProbeSize, false};
    std::vector<soft::Quad> quads(kProbeLayers);
    for (soft::Quad& q : quads) {
        q.img = &img;
        q.sw = q.sh = float(kProbeSize);
        q.x1 = float(w), q.y2 = float(h);
        q.clip = {0, 0, w, h};
    }
    double best = 1e9;
    for (int round = 0; round < kProbeRounds; ++round) {
        double t0 = cpuSeconds();
        soft::draw({frame.data(), w, h, w}, quads, w * h < 1024 * 1024 ? 1 : threads);
        best = std::min(best, cpuSeconds() - t0);
    }
    return best;
}

#endif

// A GPU the kernel offers for rendering; without one, any OpenGL is software.
static bool haveRenderNode() {
#ifdef __linux__
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

bool WindowBackend::openPresenter(std::string& err) {
    const char* force = std::getenv("PAIRTALES_PRESENT");
    std::string how = force ? force : "";
    if (!how.empty() && how != "gl" && how != "software")
        logWarning("PAIRTALES_PRESENT is '" + how + "': neither 'gl' nor 'software'; picking by the machine");
    std::string why;
    bool software = how == "software";
    if (how.empty() && !haveRenderNode()) {
        software = true;
        why = " (no GPU render node)";
    }
    int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (!software) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        SDL_RendererInfo info{};
        if (renderer_) SDL_GetRendererInfo(renderer_, &info);
        std::string measured;
        // SDL's own software renderer draws turned and tinted pictures pixel by pixel through
        // its generic path; our rasteriser does the same work several times faster.
        if (renderer_ && how != "gl" && std::string(info.name) == "software") {
            why = " (SDL's renderer is its software one)";
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
#ifndef __EMSCRIPTEN__
        // In a browser the canvas keeps the WebGL context it was given: there is no going back to
        // its 2D one, so what the renderer offers is what the page uses (and the page lowers the
        // resolution when drawing is slow).
        if (renderer_ && how != "gl") {
            int w = 1, h = 1;
            SDL_GetRendererOutputSize(renderer_, &w, &h);
            std::vector<uint32_t> texels(kProbeSize * kProbeSize);
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = 0x80000000u | uint32_t(i * 2654435761u >> 8);
            double gl = probeGl(renderer_, texels);
            double sw = probeSoftware(std::max(1, w), std::max(1, h), threads, texels);
            char line[96];
            std::snprintf(line, sizeof line, "%.1f ms of CPU a probe frame, %.1f ms in software", gl * 1e3,
                          sw * 1e3);
            measured = line;
            if (gl < 0 || gl > sw) {
                why = " (" + std::string(info.name) + ": " + (gl < 0 ? "cannot read back" : measured) + ")";
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
#endif
        if (!renderer_ && how != "gl") {
            if (why.empty()) why = " (no renderer)";
        } else if (!renderer_) {
            err = std::string("cannot draw into the window: ") + SDL_GetError();
            return false;
        } else {
            vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
            logInfo(std::string("window renderer: ") + info.name + (vsync_ ? ", vsync" : ", no vsync") +
                    (measured.empty() ? "" : " (" + measured + ")"));
            gl_ = std::make_unique<RendererSink>(renderer_);
            gl_->useSpriteSets(true);
            return true;
        }
    }
#ifdef __EMSCRIPTEN__
    if (!pt_canvas_2d()) {
        err = "cannot draw into the canvas: the browser gives it neither WebGL nor a 2D context";
        return false;
    }
    logInfo("window renderer: software frames into the canvas" + why);
#else
    // SDL would otherwise back the surface with an OpenGL texture, the very cost avoided here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_)) {
        err = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    logInfo("window renderer: software frames into the window surface" + why);
#endif
    soft_ = std::make_unique<SoftSink>(threads);
    soft_->useSpriteSets(true);
    return true;
}

WindowBackend::~WindowBackend() {
    audio_.reset();
    gl_.reset();
    soft_.reset();
    if (scratch_) SDL_FreeSurface(scratch_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

int WindowBackend::maxSide() const {
    return gl_ ? gl_->maxSide() : soft_ ? soft_->maxSide() : kMaxPictureSide;
}

bool WindowBackend::outputSize(int& w, int& h) const {
    w = h = 1;
#ifndef __EMSCRIPTEN__
    // Past the limit the window's surface is never asked for: making it is the memory saved. (In
    // a browser the canvas is the page's, and the browser keeps it within its own limits.)
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    int most = maxSide();
    if (w > most || h > most) {
        w = std::clamp(w, 1, most);
        h = std::clamp(h, 1, most);
        return false;
    }
#endif
#ifdef __EMSCRIPTEN__
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    else
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
#else
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    else if (SDL_Surface* s = SDL_GetWindowSurface(window_))
        w = s->w, h = s->h;
#endif
    w = std::max(1, w);
    h = std::max(1, h);
    return true;
}

// A window grown past the largest frame (a window manager's request, a tool resizing it, a
// display that large) would cost its size in memory for its surface or back buffer: 1.6 GB at
// 20000 x 20000. It is asked back to at most the largest frame a side, and that is said once;
// until it is back, the frame is laid out for that size and nothing is drawn into the window.
void WindowBackend::keepWithinLimits() {
    int w = 1, h = 1;
    if (outputSize(w, h)) return;
    int pw = 1, ph = 1, ww = 1, wh = 1;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (!toldOversize_)
        logWarning("the window is " + std::to_string(pw) + " x " + std::to_string(ph) +
                   " pixels, more than the " + std::to_string(maxSide()) +
                   " a side that the game draws: it is asked back to " + std::to_string(w) + " x " +
                   std::to_string(h) + ", and nothing is drawn until it is");
    toldOversize_ = true;
    SDL_SetWindowSize(window_, std::max(1, int(int64_t(ww) * w / pw)),
                      std::max(1, int(int64_t(wh) * h / ph)));
    redraw_ = true;
}

void WindowBackend::reloadSprites() {
    if (gl_) gl_->reloadSprites();
    if (soft_) soft_->reloadSprites();
    redraw_ = true;
}

Viewport WindowBackend::viewport() const {
    int w = 1, h = 1;
    outputSize(w, h);
    return Viewport::fit(w, h, insets);
}

Vec2 WindowBackend::fromWindow(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    outputSize(ow, oh);
    // Hi-DPI windows have more pixels than points.
    return viewport().toReference(x * float(ow) / float(std::max(1, ww)),
                                  y * float(oh) / float(std::max(1, wh)));
}

// F11: the window fills its display without a border, and F11 again puts it back. SDL's own
// desktop fullscreen asks the window manager; without one nothing resizes the window, while SDL
// takes it for the display's size (a frame laid out for the screen in a 540 x 960 window, and
// clicks landing wrong). Resizing the window ourselves works with a manager and without, and
// the sizes laid out for are always those the window really has.
void WindowBackend::toggleFill() {
    if (!filled_) {
        int d = std::max(0, SDL_GetWindowDisplayIndex(window_));
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(d, &bounds) != 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    filled_ = !filled_;
    redraw_ = true;
}

bool WindowBackend::pollEvents(World& w) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) keepWithinLimits();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                redraw_ = true;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFill();
            // Escape, and the Back key that SDL reports for a phone, close what is open.
            if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat)
                w.queueBack();
            else if (e.key.keysym.sym == SDLK_TAB && (e.key.keysym.mod & KMOD_SHIFT))
                w.queueKey("Shift+Tab");
            else if (e.key.keysym.sym == SDLK_KP_ENTER)
                w.queueKey("Return");
            else if (e.key.keysym.sym != SDLK_F11 && (!e.key.repeat || e.key.keysym.sym != SDLK_SPACE))
                w.queueKey(SDL_GetKeyName(e.key.keysym.sym)); // the keyboard focus reads them by name
            break;
        // Touches also arrive as mouse events; the finger events are the ones we take.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            w.queuePointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Down : PointerEvent::Up,
                            fromWindow(float(e.button.x), float(e.button.y))});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            w.queuePointer({PointerEvent::Move, fromWindow(float(e.motion.x), float(e.motion.y))});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.type == SDL_FINGERDOWN && !fingerDown_) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
            } else if (!fingerDown_ || e.tfinger.fingerId != finger_) {
                break; // a second finger does not move the pointer
            }
            int ow = 1, oh = 1;
            outputSize(ow, oh);
            Vec2 p = viewport().toReference(e.tfinger.x * float(ow), e.tfinger.y * float(oh));
            PointerEvent::Type t = e.type == SDL_FINGERDOWN ? PointerEvent::Down
                                   : e.type == SDL_FINGERUP ? PointerEvent::Up
                                                            : PointerEvent::Move;
            if (t == PointerEvent::Up) fingerDown_ = false;
            w.queuePointer({t, p});
            break;
        }
        default:
            break;
        }
    }
    return !quit_;
}

// Presents only what changed: nothing when the list draws what the window shows.
void WindowBackend::present(World& w) {
    int ow = 1, oh = 1;
    if (hold_ || !outputSize(ow, oh)) { // held, or the window past the limit (keepWithinLimits)
        audio_->update(w);
        return;
    }
    buildDrawList(w, viewport(), SpriteCatalog::shared(), next_);
#ifdef __EMSCRIPTEN__
    if (soft_ && pt_canvas_cleared()) redraw_ = true;
#endif
    if (gl_)
        gl_->prepare(w, next_.viewport.scale);
    else
        soft_->prepare(w, next_.viewport.scale);
    bool ambient = false;
    PixelRect damage = redraw_ ? PixelRect{0, 0, next_.viewport.targetW, next_.viewport.targetH}
                               : next_.damage(shown_, &ambient);
    // Fire, rain and confetti alone move at a lower rate: the list shown stays, so the next
    // frame's damage still holds this one's.
    if (ambient && w.time - shownAt_ < kAmbientStep - 1e-6) damage = {};
    if (!damage.empty()) {
        bool shown = true;
        if (gl_) {
            gl_->draw(next_);
            SDL_RenderPresent(renderer_);
        } else {
            shown = presentSoftware(damage);
        }
        if (shown) {
            std::swap(shown_, next_);
            redraw_ = false;
            shownAt_ = w.time;
            ++pictures_;
        }
        if (exitAtFirstPresent_) {
            auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("presented %lld\n",
                        (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            std::fflush(stdout);
            if (!firstPresentShot_.empty()) {
                std::string err;
                if (!savePresented(w, firstPresentShot_, err)) {
                    logError("cannot keep the first presented frame in " + firstPresentShot_ + ": " + err);
                    std::_Exit(1);
                }
            }
            std::_Exit(0);
        }
    }
    audio_->update(w);
}

#ifdef __EMSCRIPTEN__
// The frame is drawn at the canvas's size in ARGB, converted inside the damage to the canvas's
// RGBA bytes (opaque), and that part put on the canvas.
bool WindowBackend::presentSoftware(PixelRect damage) {
    int w = 1, h = 1;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (w != next_.viewport.targetW || h != next_.viewport.targetH || w <= 0 || h <= 0) return false;
    size_t n = size_t(w) * size_t(h);
    if (canvasFrame_.size() != n || canvasW_ != w) {
        canvasFrame_.assign(n, 0);
        canvasPixels_.assign(n, 0);
        canvasW_ = w;
        damage = {0, 0, w, h}; // a canvas resized is cleared too
    }
    soft_->draw(next_, {canvasFrame_.data(), w, h, w}, damage);
    for (int y = damage.y; y < damage.y + damage.h; ++y) {
        const uint32_t* from = canvasFrame_.data() + size_t(y) * size_t(w) + size_t(damage.x);
        uint32_t* to = canvasPixels_.data() + size_t(y) * size_t(w) + size_t(damage.x);
        for (int x = 0; x < damage.w; ++x) {
            uint32_t v = from[x]; // 0xAARRGGBB; bytes R, G, B, A are 0xAABBGGRR in memory
            to[x] = 0xFF000000u | (v & 0xFF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        }
    }
    return pt_canvas_put(canvasPixels_.data(), w, h, damage.x, damage.y, damage.w, damage.h) != 0;
}
#else
bool WindowBackend::presentSoftware(PixelRect damage) {
    SDL_Surface* s = SDL_GetWindowSurface(window_); // a new one after a resize
    if (!s) {
        static bool told = false;
        if (!told) logError(std::string("cannot draw into the window surface: ") + SDL_GetError());
        told = true;
        return false;
    }
    if (s->w != next_.viewport.targetW || s->h != next_.viewport.targetH) return false; // resized under us
    const SDL_PixelFormat* f = s->format;
    bool argb = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    if (argb) {
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        soft_->draw(next_, {static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4}, damage);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    } else {
        // Another channel order (a browser's canvas is RGBA) or depth: draw into a frame of our
        // own and let SDL convert the damaged part.
        if (!scratch_ || scratch_->w != s->w || scratch_->h != s->h) {
            if (scratch_) SDL_FreeSurface(scratch_);
            scratch_ = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!scratch_) return false;
            SDL_SetSurfaceBlendMode(scratch_, SDL_BLENDMODE_NONE);
            damage = {0, 0, s->w, s->h};
        }
        soft_->draw(next_, {static_cast<uint32_t*>(scratch_->pixels), s->w, s->h, scratch_->pitch / 4},
                    damage);
        SDL_Rect r{damage.x, damage.y, damage.w, damage.h};
        SDL_Rect to = r;
        if (SDL_BlitSurface(scratch_, &r, s, &to) != 0) return false;
    }
    SDL_Rect r{damage.x, damage.y, damage.w, damage.h};
    return SDL_UpdateWindowSurfaceRects(window_, &r, 1) == 0;
}
#endif

// Waits until `until` or until an event is queued, whichever comes first; the event stays
// queued for the next frame's pollEvents. SDL turns SIGTERM and Ctrl-C into a quit event only
// when it next pumps, and its wait on the X connection sleeps through the signal: the wait
// pumps at least every kLongestSleep, so a signal ends the game within that (two wake-ups a
// second at rest, nothing drawn or stepped).
static void waitForEvent(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    constexpr milliseconds kLongestSleep(500);
    for (;;) {
        SDL_PumpEvents(); // also turns a signal received meanwhile into its quit event
        if (stopSignal() || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return;
        auto now = steady_clock::now();
        if (now >= until) return;
        auto ms =
            until == steady_clock::time_point::max()
                ? kLongestSleep.count()
                : std::min<long long>(duration_cast<milliseconds>(until - now + microseconds(999)).count(),
                                      kLongestSleep.count());
        if (SDL_WaitEventTimeout(nullptr, int(ms)) == 1) return;
    }
}

// The runner steps a fixed time a frame, paced to real time. While the world says nothing is
// due for a while, the loop sleeps until that frame or until input arrives (never earlier than
// the next frame's time, so a flood of mouse motion steps no faster), then steps once with the
// time that passed: no wake-ups while nothing moves. Deadlines are on the monotonic clock, as
// whole frames from the last one, so sleeping long never drifts.
void WindowBackend::drive(Runner& r) {
    using clock = std::chrono::steady_clock;
    auto length = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(r.frameLength()));
    auto due = clock::now(); // when the frame after the last one stepped is due
    long frames = 1;
    while (r.frame(frames)) {
        due += length;
        auto now = clock::now();
        if (now - due > std::chrono::milliseconds(250))
            due = now; // far behind (a stall, a dragged window): do not race to catch up
        long allowed = r.framesUntilDue();
        if (allowed > 1) {
            // The sound device's rest is due too: one frame then closes it.
            waitForEvent(std::min(allowed == Runner::kNoFrameDue ? clock::time_point::max()
                                                                 : due + (allowed - 1) * length,
                                  audio_->restAt()));
            now = clock::now();
        }
        if (now < due) {
            std::this_thread::sleep_until(due);
            now = clock::now();
        }
        frames = std::clamp<long>(1 + long((now - due) / length), 1, allowed);
        due += (frames - 1) * length;
    }
}

// The software path's frame is the window surface itself: its pixels are what was presented.
// A renderer's back buffer is not, so there the frame is drawn again.
bool WindowBackend::savePresented(World& w, const std::string& file, std::string& err) {
    SDL_Surface* s = soft_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!s) return screenshot(w, file, err);
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copy) {
        err = SDL_GetError();
        return false;
    }
    bool ok = writePng(copy, file, err);
    SDL_FreeSurface(copy);
    return ok;
}

bool WindowBackend::screenshot(World& w, const std::string& file, std::string& err) {
    // Draw the frame again, unpresented, and read the window's own pixels back: the whole
    // window, saved at the reference scale (a 9:16 window gives 1080 x 1920).
    int ow = 1, oh = 1;
    if (gl_ && !outputSize(ow, oh)) { // its back buffer at the window's size is the memory saved
        err = "cannot read the window back: it is larger than the game draws";
        return false;
    }
    Viewport vp = viewport();
    buildDrawList(w, vp, SpriteCatalog::shared(), next_);
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormat(0, vp.targetW, vp.targetH, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot != nullptr;
    if (ok && gl_) {
        gl_->draw(next_);
        ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) ==
             0;
        redraw_ = true; // the back buffer no longer holds what is shown
    } else if (ok) {
        soft_->draw(next_, {static_cast<uint32_t*>(shot->pixels), shot->w, shot->h, shot->pitch / 4});
    }
    if (!ok) err = std::string("cannot read the window back: ") + SDL_GetError();
    int rw = std::max(1, int(std::lround(float(vp.targetW) / vp.scale)));
    int rh = std::max(1, int(std::lround(float(vp.targetH) / vp.scale)));
    SDL_Surface* ref = nullptr;
    if (ok && (rw != vp.targetW || rh != vp.targetH)) {
        ref = SDL_CreateRGBSurfaceWithFormat(0, rw, rh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(shot, SDL_BLENDMODE_NONE);
        ok = ref && SDL_BlitScaled(shot, nullptr, ref, nullptr) == 0;
        if (!ok) err = std::string("cannot scale the screenshot: ") + SDL_GetError();
    }
    if (ok) ok = writePng(ref ? ref : shot, file, err);
    if (shot) SDL_FreeSurface(shot);
    if (ref) SDL_FreeSurface(ref);
    return ok;
}

} // namespace pt
