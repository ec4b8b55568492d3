// Build-time sound synthesiser for Pair Tales.
//
//   synth OUTDIR [--espeak PATH]
//
// Writes OUTDIR/NAME.wav (16-bit PCM mono, 44100 Hz) for every game sound.
// Output depends only on this program and the espeak-ng it calls; there is
// no clock or system randomness anywhere. Without a working espeak-ng the
// spoken lines use a synthesized stand-in voice and one warning is printed.
#include "sounds.hpp"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto opts = synth::parse_options(args);
    if (!opts) {
        std::cerr << "usage: synth OUTDIR [--espeak PATH]\n";
        return 2;
    }
    synth::VoiceBank voices(opts->espeak, &std::cerr);
    return synth::generate_all(opts->outdir, voices, std::cout) ? 0 : 1;
}
