// Wav: the length of a RIFF/WAVE file from its header, for the sound clips the synthesiser
// writes. The audio backend plays the samples; this only reads how long they last, so the
// headless run knows when a one-shot sound has ended.
// Depends on nothing.
#pragma once

#include <istream>

namespace pt {

// Seconds of sound in the stream's WAVE data chunk; 0 when it is not a WAVE file or has no
// format before its data.
double wavSeconds(std::istream& in);

} // namespace pt
