// Sounds and haptics: names, the sound flag, the vibration flag.
#include "game_fixture.h"

#include "game/feedback/VibrationManager.h"

using namespace pt;

using Feedback = GameFixture;

// Playing a name that is not in the list is a slip worth an error line, sound on or off;
// stopping or pausing one does nothing.
TEST_F(Feedback, AnUnknownNameToPlayIsLoggedAsAnError) {
    // The name has to be looked up before the sound flag is asked, or the error would be lost with
    // the sound off. Clearing the events each round makes the count of one cover Stop and Pause
    // too, which must add nothing.
    for (bool soundOn : {true, false}) {
        gm().isSound = soundOn;
        events.clear();
        sounds().Play("no-such-sound");
        sounds().Stop("no-such-sound");
        sounds().Pause("no-such-sound");
        ASSERT_EQ(events.size(), 1u) << "sound " << soundOn;
        EXPECT_EQ(events[0]["event"], "log");
        EXPECT_EQ(events[0]["level"], "error");
        EXPECT_EQ(events[0]["text"], "unknown sound 'no-such-sound'");
    }
}

// The flag is read when a sound starts. It does not reach sounds already running, and Stop must
// work while it is off, or a loop could not be ended.
TEST_F(Feedback, SoundFlagGatesPlayOnly) {
    sounds().Play("fire");
    EXPECT_TRUE(source("fire").isPlaying());
    gm().isSound = false;
    sounds().Play("tap");
    EXPECT_FALSE(source("tap").isPlaying());
    EXPECT_EQ(count("sound.play", "name", "tap"), 0u);
    step(120);
    EXPECT_TRUE(source("fire").isPlaying()) << "a loop started earlier keeps sounding";
    sounds().Stop("fire");
    EXPECT_FALSE(source("fire").isPlaying());
}

// A second Play is not ignored: it sets a later start time and journals another event.
TEST_F(Feedback, PlayRestartsALoopThatIsPlaying) {
    sounds().Play("rain");
    step(30);
    double first = source("rain").startedAt;
    sounds().Play("rain");
    EXPECT_GT(source("rain").startedAt, first);
    EXPECT_EQ(count("sound.play", "name", "rain"), 2u);
}

// The entry is spared for its place in the list, so the test takes its name from there instead of
// naming a sound. It holds as long as the first entry is neither fire nor rain.
TEST_F(Feedback, KillAllSoundsSparesTheFirstEntry) {
    const std::string firstName = sounds().sounds.at(0).name;
    sounds().Play(firstName);
    sounds().Play("fire");
    sounds().Play("rain");
    sounds().KillAllSounds();
    EXPECT_TRUE(source(firstName).isPlaying());
    EXPECT_FALSE(source("fire").isPlaying());
    EXPECT_FALSE(source("rain").isPlaying());
}

// A paused source counts as not playing, and the pause leaves exactly one event in the journal.
TEST_F(Feedback, PauseHoldsTheSound) {
    sounds().Play("fire");
    sounds().Pause("fire");
    EXPECT_FALSE(source("fire").isPlaying());
    EXPECT_EQ(count("sound.pause", "name", "fire"), 1u);
}

TEST_F(Feedback, EverySoundNameOfTheGameIsInTheList) {
    // source() is expected to throw for a name it does not find, so each missing name is reported
    // on its own.
    for (const char* n :
         {"babycrying",   "babyhappy",    "bgmusic",      "booster",      "boyangry",     "boydatemock",
          "boyfood",      "boyheal",      "boyhungry",    "boylaugh",     "boylaughter",  "boyletter",
          "boyscared",    "boyyeh",       "cycling",      "dooropen",     "doorunlock",   "femaledate",
          "femaleevil",   "femalegasp",   "femalelove",   "femalescream", "femalesigh",   "fire",
          "fuel",         "girlannoying", "girlevil",     "girlfabulous", "girlhappy",    "girlhappyfuel",
          "girlhumming",  "girllaugh",    "girlpurpose",  "girlromantic", "jeepsound",    "levelcomplete",
          "magicspin",    "maleah",       "malejugling",  "malesurprise", "matchtask",    "policesound",
          "prisonerfear", "rain",         "rainumbrella", "robberclip",   "robberyfound", "scanclip",
          "shimmer",      "shower",       "tap",          "task",         "uitap",        "whisper"})
        EXPECT_NO_THROW(source(n)) << n;
    // These have to be marked as loops in the list. The check goes one way: a loop mark on some
    // other sound would not fail here.
    for (const char* loop : {"babycrying", "bgmusic", "boyhungry", "cycling", "fire", "rain", "rainumbrella"})
        EXPECT_TRUE(source(loop).loop) << loop;
}

