// The game manager and the level descriptor in isolation.
#include "game_fixture.h"

#include "game/core/LevelEssentials.h"

using namespace pt;

using Manager = GameFixture;

TEST_F(Manager, ADuplicateManagerKeepsTheFirstOnesFlags) {
    // Set before the second manager exists, so the last three checks tell whether creating it
    // changed them.
    gm().isLevelPause = true;
    gm().isSound = false;
    gm().isMusic = false;
    GameManager* first = &gm();
    Ref<Object> dup = world->instantiate("Manager");
    step();
    EXPECT_FALSE(dup) << "the duplicate removed itself";
    EXPECT_EQ(GameManager::instance.get(), first);
    EXPECT_TRUE(gm().isLevelPause);
    EXPECT_FALSE(gm().isSound);
    EXPECT_FALSE(gm().isMusic);
}

TEST_F(Manager, TheManagerSurvivesSceneLoads) {
    EXPECT_EQ(manager->scene(), &world->persistentScene());
}

struct DescriptorCase {
    const char* levelName;
    bool hintShown;
};

// GetParam() comes from the second base, which lets a plain fixture take parameters.
class Descriptor : public GameFixture, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(Descriptor, StartFillsThePanelAndShowsTheHintButtonExceptInLevel5) {
    Object* o = world->createObject("Level");
    auto* le = o->addComponent<LevelEssentials>();
    le->LevelGuide = "Guide";
    le->LevelName = GetParam().levelName;
    // Starts as true so that the false below proves the component's start cleared it.
    le->isHintCall = true;
    world->prefs.setInt("coin", 120);
    step();
    EXPECT_FALSE(le->isHintCall);
    EXPECT_EQ(gm().LevelTitle->text, "Guide");
    EXPECT_EQ(gm().LevelName->text, GetParam().levelName);
    EXPECT_TRUE(gm().LevelInfoPanel->activeSelf());
    EXPECT_EQ(gm().hintbtn->activeSelf(), GetParam().hintShown);
    EXPECT_EQ(gm().cointext->text, "120");
}

// The name is matched with its case: "Level5" hides the hint button while "level5" keeps it.
INSTANTIATE_TEST_SUITE_P(Names, Descriptor,
                         ::testing::Values(DescriptorCase{"Level1", true}, DescriptorCase{"Level5", false},
                                           DescriptorCase{"level5", true}));

class Hands : public GameFixture {
  protected:
    void SetUp() override {
        // The override replaces the base's SetUp, so without this call the fixture's own
        // preparation would not run.
        GameFixture::SetUp();
        Object* o = world->createObject("Level");
        le = o->addComponent<LevelEssentials>();
        for (const char* n : {"HandA", "HandB", "HandC"}) {
            Object* h = world->createObject(n, o);
            h->tag = "hint";
            auto* img = h->addComponent<Image>();
            img->setEnabled(false);
            le->HandIndicators.push_back(img);
        }
        // Runs after the list is filled, so the component starts with all three hands in place,
        // active but with their images off.
        step();
    }
    // Indexes the current list without a bounds check, so i must be below 3 and no call may follow
    // a clear() of HandIndicators.
    Image& hand(size_t i) { return *le->HandIndicators[i]; }
    LevelEssentials* le = nullptr;
};

TEST_F(Hands, NothingButDestroyHintWorksWithoutAPurchase) {
    // isHintCall is false here, so these three calls must change nothing: images stay off and the
    // objects stay active, even after HideHint.
    le->ShowHint();
    le->ResetIndicator();
    le->HideHint();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(hand(i).enabled());
        EXPECT_TRUE(hand(i).object().activeSelf());
    }
    le->DestroyHint();
    // DestroyHint shrinks the hands to zero scale and leaves them in the list, so they can still
    // be reached here.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(hand(i).object().localScale, (Vec3{0, 0, 0}));
}

TEST_F(Hands, ShowHintPicksTheFirstHandStillActive) {
    le->isHintCall = true;
    // With hand 0 inactive the search must move on to hand 1 and stop there, leaving hand 2's
    // image off.
    hand(0).object().setActive(false);
    le->ShowHint();
    EXPECT_FALSE(hand(0).enabled());
    EXPECT_TRUE(hand(1).enabled());
    EXPECT_FALSE(hand(2).enabled());
}

