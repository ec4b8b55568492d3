// The window backend: an SDL window laid out at its own shape (the reference frame whole, the
// rest of the window filled), mouse and touch as pointer events in reference pixels, sounds through
// SDL2_mixer, and the frame loop that paces the runner's fixed steps to real time.
//
// A frame whose draw list draws what the window already shows is not presented. Two ways to
// present: an SDL renderer (OpenGL where there is a real GPU), or the software sink drawing
// into the window's own surface (in whatever pixel format it has), only the damaged rectangle,
// copied to the screen; in a browser it draws a frame of the canvas's own size and puts that
// on the canvas's 2D context. The second is picked when a probe frame costs OpenGL more CPU
// than our rasteriser (OpenGL drawn in software: llvmpipe once cost 45 to 50 ms of CPU a full
// frame against 0.4 ms for copying a software frame), or when the machine has no GPU render
// node at all. In a browser the renderer is kept once it exists. PAIRTALES_PRESENT=gl or
// =software forces either.
// Depends on World.h, DrawList.h, RendererSink.h, Audio.h and SDL2.
#pragma once

#include "Audio.h"
#include "RendererSink.h"
#include "SoftSink.h"
#include "engine/World.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace pt {

class WindowBackend : public Backend {
  public:
    // Null with one line in err when there is no display or no window can be opened.
    static std::unique_ptr<Backend> open(std::string& err);
    ~WindowBackend() override;

    bool headless() const override { return false; }
    void drive(Runner& r) override;
    bool pollEvents(World& w) override;
    void present(World& w) override;
    bool screenshot(World& w, const std::string& file, std::string& err) override;
    // While held, present() keeps the sound going but draws nothing: a loop that takes several
    // steps for one shown frame (a browser's animation frame) draws only the last.
    void holdPictures(bool hold) { hold_ = hold; }
    // How many pictures have been shown: a loop can tell a frame that drew from one that did not.
    long pictures() const { return pictures_; }
    // The sprites' files were replaced (the web's sharper set arrived): every sprite is decoded
    // again from its file as it is now, and the next frame is drawn whole.
    void reloadSprites();
    void audioPlay(AudioSource& s) override { audio_->play(s); }
    void audioStop(AudioSource& s) override { audio_->stop(s); }
    void audioPause(AudioSource& s) override { audio_->pause(s); }

  private:
    WindowBackend() = default;
    bool openPresenter(std::string& err);
    void toggleFill();                     // F11
    bool waitUntilShown(std::string& err); // false, saying why, when the display never shows it
    // The frame drawn, in pixels (which hi-DPI windows have more of than points): the window's
    // size, or the largest the game draws when the window is larger (then false).
    bool outputSize(int& w, int& h) const;
    int maxSide() const;     // the largest frame side drawn: the texture limit
    void keepWithinLimits(); // asks a window grown past maxSide back to it
    Viewport viewport() const;
    Viewport screen() const override { return viewport(); }
    // Draws next_ into the window surface inside damage and shows it.
    bool presentSoftware(PixelRect damage);
    Vec2 fromWindow(float x, float y) const; // window points to reference pixels
    // Writes the frame last presented, at the window's size; false with the reason in err.
    bool savePresented(World& w, const std::string& file, std::string& err);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RendererSink> gl_; // the renderer's path
    std::unique_ptr<SoftSink> soft_;   // the window surface's path
    SDL_Surface* scratch_ = nullptr;   // the soft path's frame when the surface is not ARGB
    DrawList shown_, next_;            // what the window shows, and this frame
    bool hold_ = false;                // holdPictures
    bool redraw_ = true;               // exposed, resized, or nothing shown yet
    double shownAt_ = -1;              // simulated time of the last present
    long pictures_ = 0;                // pictures()
    bool exitAtFirstPresent_ = false;  // PAIRTALES_EXIT_AT_FIRST_PRESENT: for start-up benchmarks
    std::string firstPresentShot_;     // its value when it names a PNG: the frame presented is kept there
    std::unique_ptr<Audio> audio_;
    bool quit_ = false;
    bool filled_ = false; // F11: the window fills its display
    SDL_Rect windowed_{}; // where it was before
    bool vsync_ = false;
    bool toldOversize_ = false; // a window past maxSide is said once a run
    SDL_FingerID finger_ = -1;  // the one touch that drives the pointer
    bool fingerDown_ = false;
    // In a browser the soft path's frame (ARGB) and the canvas's copy of it (RGBA), canvasW_ wide.
    std::vector<uint32_t> canvasFrame_, canvasPixels_;
    int canvasW_ = 0;
};

} // namespace pt
