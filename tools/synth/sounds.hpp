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
    Effect,  // one-shot, faded at both ends, peak -3 dBFS
    Loop,    // ambient loop, seamless end-to-start, peak -3 dBFS
    Music,   // background music loop, peak -8 dBFS
};

struct SoundInfo {
    std::string_view name;
    Kind kind;
};

inline constexpr double kEffectPeakDb = -3.0;
inline constexpr double kMusicPeakDb = -8.0;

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
