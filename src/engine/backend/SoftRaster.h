// SoftRaster: textured quads drawn straight into a 32-bit ARGB frame, for offscreen frames.
// SDL's software renderer draws a turned or tinted quad through its generic per-pixel path (a
// frame of the fire level took 30 ms that way); here each quad is an affine map sampled at the
// nearest texel and blended over the opaque frame, and the frame is cut into horizontal bands
// drawn on a few threads. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <vector>

namespace pt::soft {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Straight-alpha ARGB pixels; opaque when no pixel has alpha below 255.
struct Image {
    const uint32_t* px = nullptr;
    int w = 0, h = 0, pitch = 0; // pitch in pixels
    bool opaque = false;
};

struct Quad {
    const Image* img = nullptr;                 // null: a plain colour
    float sx = 0, sy = 0, sw = 0, sh = 0;       // texels of img
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;       // target pixels: top-left, top-right
    float x2 = 0, y2 = 0;                       // bottom-left; the fourth corner follows
    uint8_t r = 255, g = 255, b = 255, a = 255; // tint
    Rect clip;
};

// An opaque ARGB frame.
struct Frame {
    uint32_t* px = nullptr;
    int w = 0, h = 0, pitch = 0; // pitch in pixels
};

void fill(const Frame& f, Rect r, uint32_t argb);
// Draws the quads in order; threads <= 1 draws on the caller's thread only.
void draw(const Frame& f, const std::vector<Quad>& quads, int threads);

} // namespace pt::soft
