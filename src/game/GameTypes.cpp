// The game's component types, by the names scene files use.
#include "GameTypes.h"

#include "ads/AdsHandler.h"
#include "ads/HouseAds.h"
#include "ads/consentScript.h"
#include "core/GameManager.h"
#include "core/HintManager.h"
#include "core/KeyboardFocus.h"
#include "core/LevelEssentials.h"
#include "core/LevelList.h"
#include "core/PreMainMenu.h"
#include "core/SafeArea.h"
#include "core/Splash.h"
#include "effects/ButtonEffect.h"
#include "effects/OrderShuffling.h"
#include "effects/RotationEffect.h"
#include "effects/StoryFrame.h"
#include "engine/Registry.h"
#include "feedback/SoundManager.h"
#include "levels/BabyCryingLevel.h"
#include "levels/BoyEscapeLevel.h"
#include "levels/CycleRaceLevel.h"
#include "levels/HungryBoyLevel.h"
#include "levels/JeepFuelLevel.h"
#include "levels/KeyDoorLevel.h"
#include "levels/LipStickLevel.h"
#include "levels/MoveTrack.h"
#include "levels/ObjectSelection.h"
#include "levels/PurposeAnimEvent.h"
#include "levels/PurposeLevel.h"
#include "levels/RobberLevel.h"
#include "levels/RobberyAnimEvent.h"
#include "levels/SurprisingBoxLevel.h"
#include "levels/UmbrellaLevel.h"
#include "levels/WeddingLevel.h"
#include "mechanics/DragAndDrop.h"
#include "mechanics/LipStickFunctionality.h"
#include "platform/PlatformTypes.h"

namespace pt {

// Fills the engine's one shared Registry with the game's components, pairing each C++ type with
// the string that scene files use for it. The engine's own Registry::get() supplies the table, so
// nothing is returned and the caller only has to run this before a scene that names these types is
// loaded. Screens, ads and effects come first, then the level scripts with their helpers, and last
// the types that the platform code registers for itself. A new component needs its header included
// above and a line here.
void registerGameTypes() {
    auto& r = Registry::get();
    // The string is the key and is independent of the C++ name: a class can be renamed freely, but
    // changing the string means changing the scene files that use it.
    r.add<GameManager>("GameManager");
    r.add<LevelEssentials>("LevelEssentials");
    r.add<HintManager>("HintManager");
    r.add<SoundManager>("SoundManager");
    r.add<Splash>("Splash");
    r.add<PreMainMenu>("PreMainMenu");
    r.add<SafeArea>("SafeArea");
    r.add<LevelList>("LevelList");
    r.add<FocusRing>("FocusRing");
    r.add<StoryFrame>("StoryFrame");
    r.add<AdsHandler>("AdsHandler");
    r.add<RemoveBannerOnAwake>("RemoveBannerOnAwake");
    r.add<RewardedVideoAdsSingle>("RewardedVideoAdsSingle");
    r.add<adsTestScript>("adsTestScript");
    r.add<consentScript>("consentScript");
    r.add<gifAds>("gifAds");
    r.add<VideoAdsScript>("VideoAdsScript");
    r.add<OrderShuffling>("OrderShuffling");
    r.add<RotationEffect>("RotationEffect");
    r.add<ButtonEffect>("ButtonEffect");
    // Level scripts, one a level.
    r.add<ObjectSelection>("ObjectSelection");
    r.add<UmbrellaLevel>("UmbrellaLevel");
    r.add<KeyDoorLevel>("KeyDoorLevel");
    r.add<BabyCryingLevel>("BabyCryingLevel");
    r.add<BoyEscapeLevel>("BoyEscapeLevel");
    r.add<CycleRaceLevel>("CycleRaceLevel");
    r.add<MoveTrack>("MoveTrack");
    r.add<JeepFuelLevel>("JeepFuelLevel");
    r.add<RobberLevel>("RobberLevel");
    r.add<RobberyAnimEvent>("RobberyAnimEvent");
    r.add<HungryBoyLevel>("HungryBoyLevel");
    r.add<DragAndDrop>("DragAndDrop");
    r.add<LipStickLevel>("LipStickLevel");
    r.add<LipStickFunctionality>("LipStickFunctionality");
    r.add<WeddingLevel>("WeddingLevel");
    r.add<PurposeLevel>("PurposeLevel");
    r.add<PurposeAnimEvent>("PurposeAnimEvent");
    r.add<SurprisingBoxLevel>("SurprisingBoxLevel");
    // The platform's types are listed in their own function, so this one call is enough for
    // callers of registerGameTypes.
    registerPlatformTypes();
}

} // namespace pt
