// Sounds across a change of scene, through the real mixer on SDL's dummy device: a level's loops
// end with it and their clips are let go, while the music goes on.
#include "game_fixture.h"

#include "engine/DataFolder.h"
#include "engine/backend/Audio.h"

#include <cstdlib>

namespace {

// Sends the world's sounds to the mixer, as the window does.
struct MixerBackend : pt::Backend {
    pt::Audio* audio = nullptr;
    void audioPlay(pt::AudioSource& s) override { audio->play(s); }
    void audioStop(pt::AudioSource& s) override { audio->stop(s); }
    void audioPause(pt::AudioSource& s) override { audio->pause(s); }
};

class SceneSounds : public GameFixture {
  protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = std::make_unique<pt::Audio>();
        GameFixture::SetUp();
        mixer.audio = audio.get();
        world->backend = &mixer;
        world->loadBuildList(pt::assetPath("scenes/build.json"));
    }
    void TearDown() override {
        GameFixture::TearDown();
        audio.reset();
    }
    // Frames as the window runs them: the mixer follows the world after each.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            step();
            audio->update(*world);
        }
    }

    std::unique_ptr<pt::Audio> audio;
    MixerBackend mixer;
};

TEST_F(SceneSounds, ALevelsLoopEndsWithItAndItsClipGoesWhileTheMusicPlaysOn) {
    ASSERT_TRUE(audio->open()) << "SDL's dummy audio driver did not open";
    struct Jump {
        const char *from, *to;
        const char* oldLoop; // the loop of "from" that must end ("" for none)
        const char* newLoop; // the loop "to" starts, so the mixer is seen to play
    };
    for (Jump j : {Jump{"Level0", "Level2", "fire", "babycrying"}, Jump{"Menu", "Level0", "", "fire"},
                   Jump{"Level8", "Level1", "cycling", "rain"}}) {
        SCOPED_TRACE(std::string(j.from) + " to " + j.to);
        world->loadNow(j.from);
        run(3);
        sounds().Play("bgmusic");
        run(3);
        std::string oldLoop = j.oldLoop;
        if (!oldLoop.empty()) {
            ASSERT_TRUE(audio->soundingClips().count(oldLoop));
        }

        events.clear();
        world->requestLoad(j.to);
        run(5);
        EXPECT_TRUE(audio->soundingClips().count(j.newLoop));
        EXPECT_TRUE(audio->soundingClips().count("bgmusic")) << "the music stops at a change of scene";
        EXPECT_TRUE(source("bgmusic").isPlaying());
        EXPECT_EQ(count("sound.stop", "name", "bgmusic"), 0u);
        if (oldLoop.empty()) continue;
        EXPECT_FALSE(source(oldLoop).isPlaying());
        EXPECT_EQ(count("sound.stop", "name", oldLoop), 1u);
        EXPECT_FALSE(audio->soundingClips().count(oldLoop)) << "the old level's loop plays on";
        EXPECT_FALSE(audio->loadedClips().count(oldLoop)) << "the old level's clip is still held";
    }
}

} // namespace
