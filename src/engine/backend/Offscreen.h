// Offscreen frames: the world's draw list (the one a window draws) rasterised into a software
// surface, for screenshots, tests and benchmarks. Needs no video device. This header keeps SDL
// out of its users; PNGs are read back through the same image library that writes them.
// Depends on World.h.
#pragma once

#include "engine/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;

namespace pt {

// A picture: 0xAARRGGBB pixels, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class OffscreenFrame {
  public:
    // threads: bands drawn at once; 0 picks from the machine (at most 8).
    explicit OffscreenFrame(int width = int(kScreenW), int height = int(kScreenH), int threads = 0);
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    // The size of the next draws; the sink and the pictures it holds stay (one frame serves
    // screens of several shapes without decoding every sprite again).
    void resize(int width, int height);
    // Draws the current frame; false with the reason in err when the surface cannot be made.
    bool draw(const World& w, std::string& err);
    bool savePng(const std::string& file, std::string& err) const;
    // The pixels of the last draw (empty before the first).
    Picture picture() const;
    // The size a text takes in reference pixels at fontSize, laid out as it is drawn in a box
    // boxWidth wide, and its lines; {-1, -1} when no font can be opened.
    Vec2 measureText(const std::string& text, int fontSize, bool outlined, float boxWidth, int& lineCount);
    // The characters of a text that the font drawing it lacks.
    std::vector<uint32_t> missingGlyphs(const std::string& text);

  private:
    struct Impl; // the surface and its sink, each made when first needed
    std::unique_ptr<Impl> impl_;
};

// Writes a surface as a PNG: encoded in memory, then every write and the close checked (the image
// library's own file writer does not report a failed close, so a full disk went unnoticed).
bool writePng(SDL_Surface* surface, const std::string& file, std::string& err);

// Reads a PNG back; false with the reason in err.
bool loadPng(const std::string& file, Picture& out, std::string& err);

} // namespace pt
