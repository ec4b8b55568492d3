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
    Effect,  // one-shot, faded at both ends, levelled to kEffectLufs
    Loop,    // ambient loop, seamless end-to-start, levelled to kLoopLufs
    Music,   // background music loop, levelled to kMusicLufs
};

struct SoundInfo {
    std::string_view name;
    Kind kind;
};

// Every sound is levelled by loudness (BS.1770, see loudness.hpp), not by peak: one-shots all
// speak at one level, ambience sits 6 LU under them and the music 7 LU under them. The game
// plays the music at half volume (the Manager template's sound list), so its file is made
// 6 dB louder to land there; tools/loudness checks the set as the game plays it.
inline constexpr double kEffectLufs = -18.0;
inline constexpr double kLoopLufs = -24.0;
inline constexpr double kMusicVolume = 0.5;
inline constexpr double kMusicLufs = -25.0 + 6.0206;  // -25 LUFS once played at kMusicVolume: 20 log10(0.5) = -6.02 dB
// No sample goes above this; louder peaks are rounded off by a soft limiter.
inline constexpr double kCeilingDb = -1.0;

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
