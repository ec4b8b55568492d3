// Backend factory, and the headless backend: no window, no audio device, and drawing only when
// a screenshot is asked for, so an idle headless frame costs nothing.
#include "engine/Backend.h"

#include "Offscreen.h"
#include "WindowBackend.h"

namespace pt {

namespace {

class HeadlessBackend : public Backend {
  public:
    bool screenshot(World& w, const std::string& file, std::string& err) override {
        if (!frame_) frame_ = std::make_unique<OffscreenFrame>();
        return frame_->draw(w, err) && frame_->savePng(file, err);
    }

  private:
    std::unique_ptr<OffscreenFrame> frame_;
};

} // namespace

std::unique_ptr<Backend> makeBackend(bool headless, std::string& err) {
    if (headless) return std::make_unique<HeadlessBackend>();
    return WindowBackend::open(err);
}

} // namespace pt
