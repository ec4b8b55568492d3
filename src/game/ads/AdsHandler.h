// AdsHandler: the game's one entry to the ad-mediation package. The scene-placed coordinator
// sets consent when no decision is stored, keeps initialising until the package is ready, runs
// the interstitial timer and survives scene loads. Instance() hands out a bare coordinator for
// the show and hide operations, which work on class-wide state only.
#pragma once

#include "engine/Object.h"
#include "engine/Sequence.h"

#include <functional>
#include <memory>

namespace pt {

template <class T> class TypeBuilder;

class AdsHandler : public Component {
  public:
    AdsHandler() { needs_ = kNeedsUpdate; }
    bool isBannerOnTop = false;
    bool isBannerShow = true;

    static AdsHandler& Instance();
    static Ref<AdsHandler> instance;
    static bool isbanerOn_Top;
    static bool isBanner_show;
    static bool appopen_opend;
    static bool isVexa;
    static float timeStore;

    void ShowIntestitial();
    void ShowIntestitialAterTime(float time);
    void ShowShuffleVexaAdmob();
    void ShowIntestitialADmob();
    void ShowIntestitialVexa();
    void ShowChartboost();
    void ShowRewardedVideo();
    void ShowRewardedVideoAdmob();
    void CloseMethod(bool result);
    void ShowBanner();
    void RemoveBanner();

    void awake() override;
    void update() override;
    static void describe(TypeBuilder<AdsHandler>& b);
    // Class-wide state back to a fresh run (tests).
    static void resetClassState();

  private:
    Sequence InitRetry();
    static std::unique_ptr<AdsHandler> bare_;
};

// Hides the banner while its object is active; asks for it again when the object goes.
class RemoveBannerOnAwake : public Component {
  public:
    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<RemoveBannerOnAwake>& b);
};

// Shows a rewarded video and runs the caller's action only when the reward was earned.
class RewardedVideoAdsSingle : public Component {
  public:
    static Ref<RewardedVideoAdsSingle> instance;
    std::function<void()> cp;
    void ShowRewardeVideo(std::function<void()> cp1);
    void CompleteMethod(bool result);
    void awake() override;
    static void describe(TypeBuilder<RewardedVideoAdsSingle>& b);
};

// The ads test panel: empty button handlers and a reward that hides one object.
class adsTestScript : public Component {
  public:
    Ref<Object> _Reward;
    void showbanner() {}
    void hidebaner() {}
    void showinterstitial() {}
    void showrewarded() {}
    void reward();
    static void describe(TypeBuilder<adsTestScript>& b);
};

} // namespace pt
