// SoftSink: draws a draw list into a 32-bit ARGB frame with the software rasteriser: headless
// screenshots, tests, benchmarks, and the window's present path where OpenGL is itself
// software. Redraws only the damaged rectangle when asked to.
// Depends on Pictures.h, SoftRaster.h and SDL2 (surfaces).
#pragma once

#include "Pictures.h"

#include <vector>

namespace pt {

class SoftSink : public PictureStore {
  public:
    explicit SoftSink(int threads) : threads_(std::max(1, threads)) {}
    ~SoftSink() override { releaseAll(); }
    // Draws l into frame, only inside area (the whole frame when area is empty).
    void draw(const DrawList& l, const soft::Frame& frame, PixelRect area = {});

  private:
    bool adopt(SDL_Surface* s, Picture& p) override;
    void release(Picture& p) override;
    void quad(const Picture* t, float sx, float sy, float sw, float sh, Vec2 p0, Vec2 p1, Vec2 p2, Color c,
              const PixelRect& clip);

    int threads_;
    std::vector<soft::Quad> quads_;
};

} // namespace pt
