// SoundManager: plays, stops and pauses the game's sounds by name. The first one registered is
// the only one; a later scene's sound manager removes its own object.
#pragma once

#include "Sound.h"

#include <vector>

namespace pt {

template <class T> class TypeBuilder;

class SoundManager : public Component {
  public:
    static Ref<SoundManager> i;
    std::vector<Sound> sounds;

    void Play(const std::string& name);
    void Stop(const std::string& name);
    void Pause(const std::string& name);
    void KillAllSounds();
    // Whether the sound of that name is sounding now (false for a name not in the list).
    bool IsPlaying(const std::string& name);

    // Registers and builds the audio sources. Done at creation rather than at start, so that the
    // sound manager is ready before any other script of its first scene starts and plays a sound.
    void awake() override;
    // A level's loops end with it: leaving for a scene of another name stops every loop of the
    // list but the first entry (the music, which goes on from the menu into the levels), so
    // the old scene's clips can go before the new one's load. One-shots still sounding finish.
    void beforeSceneChange() override;
    static void describe(TypeBuilder<SoundManager>& b);

  private:
    Sound* find(const std::string& name);
};

} // namespace pt
