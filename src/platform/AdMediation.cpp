// Ad-mediation stand-in: cards, banners, consent and initialisation.
#include "AdMediation.h"

#include "ConsentService.h"
#include "Overlay.h"

#include "engine/Checked.h"
#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace pt {

// The networks behind the mediation: advertiser number, the name the journal gives, the name a
// card shows. A mediated request is served by them in turn, as a waterfall that rotates would.
struct Network {
    // The number callers ask for, not an index into kNetworks: the numbers have gaps.
    int advertiser;
    const char* key;
    const char* title;
};
// The order of the entries is the order in which mediated requests are served.
static constexpr Network kNetworks[] = {
    {0, "admob", "AdMob"}, {3, "chartboost", "Chartboost"}, {4, "vexa", "Vexa"}};

static std::string advertiserName(int a) {
    for (const Network& n : kNetworks)
        if (n.advertiser == a) return n.key;
    // A number outside the table still gets a name: 7 becomes "network 7".
    return "network " + std::to_string(a);
}

static std::string advertiserTitle(int a) {
    for (const Network& n : kNetworks)
        if (n.advertiser == a) return n.title;
    return "Network " + std::to_string(a);
}

int AdMediation::pickNetwork() {
    // The counter starts at 0 after reset, so the entries come in the order 0, 1, 2 and then 0
    // again.
    const Network& n = kNetworks[size_t(mediated_++) % std::size(kNetworks)];
    return n.advertiser;
}

AdMediation& AdMediation::Instance() {
    static AdMediation m;
    return m;
}

void AdMediation::reset() {
    cfg_ = {};
    attempts_ = 0;
    // A negative time marks that no attempt has been made; 0 would be a valid world time.
    firstAttemptAt_ = -1;
    initialized_ = false;
    card_ = nullptr;
    banner_ = nullptr;
    bannerEdge_ = -1;
    rewardDone_ = nullptr;
    mediated_ = 0;
}

void AdMediation::configure(const std::string& file, const std::string& storeFile) {
    // Back to the defaults first: a setting the file does not name keeps its default and not the
    // value of an earlier configuration.
    reset();
    store_.journaled = false;
    store_.kind = "ad network's store";
    store_.open(storeFile);
    // Without a configuration file the defaults stand, and the consent store is already open.
    if (file.empty()) return;
    nlohmann::json j = readConfigObject(file, "ad configuration");
    // A wrong value or an unknown name throws at once, so a misspelt setting cannot pass
    // unnoticed. Settings read before it stay in cfg_.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string k = it.key();
        const nlohmann::json& v = it.value();
        auto num = [&](double& out) {
            if (!jsonSeconds(v))
                throw std::runtime_error(file + ": '" + k +
                                         "' must be a number of seconds from 0 to 1000000");
            out = v.get<double>();
        };
        auto flag = [&](bool& out) {
            if (!v.is_boolean()) throw std::runtime_error(file + ": '" + k + "' must be true or false");
            out = v.get<bool>();
        };
        if (k == "readyAfterAttempts") {
            // The range is checked before the conversion, so the number fits an int.
            if (!jsonIntIn(v, 0, INT32_MAX))
                throw std::runtime_error(file + ": 'readyAfterAttempts' must be a whole number from 0 to " +
                                         std::to_string(INT32_MAX));
            cfg_.readyAfterAttempts = v.get<int>();
        } else if (k == "readyAfterSeconds") {
            // null keeps the default. Any number accepted here is 0 or more, which makes
            // initialize go by time instead of by attempts.
            if (!v.is_null()) num(cfg_.readyAfterSeconds);
        } else if (k == "interstitialFill")
            flag(cfg_.interstitialFill);
        else if (k == "rewardedFill")
            flag(cfg_.rewardedFill);
        else if (k == "rewardedSeconds")
            num(cfg_.rewardedSeconds);
        else if (k == "autoCloseSeconds")
            num(cfg_.autoCloseSeconds);
        else if (k == "closeEarly")
            flag(cfg_.closeEarly);
        else if (k == "failInitialise")
            flag(cfg_.failInitialise);
        else if (k == "bannerPosition") {
            // null forces no edge, so showBanner keeps the position its caller gives.
            if (v.is_null()) continue;
            if (v != "top" && v != "bottom")
                throw std::runtime_error(file + ": 'bannerPosition' must be \"top\", \"bottom\" or null");
            // The same numbers showBanner uses: 0 for top, 1 for bottom.
            cfg_.bannerPosition = v == "top" ? 0 : 1;
        } else
            throw std::runtime_error(file + ": unknown setting '" + k + "'");
    }
}

// Tells a stored refusal, which is 0, from no answer at all; consent() reads only the number.
bool AdMediation::isConsentSet() const {
    return store_.has("consent");
}
bool AdMediation::consent() const {
    return store_.getInt("consent") != 0;
}

void AdMediation::setConsent(bool accepted) {
    journal().write("ad", {{"op", "setConsent"}, {"value", accepted}});
    store_.setInt("consent", accepted ? 1 : 0);
}

