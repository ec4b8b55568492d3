// Audio through SDL2_mixer: channels per source, chunks per clip and pitch.
#include "Audio.h"

#include "engine/Checked.h"
#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pt {

// False when a Linux box plainly has no sound: probing ALSA there fills the terminal with its
// own complaints before SDL gives up.
static bool soundLikely() {
#ifdef __linux__
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER") || fs::exists("/dev/snd", ec))
        return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    return run &&
           (fs::exists(fs::path(run) / "pulse/native", ec) || fs::exists(fs::path(run) / "pipewire-0", ec));
#else
    return true;
#endif
}

Audio::Audio() {
    if (!soundLikely()) {
        logWarning("no audio device found; playing silently");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("no audio device (") + SDL_GetError() + "); playing silently");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logWarning(std::string("cannot open the audio device (") + Mix_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    open_ = true;
    owners_.resize(size_t(std::max(0, Mix_AllocateChannels(-1))));
}

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    freeClips(false);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A copy of a 16-bit chunk played faster or slower: linear interpolation between frames.
static Mix_Chunk* resampled(const Mix_Chunk& in, int channels, float pitch) {
    size_t frameBytes = size_t(channels) * 2, frames = in.alen / frameBytes;
    size_t outFrames = size_t(double(frames) / double(pitch));
    if (frames < 2 || outFrames < 1) return nullptr;
    auto* out = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    auto* buf = static_cast<Sint16*>(SDL_malloc(outFrames * frameBytes));
    if (!out || !buf) {
        SDL_free(out);
        SDL_free(buf);
        return nullptr;
    }
    const auto* src = reinterpret_cast<const Sint16*>(in.abuf);
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = double(i) * double(pitch);
        size_t k = std::min(size_t(pos), frames - 2);
        float t = float(pos - double(k));
        for (int c = 0; c < channels; ++c) {
            float a = src[k * size_t(channels) + size_t(c)], b = src[(k + 1) * size_t(channels) + size_t(c)];
            buf[i * size_t(channels) + size_t(c)] = Sint16(std::clamp(a + (b - a) * t, -32768.f, 32767.f));
        }
    }
    out->allocated = 1; // Mix_FreeChunk frees buffer and chunk
    out->abuf = reinterpret_cast<Uint8*>(buf);
    out->alen = Uint32(outFrames * frameBytes);
    out->volume = in.volume;
    return out;
}

Mix_Chunk* Audio::chunk(const std::string& clip, float pitch) {
    pitch = std::clamp(std::fabs(pitch), 0.05f, 20.f);
    int milli = int(std::lround(pitch * 1000));
    auto key = std::pair{clip, milli};
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    if (milli == 1000) {
        // Read through the checked reader, decoded from memory: a FIFO or a device in place of
        // a sound must not hang the window.
        std::string file, why;
        try {
            file = soundAssetPath(clip);
            ReadResult r = readRegular(file, kMaxSoundBytes);
            if (r.status == ReadStatus::Ok) {
                SDL_RWops* rw = SDL_RWFromConstMem(r.text.data(), int(r.text.size()));
                c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
                if (!c) why = printable(Mix_GetError());
            } else {
                why = r.status == ReadStatus::Missing ? "there is no such file" : r.why;
            }
            if (!c && missing_.insert(clip).second)
                logWarning("sound clip '" + clip + "' cannot be loaded from " + file + " (" + why + ")");
        } catch (const std::invalid_argument& e) {
            if (missing_.insert(clip).second)
                logWarning(std::string("sound clip ") + e.what() + "; it is not played");
        }
    } else if (Mix_Chunk* plain = chunk(clip, 1)) {
        c = format_ == AUDIO_S16SYS ? resampled(*plain, channels_, pitch) : nullptr;
        if (!c) c = plain; // cannot resample: at least play it as is
    }
    chunks_[key] = c;
    return c;
}

int Audio::ownedChannel(const AudioSource& s) const {
    if (s.channel < 0 || size_t(s.channel) >= owners_.size()) return -1;
    return owners_[size_t(s.channel)].get() == &s ? s.channel : -1;
}

int Audio::channelFor(AudioSource& s) {
    if (int ch = ownedChannel(s); ch >= 0) return ch;
    // A channel whose source is gone (it was halted when the source was destroyed) is free again.
    size_t ch = 0;
    while (ch < owners_.size() && (owners_[ch] || Mix_Playing(int(ch))))
        ++ch;
    if (ch == owners_.size()) {
        int n = Mix_AllocateChannels(int(std::max<size_t>(8, owners_.size() * 2)));
        owners_.resize(size_t(n));
        if (ch >= owners_.size()) return -1;
    }
    owners_[ch] = &s;
    s.channel = int(ch);
    return s.channel;
}

static int mixVolume(float v) {
    return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}

void Audio::play(AudioSource& s) {
    if (!open_) return;
    Mix_Chunk* c = chunk(s.clip, s.pitch);
    if (!c) return;
    int ch = channelFor(s);
    if (ch < 0) return;
    Mix_HaltChannel(ch); // play restarts from the start
    Mix_Volume(ch, mixVolume(s.volume));
    Mix_PlayChannel(ch, c, s.loop ? -1 : 0);
}

void Audio::stop(AudioSource& s) {
    if (int ch = open_ ? ownedChannel(s) : -1; ch >= 0) Mix_HaltChannel(ch);
}

void Audio::pause(AudioSource& s) {
    if (int ch = open_ ? ownedChannel(s) : -1; ch >= 0) Mix_Pause(ch);
}

void Audio::freeClips(bool keepPlaying) {
    std::set<Mix_Chunk*> playing, freed;
    if (keepPlaying)
        for (int ch = 0; ch < int(owners_.size()); ++ch)
            if (Mix_Playing(ch)) playing.insert(Mix_GetChunk(ch));
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        Mix_Chunk* c = it->second;
        if (c && playing.count(c)) {
            ++it;
            continue;
        }
        // A pitch that could not be resampled shares the plain clip: free each once.
        if (c && freed.insert(c).second) Mix_FreeChunk(c);
        it = chunks_.erase(it);
    }
}

void Audio::update(const World& w) {
    if (!open_) return;
    if (w.activeSceneName() != scene_) {
        scene_ = w.activeSceneName();
        freeClips(true);
    }
    for (size_t ch = 0; ch < owners_.size(); ++ch)
        if (AudioSource* s = owners_[ch].get()) Mix_Volume(int(ch), mixVolume(s->volume));
}

} // namespace pt
