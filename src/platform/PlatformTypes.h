// Registers the platform stand-ins' component types (ad and consent cards, drag-translate) with
// the engine's registry, by the names scene files use. The game calls it from its own
// registration, so a scene sees one set of types.
#pragma once

namespace pt {
void registerPlatformTypes();
}
