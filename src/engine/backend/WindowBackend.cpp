// The SDL window: events in, frames out, paced to real time.
#include "WindowBackend.h"

#include "engine/Journal.h"

#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace pt {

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

std::unique_ptr<Backend> WindowBackend::open(std::string& err) {
    if (!haveDisplayEnv() || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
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
    b->window_ = SDL_CreateWindow("Pair Tales", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        err = std::string("cannot open the window: ") + SDL_GetError();
        return nullptr;
    }
    b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, 0);
    if (!b->renderer_) {
        err = std::string("cannot draw into the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(b->renderer_, &info) == 0) {
        b->vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
        logInfo(std::string("window renderer: ") + info.name + (b->vsync_ ? ", vsync" : ", no vsync"));
    }
    b->sink_ = std::make_unique<RendererSink>(b->renderer_);
    b->audio_ = std::make_unique<Audio>();
    return b;
}

WindowBackend::~WindowBackend() {
    audio_.reset();
    sink_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

Viewport WindowBackend::viewport() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return Viewport::fit(std::max(1, w), std::max(1, h));
}

Vec2 WindowBackend::fromWindow(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Hi-DPI windows have more pixels than points.
    return viewport().toReference(x * float(ow) / float(std::max(1, ww)),
                                  y * float(oh) / float(std::max(1, wh)));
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
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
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
            SDL_GetRendererOutputSize(renderer_, &ow, &oh);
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

void WindowBackend::present(World& w) {
    buildDrawList(w, viewport(), SpriteCatalog::shared(), list_);
    sink_->draw(list_);
    SDL_RenderPresent(renderer_);
    audio_->update();
}

// The runner steps a fixed time a frame; between frames, wait out the rest of it (woken early by
// nothing: input waits in SDL's queue for the next frame) so the game runs at real speed.
void WindowBackend::drive(double step, const std::function<bool()>& frame) {
    using clock = std::chrono::steady_clock;
    auto length = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(step));
    auto due = clock::now();
    while (frame()) {
        auto now = clock::now();
        due += length;
        if (now - due > std::chrono::milliseconds(250))
            due = now; // far behind (a stall, a dragged window): do not race to catch up
        if (now < due) std::this_thread::sleep_until(due);
    }
}

bool WindowBackend::screenshot(World& w, const std::string& file, std::string& err) {
    // Draw the frame again, unpresented, and read the window's own pixels back.
    Viewport vp = viewport();
    buildDrawList(w, vp, SpriteCatalog::shared(), list_);
    sink_->draw(list_);
    PixelRect pr = vp.rect();
    SDL_Rect r{pr.x, pr.y, pr.w, pr.h};
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* ref = SDL_CreateRGBSurfaceWithFormat(0, int(kScreenW), int(kScreenH), 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot && ref &&
              SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
    if (!ok) err = std::string("cannot read the window back: ") + SDL_GetError();
    // Saved at the reference size, like a headless screenshot.
    if (ok && (r.w != int(kScreenW) || r.h != int(kScreenH))) {
        SDL_SetSurfaceBlendMode(shot, SDL_BLENDMODE_NONE);
        ok = SDL_BlitScaled(shot, nullptr, ref, nullptr) == 0;
        if (!ok) err = std::string("cannot scale the screenshot: ") + SDL_GetError();
    } else if (ok) {
        std::swap(shot, ref);
    }
    if (ok && IMG_SavePNG(ref, file.c_str()) != 0) {
        err = "cannot write " + file + ": " + IMG_GetError();
        ok = false;
    }
    if (shot) SDL_FreeSurface(shot);
    if (ref) SDL_FreeSurface(ref);
    return ok;
}

} // namespace pt