void AdMediation::initialize() {
    double now = World::current().time;
    ++attempts_;
    if (firstAttemptAt_ < 0) firstAttemptAt_ = now;
    journal().write("ad", {{"op", "initialize"}, {"attempt", attempts_}});
    // Calls made after initialisation, or while failure is configured, are still counted and
    // journaled above.
    if (initialized_ || cfg_.failInitialise) return;
    // By count, readyAfterAttempts 3 succeeds on the third call. By time, with 5 seconds and a
    // first attempt at 2, a call at 6 is too early and one at 7 succeeds. The test runs only
    // inside this call, so a caller has to keep trying for time to take effect.
    bool byCount = cfg_.readyAfterSeconds < 0 && attempts_ >= cfg_.readyAfterAttempts;
    bool byTime = cfg_.readyAfterSeconds >= 0 && now - firstAttemptAt_ >= cfg_.readyAfterSeconds;
    if (byCount || byTime) {
        initialized_ = true;
        journal().write("ad", {{"op", "ready"}});
    }
}

bool AdMediation::isInitialized() {
    return Instance().initialized_;
}

bool AdMediation::isInterstitialAvailable() const {
    return initialized_ && cfg_.interstitialFill;
}

// Builds a card over everything: dim, panel, label, close button.
void AdMediation::openCard(const std::string& kind, int advertiser, std::function<void(bool)> done) {
    World& w = World::current();
    // There is one card at a time: a card still open is removed before the new one is built.
    overlay::remove(card_.get());
    Object& root = overlay::make("AdCard", 100, 0.8f);
    Object& panel = overlay::image(root, "Panel", "ui_settings_panel", {860, 900}).object();
    overlay::fitCard(panel, 150); // a banner may stay on screen beneath
    // The kind in the card's header band, the network that serves it in the body.
    Text& title = overlay::label(panel, "Title", "", {700, 110}, 64, {0, 372, 0}, {1, 1, 1, 1});
    title.outline = {0.23f, 0.16f, 0.23f, 1};
    title.setKey(kind == "rewarded" ? "ad.rewarded" : "ad.advert");
    overlay::label(panel, "Label", "", {700, 200}, 64, {0, 40, 0})
        .setKey("ad.from", advertiserTitle(advertiser));
    Text& ct = overlay::label(panel, "Countdown", "", {700, 120}, 56, {0, -220, 0});
    // 140 across: 44 CSS px on a phone 360 CSS px wide, and on a phone turned.
    overlay::button(panel, "CloseButton", "ui_close", {140, 140}, {370, 390, 0}, "", root, "AdCard.Close");
    auto* card = root.addComponent<AdCard>();
    card->rewarded = kind == "rewarded";
    card->seconds = float(cfg_.rewardedSeconds);
    card->countdown = &ct;
    // Only a headless run sets autoClose here. With rewardedSeconds 10, closeEarly gives 5, so
    // closeCard finds the time too short and reports false; without closeEarly the card closes at
    // 10 and the reward is earned.
    if (w.backend && w.backend->headless())
        card->autoClose =
            float(card->rewarded ? (cfg_.closeEarly ? cfg_.rewardedSeconds / 2 : cfg_.rewardedSeconds)
                                 : cfg_.autoCloseSeconds);
    root.setActive(true);
    card_ = &root;
    rewardDone_ = std::move(done);
    // closeCard measures the reward from this world time, not from the card's own age.
    cardOpenedAt_ = w.time;
    journal().write("ad", {{"op", "open"}, {"type", kind}, {"network", advertiserName(advertiser)}});
}

void AdMediation::closeCard(bool byPlayer) {
    Object* c = card_.get();
    // With no card open, a further close does nothing: no journal entry and no callback.
    if (!c) return;
    World& w = World::current();
    auto* card = c->getComponent<AdCard>();
    // The small tolerance lets a close at the very end count despite rounding: for 10 seconds,
    // 9.9999 is enough.
    bool earned = card && card->rewarded && w.time - cardOpenedAt_ >= card->seconds - 1e-4;
    // Read before the removal below, since card points into the object being removed.
    bool rewarded = card && card->rewarded;
    overlay::remove(c);
    card_ = nullptr;
    journal().write("ad", {{"op", "close"}, {"byPlayer", byPlayer}, {"earned", earned}});
    if (rewarded && rewardDone_) {
        // The callback is taken out and the member cleared before the call. A callback that shows
        // another rewarded ad then stores its own, and nothing here overwrites it afterwards.
        auto done = std::move(rewardDone_);
        rewardDone_ = nullptr;
        World::guard([&] { done(earned); }, "rewarded video callback");
    }
}

void AdMediation::showInterstitial() {
    journal().write("ad", {{"op", "showInterstitial"}, {"type", "interstitial"}});
    // pickNetwork runs only when a card will open, so a request without fill does not move the
    // rotation on.
    if (isInterstitialAvailable()) openCard("interstitial", pickNetwork(), nullptr);
}

