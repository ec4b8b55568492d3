// Backend: the seam between the engine and a platform (a window and an audio device, a browser
// page, or nothing at all), and the factory of the desktop's two.
//
// The platform owns the frame loop: drive() calls the runner's frame function once per frame
// until it returns false. Headless, the calls come back to back on a fixed clock; a window
// paces them to real time from SDL's event loop and sleeps while nothing is due (the runner's
// framesUntilDue); a browser calls the same functions from its animation frames. Nothing
// inside a frame blocks.
// Depends on Screen.h only; World.h includes it.
#pragma once

#include "Screen.h"

#include <functional>
#include <memory>
#include <string>

namespace pt {

class AudioSource;
class Runner;
class World;

class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool headless() const { return true; }
    // The shape of the screen now: its size in pixels and the device's insets.
    virtual Viewport screen() const { return Viewport::fit(int(kScreenW), int(kScreenH), insets); }
    Insets insets; // what the device keeps at its edges, target pixels (--insets, the page's safe area)
    // Calls the runner's frame until it returns false: headless, back to back.
    virtual void drive(Runner& r);
    // Pumps platform events into the world's input; false when the player closed the window.
    virtual bool pollEvents(World&) { return true; }
    // Shows the frame just stepped (a backend may skip it when the picture cannot have changed).
    virtual void present(World&) {}
    // Writes a PNG of the current frame; on failure returns false and says why in err.
    virtual bool screenshot(World&, const std::string& file, std::string& err) {
        (void)file;
        err = "this backend cannot draw";
        return false;
    }
    virtual void audioPlay(AudioSource&) {}
    virtual void audioStop(AudioSource&) {}
    virtual void audioPause(AudioSource&) {}
    // Length of a clip in seconds (0 when it cannot be read).
    virtual double clipLength(const std::string& clip);
    // Called when the display goes away for good (the X server is lost), between frames, just
    // before the process ends with status 1: the run's journal and dump are finished there.
    static inline std::function<void()> onDisplayLost;
};

// The SDL window, or the headless backend that draws only for screenshots (shotW x shotH pixels,
// the screen laid out at that shape). On failure returns null and says why in err
// (for example: no display).
std::unique_ptr<Backend> makeBackend(bool headless, std::string& err, int shotW = 1080, int shotH = 1920);

} // namespace pt
