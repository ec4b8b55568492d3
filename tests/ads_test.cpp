// The ad coordinator and its stand-in network.
#include "game_fixture.h"

#include "engine/Strings.h"
#include "game/ads/AdsHandler.h"
#include "platform/AdMediation.h"

#include <fstream>

using namespace pt;

// Drives the coordinator and the mediation singleton through a game world and judges them by the
// "ad" events they leave behind. Both keep state outside the world, so that state is reset around
// each test and the consent store is a file of the test's own, deleted before and after. A test
// usually places a coordinator, makes requests, steps frames and then counts events by their
// operation. Tests that need another configuration write a small file and call configure again
// before placing the coordinator.
class Ads : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The path is derived from prefsFile, so this comes after the base SetUp.
        store = prefsFile.string() + ".ads";
        std::filesystem::remove(store);
        AdsHandler::resetClassState();
        AdMediation::Instance().configure("", store);
    }
    void TearDown() override {
        AdMediation::Instance().reset();
        AdsHandler::resetClassState();
        std::filesystem::remove(store);
        GameFixture::TearDown();
    }
    // The object is inactive while the component is added, so both banner flags are set before
    // activation starts the coordinator. Setting them after setActive(true) would be too late for
    // anything it does on starting.
    AdsHandler* placeCoordinator(bool showBanners = true, bool onTop = false) {
        Object* o = world->createObject("AdsHandler");
        o->setActive(false);
        auto* a = o->addComponent<AdsHandler>();
        a->isBannerShow = showBanners;
        a->isBannerOnTop = onTop;
        o->setActive(true);
        return a;
    }
    // Gives copies in the order the events were recorded, so tests may index the result and may
    // clear events afterwards.
    std::vector<nlohmann::json> ads(const std::string& op) {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e["event"] == "ad" && e["op"] == op) out.push_back(e);
        return out;
    }
    std::string store;
};

// No frame is stepped here, so both attempts happen while the coordinator is being placed: the
// first finds the network not ready, the second succeeds.
TEST_F(Ads, CreationSetsConsentAndRetriesUntilReady) {
    AdMediation::Instance().configure("", store); // ready on the second attempt
    placeCoordinator();
    EXPECT_TRUE(AdMediation::Instance().consent());
    EXPECT_EQ(ads("initialize").size(), 2u);
    EXPECT_TRUE(AdMediation::isInitialized());
}

// With readiness at the fifth attempt, two attempts come at once and the rest are 2 s apart: the
// third after 121 frames, the fourth and fifth by frame 362, just past 6 s.
TEST_F(Ads, RetriesEveryTwoSecondsWhileNotReady) {
    std::ofstream(prefsFile.string() + ".cfg") << R"({"readyAfterAttempts": 5})";
    AdMediation::Instance().configure(prefsFile.string() + ".cfg", store);
    placeCoordinator();
    EXPECT_EQ(ads("initialize").size(), 2u);
    // The extra frame carries the clock past the 2 s mark, so rounding in the summed frame times
    // cannot hold the attempt back.
    step(int(60 * 2.0) + 1);
    EXPECT_EQ(ads("initialize").size(), 3u);
    step(60 * 4 + 1);
    EXPECT_EQ(ads("initialize").size(), 5u);
    EXPECT_TRUE(AdMediation::isInitialized());
    // Six more seconds would make room for three further attempts if the retry were still running.
    step(60 * 6);
    EXPECT_EQ(ads("initialize").size(), 5u) << "no more attempts once ready";
    std::filesystem::remove(prefsFile.string() + ".cfg");
}

TEST_F(Ads, AStoredDecisionOfFalseStaysFalse) {
    AdMediation::Instance().setConsent(false);
    // The call above records a setConsent event of its own; clearing it means that any found later
    // came from the coordinator.
    events.clear();
    placeCoordinator();
    EXPECT_FALSE(AdMediation::Instance().consent());
    EXPECT_TRUE(ads("setConsent").empty());
}

// Exactly 60 shows nothing, 60.01 shows one advert and puts the timer back to 0.
TEST_F(Ads, TimerThresholdIsStrictlyAboveSixtySeconds) {
    placeCoordinator();
    auto& a = AdsHandler::Instance();
    AdsHandler::timeStore = 60.0f;
    a.ShowIntestitialAterTime(0);
    EXPECT_TRUE(ads("showInterstitial").empty());
    AdsHandler::timeStore = 60.01f;
    a.ShowIntestitialAterTime(0);
    EXPECT_EQ(ads("showInterstitial").size(), 1u);
    EXPECT_EQ(AdsHandler::timeStore, 0);
}

