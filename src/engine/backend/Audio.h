// Audio: the window backend's sounds through SDL2_mixer. One mixer channel per audio source,
// given on its first play; clips load once per clip and pitch (a pitch other than 1 is
// resampled at load, so playing costs nothing extra). Without an audio device it stays silent.
//
// The mix is mono, as every clip is: a loaded clip takes the file's size rather than twice it,
// and SDL spreads the mix over the device's own channels. The device is open only while
// something plays: SDL's mixing thread wakes about 43 times a second even with the device
// paused, so after kRestAfter of quiet the device is closed (the loaded clips stay, in a format
// that reopening keeps), and the next sound opens it again. On the web the page's audio context
// stays, as a browser lets it start again only from a tap; and there the mixer runs on the
// page's own thread, so a looping clip is handed to the page once and loops in the browser's
// audio (web/src/pairtales.js), its volume followed, while the mixer mixes only the sounds that
// end, and nothing at all while none plays: music alone costs the page nothing.
// Depends on Components.h and SDL2_mixer.
#pragma once

#include "engine/Components.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pt {

class Audio {
  public:
    Audio(); // opens the device; logs one warning and stays silent when it cannot
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool open() const { return open_; }
    void play(AudioSource& s);
    void stop(AudioSource& s);
    void pause(AudioSource& s);
    // Follows volume changes of the sources that hold a channel; once a frame. After a change
    // of scene, frees the clips of the scene before that nothing plays any more (those of the
    // new one load as they are first played), so memory stays that of one scene's sounds.
    // Also lets the device rest once nothing has played for a while.
    void update(const World& w);
    // When update should next run for the device to rest (the window's wait ends then at the
    // latest); the far future while something plays or the device is closed.
    std::chrono::steady_clock::time_point restAt() const;
    // The clips held in memory, and those sounding now (paused ones too), by name.
    std::set<std::string> loadedClips() const;
    std::set<std::string> soundingClips() const;

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRestAfter{1500};

    bool wake(); // opens the device unless it is open; false when it cannot be
    void rest(); // closes it (nothing plays)
    void sceneChanged(const World& w);
    // Frees every loaded clip that no channel is playing (keep = false: all of them).
    void freeClips(bool keepPlaying);
    Mix_Chunk* chunk(const std::string& clip, float pitch);
    int channelFor(AudioSource& s);
    int ownedChannel(const AudioSource& s) const;

    bool open_ = false;              // there is a device to play on
    bool awake_ = false;             // and it is open now
    Clock::time_point quietSince_{}; // when the last sound ended; zero while one plays
    int frequency_ = 0, channels_ = 0;
    Uint16 format_ = 0;
    std::map<std::pair<std::string, int>, Mix_Chunk*> chunks_; // by clip and pitch in thousandths
    std::set<std::string> missing_;
    std::string scene_;                    // the scene whose clips are loaded
    std::vector<Ref<AudioSource>> owners_; // by mixer channel
#ifdef __EMSCRIPTEN__
    // The channels whose loop plays in the page: the clip and the volume it was last given.
    struct PageLoop {
        Mix_Chunk* clip = nullptr;
        int volume = -1;
    };
    std::map<int, PageLoop> pageLoops_;
    bool playInPage(int channel, Mix_Chunk* c, float volume);
    void stopInPage(int channel);
#endif
};

} // namespace pt
