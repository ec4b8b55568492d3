// Loudness after ITU-R BS.1770-4 (mono): K-weighting, the gated programme loudness of long
// sounds, the momentary loudness of short ones, and the true peak. The synth levels its
// sounds with it and tools/loudness checks the shipped set with it, so both always agree
// on what "as loud" means.
#pragma once

#include <span>

namespace synth {

inline constexpr double kSilentLufs = -120.0;  // what silence (or nothing above the gate) measures

// Integrated loudness in LUFS of `samples` at `rate` Hz, full scale = 1.0. A sound shorter
// than one 400 ms block is measured as that block with silence after it: a click of 80 ms
// is heard as one event, not stretched out.
double integrated_loudness(std::span<const double> samples, int rate);

// The loudest momentary loudness in LUFS: the K-weighted level of a 400 ms window, slid in
// 10 ms steps over the sound with silence on both sides. A one-shot is heard at this level
// whatever its length, and silence added before or after it changes nothing.
double momentary_max(std::span<const double> samples, int rate);

// True peak, linear (1.0 = full scale): the highest magnitude of the signal between its
// samples too, found by interpolating four points per sample.
double true_peak(std::span<const double> samples);

}  // namespace synth
