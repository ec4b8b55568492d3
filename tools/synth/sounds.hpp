// The game's sound set: names, kinds and how each one is made.
#pragma once

#include "dsp.hpp"
#include "voice.hpp"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

enum class Kind {
    Effect,  // one-shot, faded at both ends, levelled to kEffectLufs (momentary)
    Loop,    // ambient loop, seamless end-to-start, levelled to kLoopLufs (integrated)
    Music,   // background music loop, levelled to kMusicLufs (integrated)
};

// Who speaks in a sound, for the pitch check (children well above the grown-ups). A sound
// that is mostly something else (an engine, an alarm) is None even where someone speaks in
// it; one without a voiced frame (a whisper, a gasp) gives no pitch and counts for nothing.
enum class Speaker { None, Baby, Girl, Boy, Woman, Man };

struct SoundInfo {
    std::string_view name;
    Kind kind;
    Speaker speaker = Speaker::None;
};

// Every sound is levelled by loudness (BS.1770, see loudness.hpp), not by peak. A one-shot is
// heard as it passes, so one-shots are matched by their loudest momentary loudness (a tap of
// 60 ms and a spoken line of two seconds peak at one level); loops and music play on and are
// matched by their gated programme loudness: ambience 7 LU under the one-shots' level, the
// music 8 LU under it. The game plays the music at half volume (the Manager template's sound
// list), so its file is made 6 dB louder to land there; tools/loudness checks the set as the
// game plays it.
inline constexpr double kEffectLufs = -17.0;
inline constexpr double kLoopLufs = -24.0;
inline constexpr double kMusicVolume = 0.5;
inline constexpr double kMusicLufs = -25.0 + 6.0206;  // -25 LUFS once played at kMusicVolume: 20 log10(0.5) = -6.02 dB
// No sound's true peak goes above this (a soft limiter rounds off louder peaks). The synth
// keeps a decibel of room under it: the web build's Ogg Vorbis coding lifts the peaks of
// short clicks by up to 0.6 dB, and other meters interpolate a little differently.
inline constexpr double kCeilingDb = -1.0;
inline constexpr double kCeilingMarginDb = 1.0;

// Command line: OUTDIR [--espeak PATH]. An empty PATH turns espeak-ng off.
struct Options {
    std::filesystem::path outdir;
    std::string espeak = "espeak-ng";
};
std::optional<Options> parse_options(const std::vector<std::string>& args);

// Every sound the game loads, in file-name order.
const std::vector<SoundInfo>& sound_list();

// Final samples for one sound (normalised, faded or loop-ready).
// Unknown names give an empty buffer.
Buf render_sound(std::string_view name, VoiceBank& voices);

// Writes OUTDIR/NAME.wav for every sound. Progress goes to `log`.
// Returns false if a file could not be written.
bool generate_all(const std::filesystem::path& outdir, VoiceBank& voices, std::ostream& log);

}  // namespace synth
