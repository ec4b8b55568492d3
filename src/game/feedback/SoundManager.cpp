// SoundManager: named sounds on audio sources of its own object.
#include "SoundManager.h"

#include "engine/Journal.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "game/core/GameManager.h"

namespace pt {

// Gives each entry of the sounds list its own audio source, then serves calls by name through
// find. The first entry is treated apart: the two bulk stops leave it playing.
Ref<SoundManager> SoundManager::i;

void Sound::describe(Fields<Sound>& f) {
    f.field("name", &Sound::name)
        .field("clip", &Sound::clip)
        .field("volume", &Sound::volume)
        .field("pitch", &Sound::pitch)
        .field("loop", &Sound::loop)
        .field("playOnAwake", &Sound::playOnAwake)
        .readOnly("source", &Sound::source);
}

void SoundManager::awake() {
    if (i && i.get() != this) {
        // A duplicate leaves before it builds sources, so its playOnAwake entries don't sound over
        // the registered manager's.
        world().destroy(&object());
        return;
    }
    i = this;
    for (auto& s : sounds) {
        auto* src = object().addComponent<AudioSource>();
        src->soundName = s.name;
        src->clip = s.clip;
        src->volume = s.volume;
        src->pitch = s.pitch;
        src->loop = s.loop;
        src->playOnAwake = s.playOnAwake;
        s.source = src;
        // This start bypasses Play, so the isSound switch isn't consulted here.
        if (s.playOnAwake) src->play();
    }
}

Sound* SoundManager::find(const std::string& name) {
    // The first match wins, so a later entry with the same name can't be reached by name.
    for (auto& s : sounds)
        if (s.name == name) return &s;
    return nullptr;
}

void SoundManager::Play(const std::string& name) {
    Sound* s = find(name);
    // A name missing from the list is a slip in a script or a scene, sound on or off.
    if (!s) {
        logError("unknown sound '" + name + "'");
        return;
    }
    if (!GameManager::instance->isSound) return;
    if (s->clip.empty()) {
        logError("sound '" + name + "' has no clip");
        return;
    }
    s->source->play();
}

void SoundManager::Stop(const std::string& name) {
    if (Sound* s = find(name)) s->source->stop();
}

void SoundManager::Pause(const std::string& name) {
    if (Sound* s = find(name)) s->source->pause();
}

bool SoundManager::IsPlaying(const std::string& name) {
    Sound* s = find(name);
    // Before awake has filled in source, the answer is false.
    return s && s->source && s->source->isPlaying();
}

void SoundManager::KillAllSounds() {
    // Starting at 1 spares the first entry; an empty list runs no pass. One-shots are stopped here
    // too, unlike in beforeSceneChange.
    for (size_t k = 1; k < sounds.size(); ++k)
        sounds[k].source->stop();
}

void SoundManager::beforeSceneChange() {
    for (size_t k = 1; k < sounds.size(); ++k)
        if (AudioSource* src = sounds[k].source.get(); src && src->loop && src->startedAt >= 0) src->stop();
}

void SoundManager::describe(TypeBuilder<SoundManager>& b) {
    b.field("sounds", &SoundManager::sounds);
}

} // namespace pt
