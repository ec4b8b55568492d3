// espeak-ng driver and the formant voice used for stand-ins and creatures.
#include "voice.hpp"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Turns text into sample buffers in two ways. VoiceBank::speak runs espeak-ng as a child process,
// reads back the WAV file it wrote and brings it to the common rate; on failure it returns nullopt
// and leaves the substitute to its caller. fallback_voice splits the text into rough syllables,
// makes a short hiss for some consonants and has voiced render the vowels from functions of time.
// Its noise comes from the caller's Rng, so the sounds made earlier decide what later ones draw.
extern char** environ;

namespace synth {

int run_process(const std::vector<std::string>& argv, double timeout_s) {
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings in argv, which outlive the spawn; the list must end in a
    // null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    if (posix_spawn_file_actions_init(&fa) != 0) return -1;
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0) return -1;

    // Poll so that a hung child cannot stall the build forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int status = 0;
    for (;;) {
        // With WNOHANG a running child gives 0, which falls through to the deadline test, as an
        // interrupted call does. A child that has already ended is accepted even when the deadline
        // has passed.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child must still be reaped or it stays a zombie, hence a blocking wait
            // repeated after interruptions.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// ------------------------------------------------------------- VoiceBank

VoiceBank::VoiceBank(std::string espeak, std::ostream* warn) : espeak_(std::move(espeak)), warn_(warn) {}

// The folder exists only once try_speak has made it. The error_code overload keeps a failed
// removal from throwing out of the destructor.
VoiceBank::~VoiceBank() {
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void VoiceBank::warn_once(const std::string& why) {
    if (warned_) return;
    // Set even when there is no stream, so warned() still tells that speech failed.
    warned_ = true;
    if (warn_) {
        *warn_ << "synth: warning: " << why << "; using synthesized stand-in voices" << std::endl;
    }
}

std::optional<Buf> VoiceBank::speak(const Speech& s) {
    if (espeak_.empty()) {
        warn_once("espeak-ng disabled");
        return std::nullopt;
    }
    auto got = try_speak(s);
    if (!got) warn_once("espeak-ng (" + espeak_ + ") failed or is missing");
    return got;
}

std::optional<Buf> VoiceBank::try_speak(const Speech& s) {
    std::error_code ec;
    if (dir_.empty()) {
        // mkdtemp writes the final name over the X's in place, so it needs a mutable string. dir_
        // is set only on success; after a failure the next call tries again.
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "synth-voice-XXXXXX").string();
        if (ec || mkdtemp(tmpl.data()) == nullptr) return std::nullopt;
        dir_ = tmpl;
    }
    const auto file = dir_ / ("line" + std::to_string(counter_++) + ".wav");
    const int rc = run_process({espeak_, "-v", s.voice, "-s", std::to_string(s.speed), "-p", std::to_string(s.pitch),
                                "-w", file.string(), s.text});
    std::vector<std::uint8_t> bytes;
    {
        // The inner scope closes the file before it is removed. A missing file leaves bytes empty,
        // which decode_wav rejects.
        std::ifstream in(file, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Removed before the exit status is looked at, so a failed run leaves no file behind.
    std::filesystem::remove(file, ec);
    if (rc != 0) return std::nullopt;
    auto pcm = decode_wav(bytes);
    if (!pcm) return std::nullopt;
    Buf v = trim_silence(to_rate(pcm->samples, pcm->rate), 0.01, 0.01);
    if (v.size() < samples_for(0.05)) return std::nullopt;  // nothing audible came out
    normalize_peak(v, 0.0);
    return v;
}

// --------------------------------------------------------- formant voice

Formants vowel(char v) {
    switch (v) {
        case 'a': return {730, 1090, 2440, 1.0, 0.55, 0.25};
        case 'A': return {660, 1720, 2410, 1.0, 0.5, 0.25};
        case 'e': return {530, 1840, 2480, 1.0, 0.45, 0.25};
        case 'i': return {290, 2290, 3010, 1.0, 0.35, 0.25};
        case 'o': return {520, 840, 2410, 1.0, 0.55, 0.15};
        case 'u': return {320, 870, 2240, 1.0, 0.3, 0.1};
        case 'm': return {260, 1150, 2300, 1.0, 0.06, 0.03};
        default: return {560, 1400, 2450, 1.0, 0.45, 0.2};  // schwa
    }
}

Formants blend(const Formants& a, const Formants& b, double t) {
    // Clamping lets callers pass a plain time ratio that runs past 1: the result then rests on b.
    t = std::clamp(t, 0.0, 1.0);
    const auto l = [t](double x, double y) { return x + (y - x) * t; };
    return {l(a.f1, b.f1), l(a.f2, b.f2), l(a.f3, b.f3), l(a.g1, b.g1), l(a.g2, b.g2), l(a.g3, b.g3)};
}

// Renders sample by sample, in order, because the oscillator and filters carry state from one
// sample to the next. f0, formants and amp have no defaults and must be set, or calling them
// throws; breath has one.
Buf voiced(const VoicedParams& p, Rng& rng) {
    const std::size_t n = samples_for(p.seconds);
    Buf out(n, 0.0);
    Osc glottis;
    OnePoleLP tilt, wobble;
    OnePoleHP air_hp;
    Svf r1, r2, r3;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Noise smoothed by a low-pass at 12 makes the pitch drift slowly rather than buzz.
        const double jitter = 1.0 + 0.012 * wobble.tick(rng.noise(), 12.0) * 8.0;
        const double src = tilt.tick(glottis.saw(p.f0(t) * jitter), 1800.0);
        const double air = air_hp.tick(rng.noise(), 400.0) * 0.6;
        const double b = std::clamp(p.breath(t), 0.0, 1.0);
        const double x = (1.0 - b) * src + b * air;
        const Formants f = p.formants(t);
        const double s = p.tract_scale;
        // tract_scale moves all three resonances but not the pitch. The last argument grows with
        // the frequency: for 'a' at scale 1 the first filter gets 730 / 90, about 8.1.
        const double y = f.g1 * r1.bp(x, f.f1 * s, f.f1 * s / 90.0) + f.g2 * r2.bp(x, f.f2 * s, f.f2 * s / 120.0) +
                         f.g3 * r3.bp(x, f.f3 * s, f.f3 * s / 170.0);
        out[i] = y * p.amp(t);
    }
    return out;
}

// ------------------------------------------------------ fallback voice

namespace {

struct Syllable {
    char onset = 0;  // 'h', 's', 'p', 'm', 'w', 'y' or 0
    char vowel = 0;  // formant code, 0 for consonant-only words
    bool word_end = false;
};

bool is_vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The order of the tests matters: "oo" must give 'u' before the first-letter test would make it
// 'o', and "ea" gives 'i' while "eau" falls through to 'e'.
char vowel_code(const std::string& g) {
    if (g.find("ee") != std::string::npos || g == "ea" || g == "i" || g == "y" || g == "ie") return 'i';
    if (g == "oo" || g == "ou") return 'u';
    if (g[0] == 'o') return 'o';
    if (g.find("aw") != std::string::npos || g == "au") return 'o';
    if (g[0] == 'a') return 'a';
    if (g[0] == 'e') return 'e';
    if (g[0] == 'u') return '@';
    return '@';
}

// Reduces a consonant cluster to one sound. A hissing letter anywhere wins, so "str" gives 's';
// what matches nothing, such as "th" or "l", becomes the burst 'p'.
char onset_code(const std::string& c) {
    if (c.empty()) return 0;
    if (c.find('s') != std::string::npos || c.find('z') != std::string::npos || c.find('f') != std::string::npos)
        return 's';
    if (c.find('w') != std::string::npos) return 'w';
    if (c == "h") return 'h';
    if (c.back() == 'y') return 'y';
    if (c.back() == 'm' || c.back() == 'n') return 'm';
    return 'p';
}

// Cuts each run of letters into onset and vowel pairs: "hello" gives h+e, then "ll" as p+o, marked
// as the word's end. Consonants after the last vowel are dropped.
std::vector<Syllable> syllables(std::string_view text) {
    std::vector<Syllable> out;
    std::string word;
    const auto flush = [&] {
        if (word.empty()) return;
        const std::size_t before = out.size();
        std::string cons;
        for (std::size_t i = 0; i < word.size();) {
            const bool y_vowel = word[i] == 'y' && !cons.empty();
            if (is_vowel(word[i]) || y_vowel) {
                std::string g;
                while (i < word.size() && (is_vowel(word[i]) || word[i] == 'w' || (word[i] == 'y' && !g.empty())))
                    g += word[i++];
                // "came" ends here with its one syllable, while "me" keeps its e because the word
                // has no other vowel yet.
                if (g == "e" && i == word.size() && out.size() > before) break;  // silent final e
                out.push_back({onset_code(cons), vowel_code(g), false});
                cons.clear();
            } else {
                cons += word[i++];
            }
        }
        if (out.size() == before) {  // no vowel: "psst", "hmm", "shh"
            const bool hum = word.find('m') != std::string::npos;
            out.push_back({hum ? 'm' : 's', hum ? 'm' : '\0', false});
        }
        out.back().word_end = true;
        word.clear();
    };
    for (char c : text) {
        // The casts matter: a negative char is undefined input for isalpha and tolower.
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else
            flush();
    }
    flush();
    return out;
}

// The half-sine envelope starts and ends near zero, so the burst does not click.
Buf hiss(double seconds, double centre, Rng& rng) {
    Buf b(samples_for(seconds));
    Svf f;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[i] = f.bp(rng.noise(), centre, 2.0) * std::sin(kPi * t / seconds);
    }
    return b;
}

}  // namespace

Buf fallback_voice(std::string_view text, double f0, bool whisper, Rng& rng) {
    const auto syl = syllables(text);
    const bool exclaim = text.find('!') != std::string_view::npos;
    const bool question = text.find('?') != std::string_view::npos;
    // The fourth root keeps the change gentle: 120 Hz or lower gives 1.0, 240 Hz about 1.19, and
    // the cap of 1.35 is reached near 399 Hz.
    const double scale = std::clamp(std::pow(f0 / 120.0, 0.25), 1.0, 1.35);
    Buf out;
    double at = 0.0;
    for (std::size_t k = 0; k < syl.size(); ++k) {
        const Syllable s = syl[k];
        const bool last = k + 1 == syl.size();
        const double progress = syl.size() > 1 ? static_cast<double>(k) / static_cast<double>(syl.size() - 1) : 0.0;
        if (s.onset == 's' || s.onset == 'p') {
            const double len = s.onset == 's' ? (s.vowel ? 0.08 : 0.3) : 0.012;
            mix_at(out, hiss(len, s.onset == 's' ? 5500.0 : 2500.0, rng), at, 0.35);
            // Moving on by only 80% lets the vowel start under the tail of the noise: an 80 ms
            // hiss advances the cursor 64 ms.
            at += len * 0.8;
        }
        if (s.vowel == 0) {
            at += 0.05;
            continue;
        }
        const double len = last ? 0.3 : 0.17;
        // Pitch sinks over the phrase: at 120 Hz from 129.6 on the first syllable to 110.4 on the
        // last. A lone syllable has progress 0.
        const double base = f0 * (1.08 - 0.16 * progress);
        const Formants target = vowel(s.vowel);
        // Only w, y and m glide into the vowel; other onsets start on it.
        const Formants start = s.onset == 'w'   ? vowel('u')
                               : s.onset == 'y' ? vowel('i')
                               : s.onset == 'm' ? vowel('m')
                                                : target;
        VoicedParams p;
        p.seconds = len;
        p.tract_scale = scale;
        p.f0 = [=](double t) {
            const double x = t / len;
            // An exclamation rises by a quarter and is back at the base after about 77% of the
            // syllable; a question climbs 30% to its end. With both marks the exclamation wins.
            if (last && exclaim) return base * (1.0 + 0.25 * std::sin(kPi * std::min(x * 1.3, 1.0)));
            if (last && question) return base * (1.0 + 0.3 * x);
            return base * (1.0 + 0.05 * std::sin(kPi * x));
        };
        p.formants = [=](double t) { return blend(start, target, t / 0.06); };
        p.amp = [=](double t) { return std::min(t / 0.015, 1.0) * std::min((len - t) / 0.04, 1.0); };
        const bool h = s.onset == 'h';
        // Whispering is all noise, so pitch has no effect. After 'h' the noise share falls from 1
        // to the usual 0.08 in 46 ms.
        p.breath = [=](double t) { return whisper ? 1.0 : (h ? std::max(0.08, 1.0 - t / 0.05) : 0.08); };
        mix_at(out, voiced(p, rng), at);
        at += len + (s.word_end ? 0.06 : 0.0);
    }
    // Text without letters, such as "123", gives no syllables; a short hiss stands in so the
    // result is not empty.
    if (out.empty()) out = hiss(0.2, 4000.0, rng);
    normalize_peak(out, 0.0);
    return out;
}

}  // namespace synth
