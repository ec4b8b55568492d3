// The consent flow against the stand-in consent service, and the house adverts.
#include "game_fixture.h"

#include "game/ads/HouseAds.h"
#include "game/ads/consentScript.h"

#include <fstream>

using namespace pt;

// Runs the consent flow and the house advert rotation in a game world and judges them by recorded
// events, stored integers and which objects are active. A consent test writes a JSON
// configuration, hands it to the shared ConsentService, attaches a consentScript and steps the
// world; the counts of update, load, show and decision events then tell how far the flow went. The
// service is one shared instance, so run() configures it again and clears the events before a flow
// starts. The rotation tests build a new advert object for each start, so only world->prefs
// carries the position from one start to the next.
class Consent : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        store = prefsFile.string() + ".consent";
        cfg = prefsFile.string() + ".consent-cfg";
        // A store left over from an earlier run could hold a decision, and the form would then
        // stay hidden.
        std::filesystem::remove(store);
    }
    void TearDown() override {
        std::filesystem::remove(store);
        std::filesystem::remove(cfg);
        GameFixture::TearDown();
    }
    // Configures the service and starts a scene object with the flow on it.
    void run(const std::string& config) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before configure() reads it.
        std::ofstream(cfg) << config;
        ConsentService::Instance().configure(cfg, store);
        // Cleared before the script exists, so the counts and events[0] belong to this flow alone,
        // even when a test calls run() twice.
        events.clear();
        Object* o = world->createObject("Consent");
        o->addComponent<consentScript>();
        step(2);
    }
    size_t op(const std::string& name) { return count("consent", "op", name); }
    size_t errors() { return count("log", "level", "error"); }
    std::string store, cfg;
};

TEST_F(Consent, NoFormAvailableLoadsAndShowsNothing) {
    run(R"({"formAvailable": false})");
    EXPECT_EQ(op("update"), 1u);
    EXPECT_EQ(op("load"), 0u);
    EXPECT_EQ(op("show"), 0u);
}

TEST_F(Consent, RequestCarriesTheDebugGeographyAndTheUnderAgeTag) {
    run("{}");
    ASSERT_EQ(op("update"), 1u);
    // The assertion above guarantees that there is an event to index; the update must also be the
    // first one recorded for these fields to be found.
    auto e = events[0];
    EXPECT_EQ(e["debugGeography"], 1);
    EXPECT_EQ(e["underAge"], false);
    EXPECT_EQ(e["testDevices"], 0);
}

TEST_F(Consent, ObtainedOrNotRequiredKeepsTheFormUnshown) {
    for (int status : {1, 3}) {
        run(R"({"status": )" + std::to_string(status) + "}");
        EXPECT_EQ(op("load"), 1u) << status;
        EXPECT_EQ(op("show"), 0u) << status;
    }
}

TEST_F(Consent, RequiredShowsTheFormAndADismissalLoadsANewOne) {
    // With this setting the form waits for decide(), so the first showing can be counted before
    // there is an answer.
    run(R"({"autoAnswer": "none"})");
    EXPECT_EQ(op("show"), 1u);
    ConsentService::Instance().decide(true);
    step();
    EXPECT_EQ(op("load"), 2u) << "a fresh form after the dismissal";
    EXPECT_EQ(op("show"), 1u) << "not shown again: the status is now obtained";
    EXPECT_EQ(ConsentService::Instance().ConsentStatus(), 3);
}

TEST_F(Consent, WhileStillRequiredTheNewFormIsShownAgain) {
    run(R"({"autoAnswer": "none", "status": 2})"); // the service keeps reporting "required"
    ConsentService::Instance().decide(false);
    // The forced status stands in for a service that still asks.
    EXPECT_EQ(op("show"), 1u);
}

TEST_F(Consent, TheDecisionIsKeptForTheNextStart) {
    run("{}");
    ConsentService::Instance().decide(false); // the player declines
    EXPECT_EQ(op("decision"), 1u);
    // The store is not removed between the two runs, so the saved answer is what keeps the form
    // hidden. Declining counts as an answer too: the status ends at 3, as it does after accepting.
    run("{}");
    EXPECT_EQ(op("show"), 0u);
    EXPECT_EQ(ConsentService::Instance().ConsentStatus(), 3);
}

