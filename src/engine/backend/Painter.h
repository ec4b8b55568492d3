// Painter: draws one frame of the loaded scenes, into the window's SDL renderer or into an ARGB
// surface for screenshots, with the same code down to the last step: every picture becomes a
// quad, sent to the renderer or rasterised by SoftRaster. Order: clear with the main camera's
// background, the world cameras by depth, the canvases, then the cameras drawn over the UI.
// Textures, fonts and rendered text are cached per painter and freed with it.
// Depends on World.h, Components.h, SoftRaster.h, SDL2, SDL2_image, SDL2_ttf and fontconfig.
#pragma once

#include "SoftRaster.h"
#include "engine/Components.h"
#include "engine/World.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

namespace pt {

// Where the reference screen lands on a target, in target pixels.
struct Viewport {
    float x = 0, y = 0, scale = 1;
    int targetW = int(kScreenW), targetH = int(kScreenH);
    // The reference screen letterboxed into a target of w x h pixels.
    static Viewport fit(int w, int h);
    SDL_Rect rect() const;
    Affine fromReference() const { return {scale, 0, 0, scale, x, y}; }
    Vec2 toReference(float px, float py) const { return {(px - x) / scale, (py - y) / scale}; }
};

class Painter {
  public:
    // Draws through an SDL renderer.
    explicit Painter(SDL_Renderer* r);
    // Draws into a 32-bit ARGB surface, on up to `threads` threads.
    Painter(SDL_Surface* target, int threads);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The whole target is drawn: the letterbox bars black, the reference screen inside vp.
    void draw(const World& w, const Viewport& vp);
    // Pixel size of a sprite's PNG, {0, 0} when it cannot be loaded.
    Vec2 spriteSize(const std::string& sprite);

  private:
    struct Texture {
        SDL_Texture* tex = nullptr;     // drawing through a renderer
        SDL_Surface* surface = nullptr; // drawing into a surface
        soft::Image img;
        int w = 0, h = 0;
        bool opaque = false; // no pixel with alpha below 255: blending can be skipped
        SDL_Rect trim{};     // the texels that are not fully transparent
    };
    struct TextKey {
        std::string text;
        int px;
        uint32_t fill, outline;
        int wrap;
        int align;
        auto operator<=>(const TextKey&) const = default;
    };
    struct TextTexture {
        Texture t;
        long usedAt = 0;
    };
    // A world-space thing to draw, in sort order.
    struct WorldItem {
        int order;
        int layer;
        size_t seq;
        const SpriteRenderer* sprite;
        const ParticleSystem* particles;
    };

    const Texture* texture(const std::string& sprite); // null when missing (logged once)
    // Takes over s (ARGB8888) as a texture for this painter's target.
    bool adopt(SDL_Surface* s, Texture& t);
    void release(Texture& t);
    // Draws the texels src of t (null: a plain colour) onto the parallelogram whose top-left,
    // top-right and bottom-left corners are p0, p1, p2 in target pixels.
    void quad(const Texture* t, SDL_FRect src, Vec2 p0, Vec2 p1, Vec2 p2, Color c);
    // A sprite of local size w x h (centred, y up) through m; magenta when the PNG is missing.
    void sprite(const std::string& name, const Affine& m, float w, float h, Color c, float fill = 1);

    void collectWorld(const World& w);
    void rasterise(const SDL_Rect& view, Color bg);
    void drawCamera(const World& w, const Camera& cam);
    void drawWorldItem(const WorldItem& it, const Affine& view, double now);
    void drawSpriteRenderer(const SpriteRenderer& sr, const Affine& view);
    void drawUi(const Object& o, const Affine& canvasInv, double now);
    void setClip(const SDL_Rect& r);
    void drawImage(const Image& img);
    void drawText(const Text& t);
    void drawParticles(const ParticleSystem& ps, const Affine& toTarget, double now);

    TTF_Font* font(int px, int outline);
    const Texture* textTexture(const TextKey& key, const std::string& text);
    bool maskRect(const World& w, const Affine& view, SDL_Rect& out) const;

    SDL_Renderer* r_ = nullptr;
    SDL_Surface* target_ = nullptr;
    int threads_ = 1;
    std::vector<soft::Quad> quads_; // a surface's frame, rasterised at the end
    SDL_Rect clip_{};
    Viewport vp_;
    long frame_ = 0;
    std::map<std::string, Texture> textures_;
    std::map<std::pair<int, int>, TTF_Font*> fonts_;
    std::string fontFile_;
    bool fontLooked_ = false;
    std::map<TextKey, TextTexture> texts_;
    std::vector<WorldItem> items_;
    std::vector<const Camera*> cameras_;
    std::vector<ParticleSystem::Particle> particles_;
    bool ttf_ = false;
};

} // namespace pt