TEST_F(Feedback, ASecondSoundManagerRemovesItself) {
    Object* other = world->createObject("OtherSounds");
    auto* sm = other->addComponent<SoundManager>();
    EXPECT_EQ(SoundManager::i.get(), &sounds());
    // The reference turns false once its object is gone. Destruction is checked after one step,
    // and `sm` must not be used from then on, since it goes with its object.
    Ref<Object> keep = other;
    step();
    EXPECT_FALSE(keep) << "the later sound manager's object is destroyed";
    (void)sm;
}

TEST_F(Feedback, VibrationFlagGatesAllButSelectionAndStopContinue) {
    auto& v = VibrationManager::Instance();
    // `gated` says whether the call falls silent with the flag off. The lambdas capture nothing,
    // which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*call)(VibrationManager&);
        const char* kind;
        bool gated;
    };
    // Two rows expect the kind "stop": StopVibration obeys the flag, while StopContinueVibration
    // gets through even when vibration is off.
    const Case cases[] = {
        {"light", [](VibrationManager& m) { m.LightVibration(); }, "light", true},
        {"medium", [](VibrationManager& m) { m.MediumVibration(); }, "medium", true},
        {"heavy", [](VibrationManager& m) { m.HeavyVibration(); }, "heavy", true},
        {"soft", [](VibrationManager& m) { m.SoftVibration(); }, "soft", true},
        {"failure", [](VibrationManager& m) { m.FailureVibration(); }, "failure", true},
        {"transient", [](VibrationManager& m) { m.TransientHaptic(); }, "transient", true},
        {"continuous", [](VibrationManager& m) { m.ContinueVibaration(0.7f, 0.3f, 2); }, "continuous", true},
        {"stop", [](VibrationManager& m) { m.StopVibration(); }, "stop", true},
        {"selection", [](VibrationManager& m) { m.SelectionVibration(); }, "selection", false},
        {"stop-continue", [](VibrationManager& m) { m.StopContinueVibration(); }, "stop", false},
    };
    for (bool on : {true, false}) {
        v.isVibrate = on;
        for (auto& c : cases) {
            events.clear();
            c.call(v);
            // Clearing before each call makes this the count of that one call: one event, or none
            // when a gated call meets a switched-off flag.
            EXPECT_EQ(count("haptic", "kind", c.kind), (on || !c.gated) ? 1u : 0u)
                << c.name << " with isVibrate=" << on;
        }
    }
    events.clear();
    v.isVibrate = true;
    // None of these numbers may produce a haptic event or fail, even with vibration on.
    for (int k : {-1, 0, 3, 99})
        v.PlayAHAP(k);
    EXPECT_EQ(count("haptic"), 0u);
}

TEST_F(Feedback, ContinuousHapticCarriesItsSettings) {
    VibrationManager::Instance().isVibrate = true;
    VibrationManager::Instance().ContinueVibaration(0.7f, 0.3f, 2);
    ASSERT_EQ(count("haptic", "kind", "continuous"), 1u);
    // The assertion above makes sure there is an event to take; the continuous one is the last in
    // the journal. The settings start as floats, and 0.7f is not exactly 0.7 as a double, hence
    // the tolerance.
    auto e = events.back();
    EXPECT_NEAR(e["intensity"].get<double>(), 0.7, 1e-6);
    EXPECT_NEAR(e["sharpness"].get<double>(), 0.3, 1e-6);
    EXPECT_NEAR(e["duration"].get<double>(), 2, 1e-6);
}
