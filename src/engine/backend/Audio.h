// Audio: the window backend's sounds through SDL2_mixer. One mixer channel per audio source,
// given on its first play; clips load once per clip and pitch (a pitch other than 1 is
// resampled at load, so playing costs nothing extra). Without an audio device it stays silent.
// Depends on Components.h and SDL2_mixer.
#pragma once

#include "engine/Components.h"

#include <SDL.h>
#include <SDL_mixer.h>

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
    void update(const World& w);

  private:
    // Frees every loaded clip that no channel is playing (keep = false: all of them).
    void freeClips(bool keepPlaying);
    Mix_Chunk* chunk(const std::string& clip, float pitch);
    int channelFor(AudioSource& s);
    int ownedChannel(const AudioSource& s) const;

    bool open_ = false;
    int frequency_ = 0, channels_ = 0;
    Uint16 format_ = 0;
    std::map<std::pair<std::string, int>, Mix_Chunk*> chunks_; // by clip and pitch in thousandths
    std::set<std::string> missing_;
    std::string scene_;                    // the scene whose clips are loaded
    std::vector<Ref<AudioSource>> owners_; // by mixer channel
};

} // namespace pt
