// Speaking pitch of a sound: a YIN-style autocorrelation tracker over short frames, with the
// median taken over the voiced ones. tools/loudness prints it for every spoken sound, and
// the synth's tests hold the children's voices above the grown-ups' with it.
#pragma once

#include <cstddef>
#include <span>

namespace synth {

struct Pitch {
    double median_hz = 0.0; // 0 when no frame is voiced
    std::size_t voiced = 0; // frames with a clear period
    std::size_t frames = 0; // frames loud enough to judge (within 30 dB of the loudest)
};

// Frames of 30 ms every 10 ms; a frame is voiced when its period explains all but a fifth of
// it (YIN's normalised difference under 0.2) and lies between 70 and 1000 Hz. Periods are
// searched up to 2000 Hz, so that a bell or a whistle reads as the high tone it is, and not
// as a voice an octave or two under it.
Pitch track_pitch(std::span<const double> samples, int rate);

} // namespace synth
