// Splash: the banner, then the menu.
#include "Splash.h"

#include "engine/Registry.h"
#include "engine/World.h"
#include "game/ads/AdsHandler.h"

namespace pt {

// Enabling the object starts Call, which asks for the banner, waits, and hands over to _call for
// the scene load.
void Splash::onEnable() {
    over = false;
    startSequence(*this, Call());
}

Sequence Splash::Call() {
    AdsHandler::Instance().ShowBanner();
    co_await wait(0.3f);
    // Setting over during the 0.3 s wait cancels the load; CallNewLevel starts _call without this
    // check.
    if (!over) startSequence(*this, _call());
}

Sequence Splash::_call() {
    co_await wait(0.7f);
    World& w = world();
    if (w.buildList().size() > 1) w.requestLoad(w.buildList()[1]);
}

void Splash::CallNewLevel() {
    startSequence(*this, _call());
}

void Splash::describe(TypeBuilder<Splash>& b) {
    b.field("over", &Splash::over).op("CallNewLevel", &Splash::CallNewLevel);
}

} // namespace pt
