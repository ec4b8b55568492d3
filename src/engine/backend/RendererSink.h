// RendererSink: draws a draw list through an SDL renderer (OpenGL, or whatever SDL picks), the
// window's accelerated way to present. Upright pictures go through the plain copy, turned ones
// as two triangles; textures are filtered linearly.
// Depends on Pictures.h and SDL2.
#pragma once

#include "Pictures.h"

namespace pt {

class RendererSink : public PictureStore {
  public:
    explicit RendererSink(SDL_Renderer* r) : r_(r) {}
    ~RendererSink() override { releaseAll(); }
    // The whole target: the camera's background, then the list.
    void draw(const DrawList& l);
    int maxSide() const override;

  private:
    bool adopt(SDL_Surface* s, Picture& p) override;
    void release(Picture& p) override;
    void quad(const Picture* t, SDL_FRect src, Vec2 p0, Vec2 p1, Vec2 p2, Color c);

    SDL_Renderer* r_;
};

} // namespace pt
