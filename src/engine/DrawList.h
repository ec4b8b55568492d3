// DrawList: one frame of the loaded scenes as a flat list of draw commands, made without any
// knowledge of SDL or a browser. Sinks (src/engine/backend) consume it: the SDL renderer of the
// window, the software rasteriser of headless screenshots, a web page's canvas.
//
// The order is the picture's: clear with the main camera's background, the world cameras by
// depth (each one's sprites and particles by sorting order, cut by sprite masks), the canvases by
// sort order, then the cameras drawn over the UI. Every picture is a parallelogram in target
// pixels (a quad), with a sprite's texels, a text run's rendering, or a plain colour, a tint,
// and a clip rectangle. Two lists that compare equal draw the same picture, which is how a
// window knows that a frame needs no presenting.
// Depends on World.h, Components.h.
#pragma once

#include "Math.h"
#include "Screen.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pt {

class World;

// A colour channel of 0..1 as a byte, rounded.
inline uint8_t colorByte(float v) {
    return uint8_t((v < 0 ? 0 : v > 1 ? 1 : v) * 255.f + 0.5f);
}

// World units of a sprite: 1 px of its PNG is one reference pixel at the default camera size.
inline constexpr float kPixelsPerUnit = 192;

// What the list needs to know of a sprite without its pixels: its size in reference texels
// (zero when it is missing or broken), made when the assets are built.
struct SpriteInfo {
    int w = 0, h = 0;
    PixelRect trim;      // the texels that are not fully transparent
    bool opaque = false; // no texel with alpha below 255
    bool ok() const { return w > 0 && h > 0; }
};

// The sprites the assets hold, read from the build's sprite index; a name it lacks is missing.
class SpriteCatalog {
  public:
    // The catalogue of the generated assets, read once.
    static const SpriteCatalog& shared();
    // Reads an index file ("NAME W H TRIMX TRIMY TRIMW TRIMH OPAQUE" a line); false with the
    // reason in err when it cannot be read.
    bool load(const std::string& file, std::string& err);
    const SpriteInfo& find(const std::string& name) const;
    void set(const std::string& name, const SpriteInfo& info) { sprites_[name] = info; }

  private:
    std::map<std::string, SpriteInfo> sprites_;
};

// A text run: what a sink renders (its own font machinery) and where the result goes.
struct TextRun {
    std::string text;
    int px = 0;                     // font size in target pixels
    uint32_t fill = 0, outline = 0; // 0xRRGGBBAA; outline 0: none
    int wrap = 1;                   // line width in target pixels
    int align = 1;                  // 0 left, 1 centre, 2 right
    float scale = 1;                // target pixels per reference pixel
    float boxW = 0;                 // the text box's width, reference pixels
    float alpha = 1;
    Affine toTarget; // the text box's centre frame to target pixels
    bool operator==(const TextRun&) const = default;
};

struct DrawCommand {
    enum Kind : uint8_t { Fill, Sprite, Text } kind = Fill;
    uint32_t ref = 0;     // Sprite: index into sprites; Text: index into texts
    uint32_t clip = 0;    // index into clips
    bool ambient = false; // a particle: a window may show its motion at a lower rate
    // Sprite: the texels drawn, in the sprite's own size (SpriteInfo w x h), whatever the
    // resolution a sink holds it at.
    float sx = 0, sy = 0, sw = 0, sh = 0;
    // Target pixels: where the texels' top-left, top-right and bottom-left corners go (a text
    // run's sink places it from its TextRun).
    Vec2 p0, p1, p2;
    Color color;
    bool operator==(const DrawCommand&) const = default;
};

// A sprite a list uses, with what a sink needs to know of it.
struct SpriteUse {
    std::string name;
    int w = 0, h = 0; // the size its commands' texels are measured in
    bool opaque = false;
    bool operator==(const SpriteUse&) const = default;
};

struct DrawList {
    Viewport viewport;
    Color background{0, 0, 0, 1};
    std::vector<PixelRect> clips;
    std::vector<SpriteUse> sprites;
    std::vector<TextRun> texts;
    std::vector<DrawCommand> commands;
    void clear();
    // The target pixels a command may touch, inside its clip (a text run: its whole clip).
    PixelRect bounds(const DrawCommand& c) const;
    // The target pixels where this list and that one may differ (empty when they draw the same);
    // ambientOnly, when given, says whether only particles differ.
    PixelRect damage(const DrawList& before, bool* ambientOnly = nullptr) const;
};

// Where a text run's rendering of texW x texH target pixels goes: its top-left, top-right and
// bottom-left corners in target pixels, aligned in its box, centred on the box's middle line.
void placeText(const TextRun& t, int texW, int texH, Vec2& p0, Vec2& p1, Vec2& p2);

// Every sprite a loaded object may draw, shown or hidden: what a change of scene must keep.
void spritesInUse(const World& w, std::set<std::string>& out);

// Builds the list of the world's current frame for a target of the viewport's size.
void buildDrawList(const World& w, const Viewport& vp, const SpriteCatalog& sprites, DrawList& out);

} // namespace pt