void AdMediation::showInterstitial(int advertiser) {
    journal().write(
        "ad",
        {{"op", "showInterstitial"}, {"type", "interstitial"}, {"network", advertiserName(advertiser)}});
    // A named advertiser is used as given and leaves the rotation where it was.
    if (isInterstitialAvailable()) openCard("interstitial", advertiser, nullptr);
}

void AdMediation::showRewarded(std::function<void(bool)> done) {
    // -1 names no advertiser and leaves the choice to the rotation.
    showRewarded(-1, std::move(done));
}

void AdMediation::showRewarded(int advertiser, std::function<void(bool)> done) {
    nlohmann::json e = {{"op", "showRewarded"}, {"type", "rewarded"}};
    // A mediated request has no network yet; the "open" entry names the one picked.
    if (advertiser >= 0) e["network"] = advertiserName(advertiser);
    journal().write("ad", e);
    if (!initialized_ || !cfg_.rewardedFill) {
        // The refusal is reported before this function returns, so a caller must have its state
        // ready before asking.
        if (done) World::guard([&] { done(false); }, "rewarded video callback");
        return;
    }
    openCard("rewarded", advertiser >= 0 ? advertiser : pickNetwork(), std::move(done));
}

void AdMediation::showBanner(int position, int type) {
    // A configured edge wins over the caller's. From here on 0 means top and any other number
    // bottom.
    if (cfg_.bannerPosition >= 0) position = cfg_.bannerPosition;
    journal().write("ad",
                    {{"op", "showBanner"}, {"position", position == 0 ? "top" : "bottom"}, {"type", type}});
    // A second call replaces the banner, so one can move edge without hideBanner in between.
    overlay::remove(banner_.get());
    Object& root = overlay::make("AdBanner", 90, 0);
    const float h = kBannerHeight;
    // The strip's centre lies half its height inside the screen edge: a strip 100 high is centred
    // 50 from it.
    Image& strip = overlay::image(root, "Strip", "ui_dim", {kScreenW, h},
                                  {0, position == 0 ? kScreenH / 2 - h / 2 : -kScreenH / 2 + h / 2, 0});
    strip.color = {0.15f, 0.15f, 0.2f, 0.9f};
    // At that edge of the safe area, across its width.
    auto* at = strip.object().addComponent<RectTransform>();
    // Equal vertical anchors pin the strip to one edge, 1 for top and 0 for bottom; the horizontal
    // ones, 0 and 1, span the width.
    at->anchorMin = {0, position == 0 ? 1.f : 0.f};
    at->anchorMax = {1, position == 0 ? 1.f : 0.f};
    overlay::label(strip.object(), "Label", "", {1000, 120}, 48, {}, {1, 1, 1, 1}).setKey("ad.advert");
    root.setActive(true);
    banner_ = &root;
    bannerEdge_ = position == 0 ? 0 : 1;
}

void AdMediation::hideBanner() {
    journal().write("ad", {{"op", "hideBanner"}});
    overlay::remove(banner_.get());
    banner_ = nullptr;
}

bool AdMediation::isBannerOnScreen() const {
    return bool(banner_);
}

int AdMediation::bannerEdge() const {
    // hideBanner leaves bannerEdge_ as it was, so the banner itself decides whether the edge still
    // counts.
    return banner_ ? bannerEdge_ : -1;
}

// ---- the card ----

void AdCard::Close() {
    AdMediation::Instance().closeCard(true);
}

void AdCard::update() {
    age_ += world().deltaTime;
    if (rewarded && countdown) {
        // Rounded up, so 4.2 seconds left shows 5, and 1 stays until the time has run out.
        int left = int(std::ceil(std::max(0.f, seconds - age_)));
        if (left > 0)
            countdown->setKey("ad.rewardin", std::to_string(left));
        else
            countdown->setKey("ad.earned");
    }
    if (autoClose >= 0 && age_ >= autoClose - 1e-4f) {
        // Switched off before closing, so the automatic close fires once.
        autoClose = -1;
        AdMediation::Instance().closeCard(false);
    }
}

// Gives the earlier of the next countdown change and the automatic close, or kNever when neither
// is due.
double AdCard::nextFrameAt(double now) const {
    double due = kNever;
    if (rewarded && countdown && age_ < seconds) {
        // With 4.2 left the number drops in 4.2 - 4 = 0.2 s; with exactly 3 left, in 1 s.
        double left = double(seconds - age_);
        due = now + left - (std::ceil(left) - 1); // when the number shown drops by one
    }
    // An overdue close gives now and not a time in the past.
    if (autoClose >= 0) due = std::min(due, now + std::max(0.0, double(autoClose - age_)));
    return due;
}

void AdCard::describe(TypeBuilder<AdCard>& b) {
    b.field("rewarded", &AdCard::rewarded)
        .field("seconds", &AdCard::seconds)
        .field("autoClose", &AdCard::autoClose)
        .op("Close", &AdCard::Close);
}

} // namespace pt
