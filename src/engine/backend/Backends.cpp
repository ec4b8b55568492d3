// Backend factory, and the headless backend: no window, no audio device, and drawing only when
// a screenshot is asked for, so an idle headless frame costs nothing.
#include "engine/Backend.h"

#include "Offscreen.h"
#include "WindowBackend.h"

namespace pt {

namespace {

class HeadlessBackend : public Backend {
  public:
    HeadlessBackend(int w, int h) : w_(w), h_(h), frame_(w, h) {}
    Viewport screen() const override { return Viewport::fit(w_, h_, insets); }
    bool screenshot(World& w, const std::string& file, std::string& err) override {
        return frame_.draw(w, err) && frame_.savePng(file, err);
    }

  private:
    int w_, h_;
    OffscreenFrame frame_; // its surface is made at the first screenshot
};

} // namespace

std::unique_ptr<Backend> makeBackend(bool headless, std::string& err, int shotW, int shotH) {
    if (headless) return std::make_unique<HeadlessBackend>(shotW, shotH);
    return WindowBackend::open(err);
}

} // namespace pt