TEST_F(Ads, TheTimerRunsOnTheSceneCoordinatorAndResetsEvenWhenNothingShows) {
    std::ofstream(prefsFile.string() + ".cfg") << R"({"interstitialFill": false})";
    AdMediation::Instance().configure(prefsFile.string() + ".cfg", store);
    placeCoordinator();
    // Sixty frames are one second; the tolerance of 0.05 leaves room for about three frames.
    step(60);
    EXPECT_NEAR(AdsHandler::timeStore, 1.0, 0.05);
    // With interstitialFill off no card opens, yet the request still sets the timer to 0, so a
    // failed request also starts the wait again.
    AdsHandler::Instance().ShowIntestitial();
    EXPECT_EQ(AdsHandler::timeStore, 0);
    EXPECT_TRUE(ads("open").empty());
    std::filesystem::remove(prefsFile.string() + ".cfg");
}

// A stored -1 counts on from 0 and becomes 1; the largest int stays as it is instead of
// overflowing. Both new values are odd, which fits the Admob log line appearing twice.
TEST_F(Ads, ShuffleCounterSaturatesAndANegativeOneReadsAsAbsent) {
    auto& a = AdsHandler::Instance();
    world->prefs.setInt("AdsCount", -1);
    a.ShowShuffleVexaAdmob();
    EXPECT_EQ(world->prefs.getInt("AdsCount"), 1);
    world->prefs.setInt("AdsCount", 2147483647);
    a.ShowShuffleVexaAdmob();
    EXPECT_EQ(world->prefs.getInt("AdsCount"), 2147483647);
    EXPECT_EQ(count("log", "text", "Admob ad"), 2u);
}

// The network follows the count after the increase: 1 is odd and gives admob, 2 is even and gives
// vexa.
TEST_F(Ads, ShuffleAlternatesNetworksByTheStoredCounter) {
    auto& a = AdsHandler::Instance();
    a.ShowShuffleVexaAdmob();
    EXPECT_EQ(world->prefs.getInt("AdsCount"), 1);
    a.ShowShuffleVexaAdmob();
    EXPECT_EQ(world->prefs.getInt("AdsCount"), 2);
    auto shown = ads("showInterstitial");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["network"], "admob");
    EXPECT_EQ(shown[1]["network"], "vexa");
    EXPECT_EQ(count("log", "text", "Admob ad"), 1u);
    EXPECT_EQ(count("log", "text", "Vexa ad"), 1u);
}

// A request that names no network is served by one all the same, and its card says which.
TEST_F(Ads, EveryCardNamesTheNetworkThatServesIt) {
    placeCoordinator();
    auto& a = AdsHandler::Instance();
    std::vector<std::string> labels;
    // The label has to be read while the card is open, so it is collected before closeCard. A
    // failed ASSERT leaves only this lambda, not the test. The step gives the world a frame
    // between one card and the next request.
    auto showAndClose = [&](auto show) {
        show();
        Object* label = world->findPath("/AdCard/Panel/Label");
        ASSERT_TRUE(label);
        labels.push_back(label->getComponent<Text>()->text);
        AdMediation::Instance().closeCard(true);
        step();
    };
    // Three unnamed requests are enough to see the whole rotation: admob, chartboost, vexa.
    for (int k = 0; k < 3; ++k)
        showAndClose([&] { a.ShowIntestitial(); });
    showAndClose([&] { a.ShowRewardedVideo(); });
    showAndClose([&] { a.ShowIntestitialVexa(); });
    std::vector<std::string> networks;
    // The empty default turns an event without a network into a mismatch in the list below instead
    // of an exception.
    for (auto& e : ads("open"))
        networks.push_back(e.value("network", ""));
    EXPECT_EQ(networks, (std::vector<std::string>{"admob", "chartboost", "vexa", "admob", "vexa"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"from AdMob", "from Chartboost", "from Vexa", "from AdMob",
                                                "from Vexa"}));
}

