// AdsHandler and its companions.
#include "AdsHandler.h"

#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "platform/AdMediation.h"

namespace pt {

namespace {
// Turns the game's requests for banners, interstitials and rewarded videos into calls on the
// single AdMediation object. The scene's AdsHandler copies its banner settings into static members
// on awake and counts time there each frame, so whichever handler Instance() returns works from
// the same state. Components that hide or restore the banner go through Instance(), while
// RewardedVideoAdsSingle speaks to the mediation directly and keeps its caller's callback until
// the video ends.
constexpr int kAdMob = 0, kChartboost = 3, kVexa = 4;
constexpr int kTop = 0, kBottom = 1, kStandardBanner = 0;
AdMediation& ads() {
    return AdMediation::Instance();
}
} // namespace

Ref<AdsHandler> AdsHandler::instance;
bool AdsHandler::isbanerOn_Top = false;
bool AdsHandler::isBanner_show = false;
bool AdsHandler::appopen_opend = false;
bool AdsHandler::isVexa = false;
float AdsHandler::timeStore = 0;
std::unique_ptr<AdsHandler> AdsHandler::bare_;

// Clears the statics but keeps bare_, which the next Instance() call picks up again if no other
// handler has been set.
void AdsHandler::resetClassState() {
    instance = nullptr;
    isbanerOn_Top = isBanner_show = appopen_opend = isVexa = false;
    timeStore = 0;
}

AdsHandler& AdsHandler::Instance() {
    if (AdsHandler* a = instance.get()) return *a;
    // A bare coordinator: not on a scene object, no frames, no sequences.
    if (!bare_) bare_ = std::make_unique<AdsHandler>();
    instance = bare_.get();
    return *bare_;
}

void AdsHandler::awake() {
    // Keeping the object across scene loads lets update() go on counting towards the next timed
    // interstitial.
    world().dontDestroyOnLoad(object());
    if (!ads().isConsentSet()) ads().setConsent(true);
    ads().initialize();
    if (isBannerShow) {
        isBanner_show = true;
        isbanerOn_Top = isBannerOnTop;
    } else {
        // isbanerOn_Top can stay as it was, since ShowBanner returns before reading it while
        // isBanner_show is false.
        isBanner_show = false;
    }
    appopen_opend = false;
    startSequence(*this, InitRetry());
}

// Each run tries once, waits two seconds and starts a fresh run if the mediation is still not
// ready, so the retries go on without a limit and end at the first success.
Sequence AdsHandler::InitRetry() {
    if (!AdMediation::isInitialized()) ads().initialize();
    co_await wait(2);
    if (!AdMediation::isInitialized()) startSequence(*this, InitRetry());
}

void AdsHandler::update() {
    timeStore += world().deltaTime;
}

void AdsHandler::ShowIntestitial() {
    timeStore = 0;
    ads().showInterstitial();
}

// The test is strict: at exactly 60 nothing is shown, at 60.1 the ad is requested and
// ShowIntestitial puts the count back to 0. The calls that name a network leave the count alone.
void AdsHandler::ShowIntestitialAterTime(float) {
    if (timeStore > 60) ShowIntestitial();
}

void AdsHandler::ShowShuffleVexaAdmob() {
    auto& prefs = World::current().prefs;
    // Counted before it is read, so from an empty count the first call sees 1 and takes kAdMob,
    // the second sees 2 and takes kVexa, and so on in turn.
    prefs.addCount("AdsCount", 1);
    if (prefs.getCount("AdsCount") % 2 != 0) {
        logInfo("Admob ad");
        ads().showInterstitial(kAdMob);
    } else {
        logInfo("Vexa ad");
        ads().showInterstitial(kVexa);
    }
}

void AdsHandler::ShowIntestitialADmob() {
    ads().showInterstitial(kAdMob);
}
void AdsHandler::ShowIntestitialVexa() {
    ads().showInterstitial(kVexa);
}

void AdsHandler::ShowChartboost() {
    if (ads().isInterstitialAvailable()) ads().showInterstitial(kChartboost);
}

void AdsHandler::ShowRewardedVideo() {
    // The handler is looked up when the video ends instead of being captured now, so the callback
    // does not hold a pointer to this one.
    ads().showRewarded([](bool r) { Instance().CloseMethod(r); });
}

void AdsHandler::ShowRewardedVideoAdmob() {
    ads().showRewarded(kAdMob, [](bool r) { Instance().CloseMethod(r); });
}

void AdsHandler::CloseMethod(bool) {}

void AdsHandler::ShowBanner() {
    if (!isBanner_show || ads().isBannerOnScreen()) return;
    ads().showBanner(isbanerOn_Top ? kTop : kBottom, kStandardBanner);
}

// Leaves isBanner_show as it is, so a later ShowBanner can bring the banner back.
void AdsHandler::RemoveBanner() {
    ads().hideBanner();
}

void AdsHandler::describe(TypeBuilder<AdsHandler>& b) {
    b.field("isBannerOnTop", &AdsHandler::isBannerOnTop)
        .field("isBannerShow", &AdsHandler::isBannerShow)
        .op("ShowIntestitial", &AdsHandler::ShowIntestitial)
        // The delay is not part of the test (the threshold is the constant 60 s); bound with 60.
        .op("ShowIntestitialAterTime", &AdsHandler::ShowIntestitialAterTime, 60.f)
        .op("ShowShuffleVexaAdmob", &AdsHandler::ShowShuffleVexaAdmob)
        .op("ShowIntestitialADmob", &AdsHandler::ShowIntestitialADmob)
        .op("ShowIntestitialVexa", &AdsHandler::ShowIntestitialVexa)
        .op("ShowChartboost", &AdsHandler::ShowChartboost)
        .op("ShowRewardedVideo", &AdsHandler::ShowRewardedVideo)
        .op("ShowRewardedVideoAdmob", &AdsHandler::ShowRewardedVideoAdmob)
        .op("ShowBanner", &AdsHandler::ShowBanner)
        .op("RemoveBanner", &AdsHandler::RemoveBanner);
}

void RemoveBannerOnAwake::onEnable() {
    AdsHandler::Instance().RemoveBanner();
}
void RemoveBannerOnAwake::onDisable() {
    AdsHandler::Instance().ShowBanner();
}
// Nothing to set from a scene: the component acts only by being enabled and disabled.
void RemoveBannerOnAwake::describe(TypeBuilder<RemoveBannerOnAwake>&) {}

Ref<RewardedVideoAdsSingle> RewardedVideoAdsSingle::instance;

void RewardedVideoAdsSingle::awake() {
    instance = this;
}

void RewardedVideoAdsSingle::ShowRewardeVideo(std::function<void()> cp1) {
    logInfo("show RewardedVideo");
    // One callback is held at a time, so a second request made before the first video ends
    // replaces it.
    cp = std::move(cp1);
    // The Ref is tested in the callback because the component may be destroyed while the video is
    // playing.
    Ref<RewardedVideoAdsSingle> self = this;
    ads().showRewarded([self](bool r) {
        if (self) self->CompleteMethod(r);
    });
}

void RewardedVideoAdsSingle::CompleteMethod(bool result) {
    if (result && cp) cp();
}

void RewardedVideoAdsSingle::describe(TypeBuilder<RewardedVideoAdsSingle>&) {}

void adsTestScript::reward() {
    _Reward->setActive(false);
}

void adsTestScript::describe(TypeBuilder<adsTestScript>& b) {
    b.field("_Reward", &adsTestScript::_Reward)
        .op("showbanner", &adsTestScript::showbanner)
        .op("hidebaner", &adsTestScript::hidebaner)
        .op("showinterstitial", &adsTestScript::showinterstitial)
        .op("showrewarded", &adsTestScript::showrewarded)
        .op("reward", &adsTestScript::reward);
}

} // namespace pt
