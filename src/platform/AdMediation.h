// Ad-mediation stand-in: what the phone's ad-mediation package does for the game, on a desktop.
// One package object for the run. It keeps the user-consent decision in a store of its own,
// becomes ready after a configured number of initialise calls (or seconds), shows interstitials
// as a full-screen card with a close button, rewarded videos as a card with a countdown, and
// banners as a strip at the top or bottom edge. A request that names no network is served by
// AdMob, Chartboost and Vexa in turn, and the card says which. Behaviour comes from a JSON file
// (--ads-config):
//   { "readyAfterAttempts": 2, "readyAfterSeconds": null, "interstitialFill": true,
//     "rewardedFill": true, "rewardedSeconds": 5, "autoCloseSeconds": 1.0, "closeEarly": false,
//     "failInitialise": false, "bannerPosition": null }
// bannerPosition ("top" or "bottom") is where the network draws every banner, whatever edge the
// game asks for, as a mediation dashboard can decide; null or absent: the edge asked for.
// Headless, cards close themselves after autoCloseSeconds (a rewarded video runs to its end,
// or closes early when closeEarly is set). Every request is journaled as an "ad" event.
// Depends on the engine (objects, UI components, preferences, journal).
#pragma once

#include "engine/Components.h"
#include "engine/Prefs.h"

#include <functional>
#include <string>

namespace pt {

struct AdConfig {
    int readyAfterAttempts = 2;
    double readyAfterSeconds = -1; // < 0: not used
    bool interstitialFill = true;
    bool rewardedFill = true;
    double rewardedSeconds = 5;
    double autoCloseSeconds = 1.0;
    bool closeEarly = false;
    bool failInitialise = false;
    int bannerPosition = -1; // 0 top, 1 bottom, -1: the edge the game asks for
};

class AdMediation {
  public:
    static AdMediation& Instance();
    // Reads the configuration; throws std::runtime_error naming the file and the problem.
    void configure(const std::string& configFile, const std::string& storeFile);
    void reset(); // forget everything (tests)

    bool isConsentSet() const;
    void setConsent(bool accepted);
    bool consent() const;

    void initialize();
    static bool isInitialized();

    void showInterstitial();
    void showInterstitial(int advertiser);
    bool isInterstitialAvailable() const;
    void showRewarded(std::function<void(bool)> done);
    void showRewarded(int advertiser, std::function<void(bool)> done);
    void showBanner(int position, int type);
    void hideBanner();
    bool isBannerOnScreen() const;
    // Where the banner on screen is: 0 top, 1 bottom, -1 none. Its strip is the full width of
    // the reference screen and kBannerHeight reference pixels high.
    int bannerEdge() const;
    static constexpr float kBannerHeight = 150;

    // Called by the overlay's close button and timers.
    void closeCard(bool byPlayer);
    // An interstitial or a rewarded video is on screen.
    bool cardOnScreen() const { return bool(card_); }
    const AdConfig& config() const { return cfg_; }

  private:
    void openCard(const std::string& kind, int advertiser, std::function<void(bool)> done);
    // The network that serves a mediated request (one after another).
    int pickNetwork();
    int mediated_ = 0;
    AdConfig cfg_;
    Prefs store_;
    int attempts_ = 0;
    double firstAttemptAt_ = -1;
    bool initialized_ = false;
    Ref<Object> card_, banner_;
    int bannerEdge_ = -1;
    std::function<void(bool)> rewardDone_;
    double cardOpenedAt_ = 0;
};

// The card's own behaviour: close button, countdown, headless auto-close.
class AdCard : public Component {
  public:
    AdCard() { needs_ = kNeedsUpdate; }
    bool rewarded = false;
    float seconds = 0; // rewarded: length of the video
    float autoClose = -1;
    Ref<Text> countdown;
    void Close();
    void update() override;
    double nextFrameAt(double now) const override; // the countdown's next second, the auto-close
    static void describe(TypeBuilder<AdCard>& b);

  private:
    float age_ = 0;
};

} // namespace pt
