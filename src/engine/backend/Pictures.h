// Pictures: what the SDL sinks draw with. Sprites decoded from their PNGs (SDL2_image) and text
// runs rendered by SDL2_ttf (the font file of the data folder), as 32-bit ARGB surfaces handed
// to a sink, which keeps them as it needs (a renderer's textures, or the surfaces themselves).
// A sprite that cannot be decoded is logged once, naming it and the file, and comes back null;
// rendered texts not used for a while are freed.
// Depends on DrawList.h, SoftRaster.h, SDL2, SDL2_image and SDL2_ttf.
#pragma once

#include "SoftRaster.h"
#include "engine/Checked.h"
#include "engine/DrawList.h"

#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace pt {

class PictureStore {
  public:
    // A picture as a sink holds it.
    struct Picture {
        SDL_Texture* tex = nullptr;     // a renderer's
        SDL_Surface* surface = nullptr; // a surface sink's
        soft::Image img;                // the surface's pixels, for the rasteriser
        int w = 0, h = 0;
        bool opaque = false;
    };

    PictureStore();
    virtual ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // Null when it cannot be decoded (logged once).
    const Picture* sprite(const SpriteUse& s);
    // Decodes, on a few threads, the sprites of a list not decoded yet: a scene's first frame
    // waits for them all at once rather than one after another.
    void decodeAhead(const DrawList& l);
    // Sprites from the smaller sets made at build time where the scale allows (a window): drawn
    // from their drawing at that size rather than shrunk from the reference picture, so the
    // pixels differ slightly; headless screenshots keep the reference pictures.
    void useSpriteSets(bool on) { sets_ = on; }
    // Null when there is no font.
    const Picture* text(const TextRun& t);
    // A command of a list with its picture found: src in the picture's own texels (p null: a
    // plain colour, magenta for a sprite that does not decode), corners in target pixels.
    struct Piece {
        const Picture* p = nullptr;
        float sx = 0, sy = 0, sw = 1, sh = 1;
        Vec2 p0, p1, p2;
        Color color;
    };
    // False when the command draws nothing (a text run without a font).
    bool piece(const DrawList& l, const DrawCommand& c, Piece& out);
    // The size a text takes at px pixels, laid out as it is rendered (line breaks, word wrap to
    // wrap pixels, outline), and its number of lines; {-1, -1} without a font.
    Vec2 measureText(const std::string& text, int px, bool outlined, int wrap, int& lineCount);
    // The characters of a text that the font drawing it lacks (none without fonts).
    std::vector<uint32_t> missingGlyphs(const std::string& text);
    // After each frame: drops rendered texts that the frame did not use, once there are many.
    void endFrame();
    // Before each frame: sprites are decoded at the target's scale (a 540 x 960 window needs a
    // quarter of the texels), again when it grows or shrinks by half; after a change of scene,
    // the sprites no loaded object can draw are freed.
    void prepare(const World& w, float scale);
    // Forgets every decoded sprite: the next use decodes its file again (the files changed).
    void reloadSprites() { releaseSprites(nullptr); }

    // The largest picture side the sink can hold (a renderer's largest texture); larger
    // sprites are drawn from a copy shrunk to fit, said once. The window draws no larger frame.
    virtual int maxSide() const { return kMaxPictureSide; }

  protected:
    // Takes over s (ARGB8888) as p; false when it cannot (s is freed either way).
    virtual bool adopt(SDL_Surface* s, Picture& p) = 0;
    virtual void release(Picture& p) = 0;
    // Frees every picture; a sink calls it from its destructor, while adopt still works.
    void releaseAll();

  private:
    struct TextKey {
        std::string text;
        int px;
        uint32_t fill, outline;
        int wrap;
        int align;
        // Spelt out: the web build's standard library has no <=> for std::string.
        bool operator<(const TextKey& o) const {
            return std::tie(text, px, fill, outline, wrap, align) <
                   std::tie(o.text, o.px, o.fill, o.outline, o.wrap, o.align);
        }
    };
    struct TextPicture {
        Picture p;
        bool ok = false;
        long usedAt = 0;
    };
    struct SpritePicture {
        Picture p;
        bool ok = false;
    };
    // A sprite's file decoded (on any thread), at the scale asked for, from the nearest sprite set.
    struct Decoded {
        std::string file, err;
        SDL_Surface* surface = nullptr;
        float fromScale = 1; // the set it was decoded from
        bool badName = false;
    };
    static Decoded decodeSprite(const std::string& name, float scale, bool sets);
    const Picture* finishSprite(const SpriteUse& use, Decoded d); // on the sink's thread
    struct Run {
        std::string text;
        bool rtl = false;
    };
    struct StackFont {
        std::string file;
        float scale = 1;
        std::string bytes;   // the file, read once through the checked reader; its fonts read it
        bool broken = false; // not a font: said once, and no size is tried again
        // The file opened once, and what it is set to now (each use sets what it needs).
        TTF_Font* face = nullptr;
        int size = 0, outline = 0;
        int rtl = -1; // the direction last set: -1 none yet, 0 left to right, 1 right to left
    };
    void lookForFonts();
    size_t fontFor(const std::string& text);
    // The font of the stack at that place, opened once, whatever it is set to: for which
    // characters it has. Null without one.
    TTF_Font* face(size_t which);
    // That font set to draw or measure at px pixels, with that outline and direction: good
    // until the next call.
    TTF_Font* font(size_t which, int px, int outline, bool rtl);
    void setDirection(TTF_Font* f, bool rtl, bool wasRtl);
    static std::vector<Run> runsOf(const std::string& line);
    int lineWidth(size_t which, int px, const std::string& line);
    std::vector<std::string> wrapLine(size_t which, int px, const std::string& para, int wrap);
    std::vector<std::string> layoutLines(size_t which, int px, const std::string& text, int wrap);
    SDL_Surface* renderLine(size_t which, int px, int outline, const std::string& line, SDL_Color fill,
                            SDL_Color edge);
    SDL_Surface* render(const TextKey& key);

    void releaseSprites(const std::set<std::string>* keep);
    void dropUnusedTexts();

    long frame_ = 0;
    float scale_ = 1;
    std::string scene_;
    std::map<std::string, SpritePicture> sprites_;
    std::map<TextKey, TextPicture> texts_;
    std::vector<StackFont> stack_;
    bool fontLooked_ = false;
    bool unshapedSaid_ = false;
    bool ttf_ = false;
    bool sets_ = false;
};

// Decodes a PNG of the data folder as a 32-bit ARGB surface: read through the checked reader (a
// regular file of at most kMaxPictureBytes), its header's size checked before anything is
// decoded, decoded from memory. Null with the reason in err.
SDL_Surface* decodePng(const std::string& file, std::string& err);

// Straight corners: a picture drawn upright (possibly mirrored) through a plain copy.
inline bool upright(Vec2 p0, Vec2 p1, Vec2 p2) {
    return p1.y == p0.y && p2.x == p0.x;
}
// Squashed to nothing, or not a number: nothing to draw.
inline bool squashed(Vec2 p0, Vec2 p1, Vec2 p2) {
    float cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    return std::fabs(cross) < 1e-3f || !std::isfinite(cross);
}

} // namespace pt
