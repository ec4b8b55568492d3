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
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

extern "C" {
// Provided by web/src/pairtales.js.
int pt_js_loop_play(int channel, const void* samples, int bytes, int channels, int frequency, int volume);
void pt_js_loop_volume(int channel, int volume);
void pt_js_loop_stop(int channel);
void pt_js_loop_forget(const void* samples);
void pt_js_mixer_wake();

// Whether the mixer has anything to mix: a channel that plays and is not paused. The page's
// audio feed asks before it mixes a block, and while this says no it lets the audio thread
// play silence without waking the page.
EMSCRIPTEN_KEEPALIVE int pt_web_mixing() {
    int n = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < n; ++ch)
        if (Mix_Playing(ch) && !Mix_Paused(ch)) return 1;
    return 0;
}
}
#endif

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

// The window sleeps while nothing is due; a sound that ends wakes it, so that the device can
// be let rest. Called on the mixing thread (or inside a halt); pushing an event is safe there.
static Uint32 soundEndedEvent = 0;
static void onChannelDone(int) {
    if (soundEndedEvent == 0) return;
    SDL_Event e{};
    e.type = soundEndedEvent;
    SDL_PushEvent(&e);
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
    if (soundEndedEvent == 0) {
        Uint32 t = SDL_RegisterEvents(1);
        soundEndedEvent = t == Uint32(-1) ? 0 : t;
    }
    if (!wake()) {
        logWarning(std::string("cannot open the audio device (") + Mix_GetError() + "); playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    open_ = true;
    quietSince_ = Clock::now();
}

Audio::~Audio() {
    if (!open_) return;
    if (awake_) Mix_HaltChannel(-1);
#ifdef __EMSCRIPTEN__
    while (!pageLoops_.empty())
        stopInPage(pageLoops_.begin()->first);
#endif
    freeClips(false);
    rest();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::wake() {
    if (awake_) return true;
    // Exactly this format, whatever the hardware takes (SDL converts): the clips loaded before
    // a rest stay playable after it.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) return false;
    awake_ = true;
    Mix_ChannelFinished(onChannelDone);
    // A fresh device has the mixer's few channels, none of them ours.
    int n = Mix_AllocateChannels(int(std::max<size_t>(owners_.size(), 8)));
    owners_.assign(size_t(std::max(0, n)), nullptr);
    return true;
}

void Audio::rest() {
    if (!awake_) return;
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    awake_ = false;
    quietSince_ = {};
}

Audio::Clock::time_point Audio::restAt() const {
#ifdef __EMSCRIPTEN__
    return Clock::time_point::max();
#else
    return awake_ && quietSince_ != Clock::time_point{} ? quietSince_ + kRestAfter : Clock::time_point::max();
#endif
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
    auto taken = [&](size_t c) {
#ifdef __EMSCRIPTEN__
        if (pageLoops_.count(int(c))) return true;
#endif
        return bool(owners_[c]) || Mix_Playing(int(c)) != 0;
    };
    while (ch < owners_.size() && taken(ch))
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
    sceneChanged(s.world()); // the scene before's clips go before this one's load
    if (!wake()) {
        logWarning(std::string("cannot open the audio device again (") + Mix_GetError() +
                   "); playing silently");
        open_ = false;
        return;
    }
    quietSince_ = {};
    Mix_Chunk* c = chunk(s.clip, s.pitch);
    if (!c) return;
    int ch = channelFor(s);
    if (ch < 0) return;
    Mix_HaltChannel(ch); // play restarts from the start
#ifdef __EMSCRIPTEN__
    stopInPage(ch);
    if (s.loop && playInPage(ch, c, s.volume)) return;
#endif
    Mix_Volume(ch, mixVolume(s.volume));
    Mix_PlayChannel(ch, c, s.loop ? -1 : 0);
#ifdef __EMSCRIPTEN__
    pt_js_mixer_wake(); // a feed that stopped asking mixes this at once
#endif
}

void Audio::stop(AudioSource& s) {
    int ch = awake_ ? ownedChannel(s) : -1;
    if (ch < 0) return;
    Mix_HaltChannel(ch);
#ifdef __EMSCRIPTEN__
    stopInPage(ch);
#endif
}

void Audio::pause(AudioSource& s) {
    int ch = awake_ ? ownedChannel(s) : -1;
    if (ch < 0) return;
    Mix_Pause(ch);
#ifdef __EMSCRIPTEN__
    // Silent, its clip kept, as a paused channel's is; the next play starts it afresh.
    if (pageLoops_.count(ch)) pt_js_loop_stop(ch);
#endif
}

#ifdef __EMSCRIPTEN__
// The clip goes over once (the page keeps it until the clip is freed); false when the page
// cannot loop it, and the mixer plays it instead.
bool Audio::playInPage(int channel, Mix_Chunk* c, float volume) {
    int v = mixVolume(volume);
    if (format_ != AUDIO_S16SYS || !pt_js_loop_play(channel, c->abuf, int(c->alen), channels_, frequency_, v))
        return false;
    pageLoops_[channel] = {c, v};
    return true;
}

void Audio::stopInPage(int channel) {
    if (pageLoops_.erase(channel)) pt_js_loop_stop(channel);
}
#endif

void Audio::freeClips(bool keepPlaying) {
    std::set<Mix_Chunk*> playing, freed;
    if (keepPlaying && awake_)
        for (int ch = 0; ch < int(owners_.size()); ++ch)
            if (Mix_Playing(ch)) playing.insert(Mix_GetChunk(ch));
#ifdef __EMSCRIPTEN__
    if (keepPlaying)
        for (auto& [ch, loop] : pageLoops_)
            playing.insert(loop.clip);
#endif
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        Mix_Chunk* c = it->second;
        if (c && playing.count(c)) {
            ++it;
            continue;
        }
        // A pitch that could not be resampled shares the plain clip: free each once.
        if (c && freed.insert(c).second) {
#ifdef __EMSCRIPTEN__
            pt_js_loop_forget(c->abuf);
#endif
            Mix_FreeChunk(c);
        }
        it = chunks_.erase(it);
    }
}

std::set<std::string> Audio::loadedClips() const {
    std::set<std::string> out;
    for (auto& [key, c] : chunks_)
        if (c) out.insert(key.first);
    return out;
}

std::set<std::string> Audio::soundingClips() const {
    std::set<std::string> out;
    if (!awake_) return out;
    for (int ch = 0; ch < int(owners_.size()); ++ch) {
        if (!Mix_Playing(ch)) continue;
        for (auto& [key, c] : chunks_)
            if (c && c == Mix_GetChunk(ch)) out.insert(key.first);
    }
#ifdef __EMSCRIPTEN__
    for (auto& [ch, loop] : pageLoops_)
        for (auto& [key, c] : chunks_)
            if (c && c == loop.clip) out.insert(key.first);
#endif
    return out;
}

void Audio::sceneChanged(const World& w) {
    if (w.activeSceneName() == scene_) return;
    scene_ = w.activeSceneName();
    freeClips(true);
#ifdef __GLIBC__
    malloc_trim(0); // the clips' memory back to the system before the next scene's load
#endif
}

void Audio::update(const World& w) {
    if (!open_) return;
    sceneChanged(w);
    if (!awake_) return;
    for (size_t ch = 0; ch < owners_.size(); ++ch)
        if (AudioSource* s = owners_[ch].get()) Mix_Volume(int(ch), mixVolume(s->volume));
#ifdef __EMSCRIPTEN__
    for (auto& [ch, loop] : pageLoops_) {
        AudioSource* s = owners_[size_t(ch)].get();
        int v = s ? mixVolume(s->volume) : loop.volume;
        if (v != loop.volume) pt_js_loop_volume(ch, loop.volume = v);
    }
#endif
#ifndef __EMSCRIPTEN__
    if (Mix_Playing(-1) > 0) {
        quietSince_ = {};
    } else if (quietSince_ == Clock::time_point{}) {
        quietSince_ = Clock::now();
    } else if (Clock::now() >= quietSince_ + kRestAfter) {
        rest();
    }
#endif
}

} // namespace pt
