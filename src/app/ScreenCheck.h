// ScreenCheck: the part of `pairtales --check` that lays every UI scene out at the shapes of
// today's phones and a tablet and looks at what the player can press and read there: each
// pressable inside the safe area, clear of a bottom banner and of every other pressable, at
// least 44 CSS pixels on its shorter side; each text at least 12 CSS pixels high. States that a
// scene opens later (the level list, the settings card, the complete panel) are opened for it.
// Depends on the engine and the game's safe areas.
#pragma once

#include <functional>
#include <string>

namespace pt {

class Object;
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
inline constexpr float kMinTouchCss = 44, kMinTextCss = 12;

// Checks the scene loaded in w (laid out at the shape of w's screen) in each of its states;
// problem(object, what) for each finding. The world is stepped while states are opened.
void checkScreenShape(World& w, const CheckShape& shape,
                      const std::function<void(const Object& o, const std::string& what)>& problem);

} // namespace pt