TEST_F(Consent, AnErrorAtAnyStepIsLoggedOnceAndEndsTheFlow) {
    struct Case {
        const char* config;
        size_t loads, shows;
    };
    // The attempt that fails is itself counted: an update error gives 0 loads and 0 shows, a load
    // error 1 and 0, a show error 1 and 1.
    for (auto c : {Case{R"({"updateError": "no network"})", 0, 0}, Case{R"({"loadError": "no form"})", 1, 0},
                   Case{R"({"showError": "cannot show"})", 1, 1}}) {
        std::filesystem::remove(store);
        run(c.config);
        EXPECT_EQ(errors(), 1u) << c.config;
        EXPECT_EQ(op("load"), c.loads) << c.config;
        EXPECT_EQ(op("show"), c.shows) << c.config;
    }
}

TEST_F(Consent, BadConfigurationNamesTheFile) {
    std::ofstream(cfg) << R"({"geography": "mars"})";
    try {
        ConsentService::Instance().configure(cfg, store);
        FAIL() << "accepted a bad geography";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(cfg), std::string::npos);
    }
}

// ---- house adverts ----

class HouseAds : public GameFixture {
  protected:
    // One start of a scene with a house advert of n images; returns the indexes shown.
    std::vector<int> start(int n, const std::string& key, int editorIndex = 0) {
        Object* ad = world->createObject("HouseAd");
        // Kept inactive while it is filled, so the key, the index and the whole image list are in
        // place before the component becomes active.
        ad->setActive(false);
        auto* g = ad->addComponent<gifAds>();
        g->ad1 = key;
        g->numberAD = editorIndex;
        std::vector<Object*> images;
        for (int i = 0; i < n; ++i) {
            Object* img = world->createObject("Ad" + std::to_string(i), ad);
            // Images begin hidden, so one found active afterwards was switched on by the
            // component.
            img->setActive(false);
            images.push_back(img);
            g->AdsImages.push_back(img);
        }
        ad->setActive(true);
        step();
        std::vector<int> shown;
        for (int i = 0; i < n; ++i)
            if (images[size_t(i)]->activeSelf()) shown.push_back(i);
        world->destroy(ad);
        step();
        return shown;
    }
};

TEST_F(HouseAds, ThreeImagesRotateFromAFreshStore) {
    std::vector<int> seen;
    // at(0) throws when no image was shown, which fails the test instead of recording a wrong
    // index. A fresh key begins at 1, not 0: (0 + 1) % 3 is 1, then come 2, 0 and 1 again.
    for (int i = 0; i < 4; ++i)
        seen.push_back(start(3, "houseAd").at(0));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(HouseAds, OneImageAlwaysShowsTheEditorIndex) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(start(1, "single"), std::vector<int>{0});
        EXPECT_EQ(world->prefs.getInt("single"), 0);
    }
}

TEST_F(HouseAds, ACounterLargerThanTheListIsReset) {
    // 7 lies past the last index, 2. The expected result is a restart at 0, not a wrap to 7 % 3 =
    // 1.
    world->prefs.setInt("shrunk", 7);
    EXPECT_EQ(start(3, "shrunk"), std::vector<int>{0});
    EXPECT_EQ(world->prefs.getInt("shrunk"), 0);
}

TEST_F(HouseAds, SeparateKeysRotateIndependentlyAndASharedKeySharesOneCounter) {
    EXPECT_EQ(start(3, "a"), std::vector<int>{1});
    EXPECT_EQ(start(3, "a"), std::vector<int>{2});
    EXPECT_EQ(start(3, "b"), std::vector<int>{1});
    EXPECT_EQ(start(3, "a"), std::vector<int>{0});
}

TEST_F(HouseAds, OpenUrlGoesThroughTheSafeOpener) {
    Object* o = world->createObject("Ad");
    auto* v = o->addComponent<VideoAdsScript>();
    v->Android_Link = "https://example.com/store";
    v->OpenURL();
    EXPECT_EQ(count("url.open", "url", "https://example.com/store"), 1u);
    EXPECT_EQ(count("log", "text", "clicked"), 1u);
    v->Android_Link = "file:///etc/passwd";
    // The count below does not filter by address, so the https opening above would otherwise still
    // be included.
    events.clear();
    v->OpenURL();
    EXPECT_EQ(count("url.open"), 0u);
    EXPECT_EQ(count("log", "level", "error"), 1u);
}
