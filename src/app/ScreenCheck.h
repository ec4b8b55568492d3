// ScreenCheck: the part of `pairtales --check` that lays every UI scene out at the shapes of
// today's phones and a tablet and looks at what the player can press and read there: each
// pressable inside the safe area, clear of a bottom banner and of every other pressable, at
// least 44 CSS pixels on its shorter side; each text at least 12 CSS pixels high and at least
// 4.5:1 in contrast against what is drawn behind it. States that a scene opens later (the level
// list, the settings card, the complete panel) are opened for it; the cards the platform builds
// in code (the consent form, the adverts) are looked at the same way.
// Depends on the engine, its offscreen frames and the game's safe areas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pt {

class Object;
class OffscreenFrame;
class World;

// One screen shape: its size in pixels and how many CSS pixels wide a browser calls it.
struct CheckShape {
    const char* name;
    int w, h;
    float cssWidth;
};
inline constexpr CheckShape kCheckShapes[] = {
    {"1080x2340", 1080, 2340, 360},
    {"1170x2532", 1170, 2532, 390},
    {"1536x2048", 1536, 2048, 768},
    {"2400x1080", 2400, 1080, 844},
};
inline constexpr float kMinTouchCss = 44, kMinTextCss = 12, kMinContrast = 4.5f;

// The size of the picture the contrast of texts is judged on for a shape: the same shape
// exactly (the screen's pixels divided by a whole number), about its size in CSS pixels.
void contrastFrameSize(const CheckShape& shape, int& w, int& h);

// WCAG's contrast ratio of two colours (0xRRGGBB each), from 1 to 21.
float contrastRatio(uint32_t a, uint32_t b);

// Checks the scene loaded in w (laid out at the shape of w's screen) in each of its states;
// problem(object, what) for each finding. The world is stepped while states are opened. With a
// frame (of contrastFrameSize), each text's contrast is judged too: the scene drawn with every
// text hidden, the text's colour against the median of the pixels under its lines.
void checkScreenShape(World& w, const CheckShape& shape,
                      const std::function<void(const Object& o, const std::string& what)>& problem,
                      OffscreenFrame* frame = nullptr);

// Checks a card built in code and shown over the scene loaded in w (the consent form, an
// advert) as a scene's own panels are checked: its pressables and its texts, their contrast
// judged in frame when one is given; with bannerBeneath, clear of a bottom banner too. `state`
// ends each finding (" with the consent form open").
void checkCardShape(World& w, const CheckShape& shape, const Object& card, const std::string& state,
                    bool bannerBeneath,
                    const std::function<void(const Object& o, const std::string& what)>& problem,
                    OffscreenFrame* frame = nullptr);

} // namespace pt
