// Programme loudness after ITU-R BS.1770-4: K-weighting, 400 ms blocks with 75 % overlap,
// absolute gate at -70 LUFS and relative gate 10 LU under the ungated level. Mono.
// The synth levels its sounds with it and tools/loudness checks the shipped set with it,
// so both always agree on what "as loud" means.
#pragma once

#include <span>

namespace synth {

inline constexpr double kSilentLufs = -120.0;  // what silence (or nothing above the gate) measures

// Integrated loudness in LUFS of `samples` at `rate` Hz, full scale = 1.0. A sound shorter
// than one 400 ms block is measured as that block with silence after it: a click of 80 ms
// is heard as one event, not stretched out.
double integrated_loudness(std::span<const double> samples, int rate);

}  // namespace synth