// The stand-in's own words are the player's language: the card's header, its network line, the
// rewarded countdown and the banner's label all come from the string tables.
TEST_F(Ads, TheCardAndTheBannerSpeakThePlayersLanguage) {
    placeCoordinator(true, true);
    ASSERT_TRUE(strings().setLanguage("de"));
    // A missing object yields "(no PATH)", so the failed comparison names the path instead of
    // dereferencing null.
    auto text = [&](const char* path) {
        Object* o = world->findPath(path);
        return o ? o->getComponent<Text>()->text : std::string("(no ") + path + ")";
    };
    AdsHandler::Instance().ShowRewardedVideo();
    step();
    EXPECT_EQ(text("/AdCard/Panel/Title"), "Video mit Belohnung");
    EXPECT_EQ(text("/AdCard/Panel/Label"), "von AdMob");
    EXPECT_EQ(text("/AdCard/Panel/Countdown"), "Belohnung in 5");
    AdMediation::Instance().closeCard(true);
    step();
    AdsHandler::Instance().ShowIntestitialVexa();
    EXPECT_EQ(text("/AdCard/Panel/Title"), "Werbung");
    EXPECT_EQ(text("/AdCard/Panel/Label"), "von Vexa");
    AdMediation::Instance().closeCard(true);
    AdMediation::Instance().showBanner(1, 0);
    EXPECT_EQ(text("/AdBanner/Strip/Label"), "Werbung");
    // The banner is still on screen here: its label changes through relabel, without being shown
    // again. This also leaves the language at English for whatever runs next.
    strings().setLanguage("en");
    world->relabel();
    EXPECT_EQ(text("/AdBanner/Strip/Label"), "Advert");
}

// The second ShowBanner must add no event, and the position comes from the onTop flag given to
// placeCoordinator.
TEST_F(Ads, BannerRules) {
    placeCoordinator(true, true);
    auto& a = AdsHandler::Instance();
    a.ShowBanner();
    a.ShowBanner();
    ASSERT_EQ(ads("showBanner").size(), 1u) << "a banner on screen is not shown twice";
    EXPECT_EQ(ads("showBanner")[0]["position"], "top");
    a.RemoveBanner();
    EXPECT_FALSE(AdMediation::Instance().isBannerOnScreen());
}

// Turning banners off stops show requests only; a hide request still reaches the network, exactly
// once here.
TEST_F(Ads, BannersDisabledStillPassHideRequests) {
    placeCoordinator(false);
    Object* o = world->createObject("NoBannerHere");
    o->addComponent<RemoveBannerOnAwake>();
    o->setActive(false);
    EXPECT_TRUE(ads("showBanner").empty());
    EXPECT_EQ(ads("hideBanner").size(), 1u);
}

// CompleteMethod is called directly, without an advert, so only its handling of the earned flag is
// tested.
TEST_F(Ads, RewardedRunsTheActionOnlyWhenEarned) {
    Object* o = world->createObject("Rewards");
    auto* r = o->addComponent<RewardedVideoAdsSingle>();
    EXPECT_EQ(RewardedVideoAdsSingle::instance.get(), r);
    int paid = 0;
    r->cp = [&] { ++paid; };
    r->CompleteMethod(false);
    EXPECT_EQ(paid, 0);
    r->CompleteMethod(true);
    EXPECT_EQ(paid, 1);
}

TEST_F(Ads, RewardedVideoEarnedWhenItRunsToTheEndAndNotWhenClosedEarly) {
    placeCoordinator();
    Object* o = world->createObject("Rewards");
    auto* r = o->addComponent<RewardedVideoAdsSingle>();
    int paid = 0;
    r->ShowRewardeVideo([&] { ++paid; });
    EXPECT_EQ(count("log", "text", "show RewardedVideo"), 1u);
    step(60);
    AdMediation::Instance().closeCard(true); // the player closes it after 1 s of 5
    EXPECT_EQ(paid, 0);
    r->ShowRewardeVideo([&] { ++paid; });
    // The countdown's full length plus two frames, 302 at 5 s, so the reward is earned before the
    // card is closed. The count of 1 also shows that the first, abandoned video paid nothing late.
    step(int(60 * AdMediation::Instance().config().rewardedSeconds) + 2);
    AdMediation::Instance().closeCard(true);
    EXPECT_EQ(paid, 1);
}
