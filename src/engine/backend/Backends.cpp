// Backend factory (temporary: headless without drawing).
#include "engine/Backend.h"

namespace pt {

std::unique_ptr<Backend> makeBackend(bool headless, std::string& err) {
    if (!headless) {
        err = "no window backend yet; use --headless";
        return nullptr;
    }
    return std::make_unique<Backend>();
}

} // namespace pt
