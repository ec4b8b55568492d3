// The platform stand-ins' component types, by the names scene files use.
#include "PlatformTypes.h"

#include "AdMediation.h"
#include "ConsentService.h"
#include "DragTranslate.h"

#include "engine/Registry.h"

namespace pt {

void registerPlatformTypes() {
    auto& r = Registry::get();
    r.add<AdCard>("AdCard");
    r.add<ConsentCard>("ConsentCard");
    r.add<DragTranslate>("DragTranslate");
}

} // namespace pt
