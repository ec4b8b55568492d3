// Spoken words: espeak-ng when available, a formant stand-in otherwise.
#pragma once

#include "dsp.hpp"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace synth {

// Starts argv[0] (searched in PATH when it has no slash) with the given
// arguments, no shell involved, standard streams sent to /dev/null.
// Returns the exit status, or -1 when it could not start, was killed, or
// ran past `timeout_s` (it is then killed).
int run_process(const std::vector<std::string>& argv, double timeout_s = 30.0);

struct Speech {
    std::string text;
    std::string voice = "en";  // e.g. "en+f3", "en+m3", "en+whisper"
    int speed = 160;           // words per minute
    int pitch = 50;            // 0..99
};

// Calls espeak-ng and keeps a private temporary folder for its output.
// Reports the first failure as one warning line on `warn`; later failures
// stay quiet.
class VoiceBank {
public:
    explicit VoiceBank(std::string espeak, std::ostream* warn);
    ~VoiceBank();
    VoiceBank(const VoiceBank&) = delete;
    VoiceBank& operator=(const VoiceBank&) = delete;

    // Audio at kRate, silence trimmed, peak 1.0; nullopt when espeak failed.
    std::optional<Buf> speak(const Speech& s);
    bool warned() const { return warned_; }

private:
    std::optional<Buf> try_speak(const Speech& s);
    void warn_once(const std::string& why);

    std::string espeak_;
    std::ostream* warn_;
    std::filesystem::path dir_;
    int counter_ = 0;
    bool warned_ = false;
};

// Vowel-ish formant blip shaped after the text's syllables: used when no
// real voice can be had. f0 is the speaking pitch in Hz.
Buf fallback_voice(std::string_view text, double f0, bool whisper, Rng& rng);

// --------------------------------------------------------- formant voice

struct Formants {
    double f1, f2, f3;
    double g1 = 1.0, g2 = 0.5, g3 = 0.25;
};
// 'a' (father), 'e' (bed), 'i' (see), 'o' (go), 'u' (boot), '@' (schwa),
// 'A' (cat), 'm' (closed-mouth hum).
Formants vowel(char v);
Formants blend(const Formants& a, const Formants& b, double t);

struct VoicedParams {
    double seconds = 1.0;
    std::function<double(double)> f0;            // pitch over time
    std::function<Formants(double)> formants;    // vocal tract over time
    std::function<double(double)> amp;           // loudness over time
    std::function<double(double)> breath = [](double) { return 0.08; };  // noise share 0..1
    double tract_scale = 1.0;                    // >1 for smaller speakers
};
// Glottal saw + aspiration noise through three parallel formant filters.
Buf voiced(const VoicedParams& p, Rng& rng);

}  // namespace synth
