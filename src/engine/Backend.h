// Backend factory: the SDL window, or the headless backend that draws only for screenshots.
#pragma once

#include "World.h"

#include <memory>
#include <string>

namespace pt {

// On failure returns null and says why in err (for example: no display).
std::unique_ptr<Backend> makeBackend(bool headless, std::string& err);

} // namespace pt