TEST_F(Hands, DeactiveHintsPutsThePickedHandAwayAndShowsTheOthers) {
    le->isHintCall = true;
    le->DeactiveHints(&hand(1).object());
    EXPECT_FALSE(hand(1).object().activeSelf());
    EXPECT_FALSE(hand(1).enabled());
    // SetUp turned these images off, so finding them on is the work of DeactiveHints.
    for (size_t i : {0u, 2u}) {
        EXPECT_TRUE(hand(i).object().activeSelf());
        EXPECT_TRUE(hand(i).enabled());
    }
}

TEST_F(Hands, ResetIndicatorShowsTheFirstHandAndIgnoresAnEmptyList) {
    le->isHintCall = true;
    // Puts the hands away first, so hand 0 being active afterwards is due to ResetIndicator; hand
    // 1 staying inactive shows that it brings back the first alone.
    le->HideHint();
    le->ResetIndicator();
    EXPECT_TRUE(hand(0).object().activeSelf());
    EXPECT_TRUE(hand(0).enabled());
    EXPECT_FALSE(hand(1).object().activeSelf());
    le->HandIndicators.clear();
    EXPECT_NO_THROW(le->ResetIndicator());
}

TEST_F(Manager, ShowHintWithoutADescriptorIsLoggedNotFatal) {
    world->prefs.setInt("coin", 50);
    // Drops what the fixture's start logged, so the count covers this call alone.
    events.clear();
    World::guard([&] { gm().ShowHint(); }, "test");
    EXPECT_EQ(count("log", "level", "error"), 1u);
}

TEST_F(Manager, RotateObjectShortestTurnToMinus360DoesNotTurn) {
    Object* o = world->createObject("Spinner");
    gm().RotateObject(o);
    step(90);
    // By the shortest way -360 is 0 degrees off, so z must still read 0 after 90 steps, not -360.
    EXPECT_NEAR(o->localEuler.z, 0, 1e-4);
}

TEST_F(Manager, ANextLevelThatIsNotInTheBuildLoadsLevel0AndSaysWhich) {
    world->loadBuildList(assetPath("scenes/build.json"));
    events.clear();
    gm().loadLevel("Level99");
    step();
    EXPECT_EQ(world->activeSceneName(), "Level0");
    // Stops the test when nothing was logged, since events[0] is read next. The error must also
    // come first, ahead of any event from loading Level0.
    ASSERT_EQ(count("log", "level", "error"), 1u);
    EXPECT_NE(events[0]["text"].get<std::string>().find("Level99"), std::string::npos);
}

// The web's later levels before their data is in: a load of one waits behind the bar (the
// scene stays, nothing fails, a second press does nothing), and goes on once the data is in.
TEST_F(Manager, ALevelWhoseDataIsStillComingWaitsBehindTheBarThenLoads) {
    world->loadBuildList(assetPath("scenes/build.json"));
    world->loadNow("Menu");
    world->setWaitingScenes({"Level3", "Level4"});
    events.clear();
    gm().PlayLevel("Level3");
    step(120); // past the bar's own second
    EXPECT_EQ(world->activeSceneName(), "Menu");
    EXPECT_TRUE(gm().LoadingScreen->activeSelf());
    // Kept to compare with the fill 30 steps later: it must have grown, yet stay below 1 while the
    // data is missing.
    float creep = gm().LoadingBar->fillAmount;
    EXPECT_GT(creep, 0.f);
    gm().PlayLevel("Level4"); // a second press while it waits
    step(30);
    EXPECT_GT(gm().LoadingBar->fillAmount, creep) << "the bar goes on moving while it waits";
    EXPECT_LT(gm().LoadingBar->fillAmount, 1.f);
    // A load asked of the world directly waits too.
    world->requestLoad("Level4");
    step();
    EXPECT_EQ(world->activeSceneName(), "Menu");
    // An empty list means no scene is waited for any more, so the held load may go on within two
    // steps.
    world->setWaitingScenes({});
    step(2);
    EXPECT_EQ(world->activeSceneName(), "Level3");
    EXPECT_FALSE(gm().LoadingScreen->activeSelf());
    // Level4 was asked for twice, by PlayLevel and by requestLoad; the first request, Level3, wins
    // and neither later one may load afterwards.
    EXPECT_EQ(count("scene.load", "name", "Level4"), 0u);
    EXPECT_EQ(count("log", "level", "error"), 0u);
}
