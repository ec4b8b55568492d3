// The window backend: an SDL window showing the reference screen letterboxed into
// any window size, mouse and touch as pointer events in reference pixels, sounds through
// SDL2_mixer, and the frame loop that paces the runner's fixed steps to real time.
// Depends on World.h, DrawList.h, RendererSink.h, Audio.h and SDL2.
#pragma once

#include "Audio.h"
#include "RendererSink.h"
#include "engine/World.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace pt {

class WindowBackend : public Backend {
  public:
    // Null with one line in err when there is no display or no window can be opened.
    static std::unique_ptr<Backend> open(std::string& err);
    ~WindowBackend() override;

    bool headless() const override { return false; }
    void drive(double step, const std::function<bool()>& frame) override;
    bool pollEvents(World& w) override;
    void present(World& w) override;
    bool screenshot(World& w, const std::string& file, std::string& err) override;
    void audioPlay(AudioSource& s) override { audio_->play(s); }
    void audioStop(AudioSource& s) override { audio_->stop(s); }
    void audioPause(AudioSource& s) override { audio_->pause(s); }

  private:
    WindowBackend() = default;
    Viewport viewport() const;
    Vec2 fromWindow(float x, float y) const; // window points to reference pixels

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RendererSink> sink_;
    DrawList list_;
    std::unique_ptr<Audio> audio_;
    bool quit_ = false;
    bool vsync_ = false;
    SDL_FingerID finger_ = -1; // the one touch that drives the pointer
    bool fingerDown_ = false;
};

} // namespace pt
