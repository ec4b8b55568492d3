// Checks for the sound synthesiser: the building blocks it relies on, and
// the files it writes for the game.
#include "dsp.hpp"
#include "loudness.hpp"
#include "pitch.hpp"
#include "sounds.hpp"
#include "voice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#ifndef SYNTH_TEST_ESPEAK
#define SYNTH_TEST_ESPEAK ""
#endif

namespace fs = std::filesystem;
using namespace synth;

namespace {

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Little RIFF builder for decoder cases.
struct Riff {
    std::vector<std::uint8_t> bytes;
    Riff() {
        for (char ch : std::string_view("RIFF\0\0\0\0WAVE", 12)) bytes.push_back(static_cast<std::uint8_t>(ch));
    }
    Riff& chunk(const char* id, std::vector<std::uint8_t> body, std::uint32_t declared = 0xFFFFFFFE) {
        bytes.insert(bytes.end(), id, id + 4);
        const std::uint32_t size = declared == 0xFFFFFFFE ? static_cast<std::uint32_t>(body.size()) : declared;
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        bytes.insert(bytes.end(), body.begin(), body.end());
        if (body.size() % 2) bytes.push_back(0);
        return *this;
    }
    static std::vector<std::uint8_t> fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                         bool extensible = false) {
        std::vector<std::uint8_t> f;
        const auto p16 = [&](std::uint16_t v) { f.push_back(static_cast<std::uint8_t>(v)), f.push_back(static_cast<std::uint8_t>(v >> 8)); };
        const auto p32 = [&](std::uint32_t v) { p16(static_cast<std::uint16_t>(v)), p16(static_cast<std::uint16_t>(v >> 16)); };
        p16(extensible ? 0xFFFE : format);
        p16(channels);
        p32(rate);
        p32(rate * channels * bits / 8);
        p16(static_cast<std::uint16_t>(channels * bits / 8));
        p16(bits);
        if (extensible) {
            p16(22);
            p16(bits);
            p32(0);
            p16(format);
            for (int i = 0; i < 14; ++i) f.push_back(0);
        }
        return f;
    }
    static std::vector<std::uint8_t> s16(std::vector<int> v) {
        std::vector<std::uint8_t> d;
        for (int x : v) {
            d.push_back(static_cast<std::uint8_t>(x & 0xFF));
            d.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
        }
        return d;
    }
};

Buf sine(double hz, double seconds, int rate) {
    Buf b(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate);
    return b;
}

// Frequency from upward zero crossings (fine for clean sines).
double frequency(const Buf& b) {
    int ups = 0;
    for (std::size_t i = 1; i < b.size(); ++i) ups += b[i - 1] < 0.0 && b[i] >= 0.0;
    return ups * static_cast<double>(kRate) / static_cast<double>(b.size());
}

Buf middle(const Buf& b) {  // drop filter warm-up and end effects
    const std::size_t cut = b.size() / 10;
    return Buf(b.begin() + static_cast<std::ptrdiff_t>(cut), b.end() - static_cast<std::ptrdiff_t>(cut));
}

}  // namespace

// ------------------------------------------------------------------ loudness

TEST(Loudness, MeasuresTheStandardsReferenceTones) {
    // A full-scale 1 kHz sine in one channel reads -3.01 LUFS at any rate; -20 dB reads 20 less.
    for (int rate : {48000, 44100, 22050}) {
        SCOPED_TRACE(rate);
        EXPECT_NEAR(integrated_loudness(sine(1000.0, 5.0, rate), rate), -3.01, 0.1);
        Buf quiet = sine(1000.0, 5.0, rate);
        for (double& x : quiet) x *= 0.1;
        EXPECT_NEAR(integrated_loudness(quiet, rate), -23.01, 0.1);
    }
    // K-weighting: low rumble counts for less than the same level at 1 kHz, highs for more.
    EXPECT_LT(integrated_loudness(sine(40.0, 5.0, 22050), 22050), -3.01 - 2.0);
    EXPECT_GT(integrated_loudness(sine(4000.0, 5.0, 22050), 22050), -3.01 + 2.0);
}

TEST(Loudness, GatesSilenceAndQuietStretches) {
    const int rate = 22050;
    Buf tone = sine(1000.0, 4.0, rate);
    Buf with_gap = tone;
    with_gap.resize(with_gap.size() * 3, 0.0);  // 8 s of silence after it
    // Only the few blocks that straddle the end of the tone count, and pull it down a little.
    EXPECT_NEAR(integrated_loudness(with_gap, rate), integrated_loudness(tone, rate), 0.25);
    Buf with_whisper = tone;  // a stretch 30 dB down falls under the relative gate
    for (double x : sine(1000.0, 4.0, rate)) with_whisper.push_back(x * 0.0316);
    EXPECT_NEAR(integrated_loudness(with_whisper, rate), integrated_loudness(tone, rate), 0.3);
    EXPECT_EQ(integrated_loudness(Buf(1000, 0.0), rate), kSilentLufs);
    EXPECT_EQ(integrated_loudness(Buf{}, rate), kSilentLufs);
    // Shorter than one block: measured as one block with silence after it.
    const Buf click = sine(1000.0, 0.1, rate);
    EXPECT_NEAR(integrated_loudness(click, rate), -3.01 + 10.0 * std::log10(0.1 / 0.4), 0.3);
}

TEST(Loudness, MomentaryMaxHearsAOneShotAsItPasses) {
    const int rate = kRate;
    Buf quiet = sine(1000.0, 3.0, rate);
    for (double& x : quiet) x *= 0.1;
    EXPECT_NEAR(momentary_max(quiet, rate), -23.01, 0.1);
    // A loud second after a quiet stretch: the loudest window counts, not the average.
    Buf rise = quiet;
    for (double x : sine(1000.0, 1.0, rate)) rise.push_back(x);
    EXPECT_NEAR(momentary_max(rise, rate), -3.01, 0.1);
    EXPECT_LT(integrated_loudness(rise, rate), -3.01 - 0.5);
    // A 100 ms click fills a quarter of the window, and silence around it changes nothing.
    const Buf click = sine(1000.0, 0.1, rate);
    const double alone = momentary_max(click, rate);
    EXPECT_NEAR(alone, -3.01 + 10.0 * std::log10(0.1 / 0.4), 0.3);
    Buf padded(samples_for(0.37), 0.0);
    padded.insert(padded.end(), click.begin(), click.end());
    padded.resize(padded.size() + samples_for(1.0), 0.0);
    EXPECT_NEAR(momentary_max(padded, rate), alone, 0.05);
    EXPECT_EQ(momentary_max(Buf(500, 0.0), rate), kSilentLufs);
}

TEST(Loudness, TruePeakFindsThePeaksBetweenSamples) {
    // A quarter-rate sine sampled 45 degrees off its crests: every sample reads 0.707.
    Buf b(4000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(kPi / 2.0 * static_cast<double>(i) + kPi / 4.0);
    fade_edges(b, 0.02, 0.02);  // an abrupt start would ring over 1 by itself
    EXPECT_NEAR(peak_of(b), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(true_peak(b), 1.0, 0.01);
    // On a slow tone the true peak is the sample peak.
    EXPECT_NEAR(true_peak(sine(100.0, 0.5, kRate)), 1.0, 0.002);
    EXPECT_EQ(true_peak(Buf{}), 0.0);
}

TEST(Pitch, TracksVoicesAndIgnoresWhatIsNotOne) {
    Rng rng(3);
    const auto voice = [&](double hz) {
        VoicedParams p;
        p.seconds = 1.0;
        p.f0 = [hz](double) { return hz; };
        p.formants = [](double) { return vowel('a'); };
        p.amp = [](double) { return 1.0; };
        return voiced(p, rng);
    };
    Buf noise(samples_for(1.0));
    for (double& x : noise) x = rng.bi();
    struct Case {
        const char* what;
        Buf sound;
        double hz;  // 0: no voiced frame
    };
    const std::vector<Case> cases{
        {"a sine", sine(220.0, 1.0, kRate), 220.0},
        {"a man", voice(110.0), 110.0},
        {"a child", voice(320.0), 320.0},
        {"a sung high note", voice(600.0), 600.0},
        {"noise", noise, 0.0},
        {"a bell over 1 kHz", sine(1500.0, 1.0, kRate), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pitch p = track_pitch(c.sound, kRate);
        EXPECT_GT(p.frames, 50u);
        if (c.hz > 0) {
            EXPECT_NEAR(p.median_hz, c.hz, c.hz * 0.02);
            EXPECT_GT(p.voiced, p.frames * 8 / 10);
        } else {
            EXPECT_EQ(p.median_hz, 0.0);
            EXPECT_LT(p.voiced, p.frames / 10);
        }
    }
    // The same at another rate: nothing in it assumes the synth's own.
    EXPECT_NEAR(track_pitch(sine(220.0, 1.0, 22050), 22050).median_hz, 220.0, 4.0);
}

// ------------------------------------------------------------------ wav

TEST(Wav, WritesCanonicalHeaderAndClampedSamples) {
    const Buf in{0.0, 0.5, -1.0, 2.0, -2.0};
    const auto b = encode_wav(in);
    ASSERT_EQ(b.size(), 44u + 2 * in.size());
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);  // PCM
    EXPECT_EQ(u16(b, 22), 1);  // mono
    EXPECT_EQ(u32(b, 24), 44100u);
    EXPECT_EQ(u32(b, 28), 88200u);
    EXPECT_EQ(u16(b, 32), 2);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(u32(b, 40), 2 * in.size());
    const std::vector<int> want{0, 16384, -32767, 32767, -32767};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(static_cast<std::int16_t>(u16(b, 44 + 2 * i)), want[i]) << i;
}

TEST(Wav, DecodesTheLayoutsWritersProduce) {
    const auto pcm16 = Riff::s16({16384, -16384, 0});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int rate;
        Buf samples;
    };
    const std::vector<Case> cases{
        {"plain", Riff().chunk("fmt ", Riff::fmt(1, 1, 22050, 16)).chunk("data", pcm16).bytes, 22050, {0.5, -0.5, 0.0}},
        {"odd-sized chunk before fmt is padded",
         Riff().chunk("LIST", {'a', 'b', 'c'}).chunk("fmt ", Riff::fmt(1, 1, 16000, 16)).chunk("data", pcm16).bytes,
         16000,
         {0.5, -0.5, 0.0}},
        {"streaming data size", Riff().chunk("fmt ", Riff::fmt(1, 1, 22050, 16)).chunk("data", pcm16, 0xFFFFFFFF).bytes, 22050,
         {0.5, -0.5, 0.0}},
        {"zero data size", Riff().chunk("fmt ", Riff::fmt(1, 1, 22050, 16)).chunk("data", pcm16, 0).bytes, 22050, {0.5, -0.5, 0.0}},
        {"stereo mixes down", Riff().chunk("fmt ", Riff::fmt(1, 2, 44100, 16)).chunk("data", Riff::s16({16384, 0, -16384, -16384})).bytes,
         44100,
         {0.25, -0.5}},
        {"8-bit unsigned", Riff().chunk("fmt ", Riff::fmt(1, 1, 8000, 8)).chunk("data", {128, 192, 64}).bytes, 8000, {0.0, 0.5, -0.5}},
        {"extensible PCM", Riff().chunk("fmt ", Riff::fmt(1, 1, 22050, 16, true)).chunk("data", pcm16).bytes, 22050, {0.5, -0.5, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pcm = decode_wav(c.file);
        ASSERT_TRUE(pcm.has_value());
        EXPECT_EQ(pcm->rate, c.rate);
        ASSERT_EQ(pcm->samples.size(), c.samples.size());
        for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR(pcm->samples[i], c.samples[i], 1e-9);
    }
}

TEST(Wav, RejectsWhatItCannotRead) {
    const auto pcm16 = Riff::s16({1, 2});
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases{
        {"empty", {}},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"data before fmt", Riff().chunk("data", pcm16).chunk("fmt ", Riff::fmt(1, 1, 22050, 16)).bytes},
        {"float samples", Riff().chunk("fmt ", Riff::fmt(3, 1, 22050, 32)).chunk("data", pcm16).bytes},
        {"no data chunk", Riff().chunk("fmt ", Riff::fmt(1, 1, 22050, 16)).bytes},
        {"truncated fmt", Riff().chunk("fmt ", {1, 0, 1, 0}).chunk("data", pcm16).bytes},
    };
    for (const auto& [what, file] : cases) EXPECT_FALSE(decode_wav(file).has_value()) << what;
}

// ------------------------------------------------------------------ dsp

TEST(Dsp, RateConversionKeepsPitch) {
    for (int from : {22050, 48000}) {  // espeak-ng's rate up, a recording's down
        SCOPED_TRACE(from);
        const Buf out = to_rate(sine(1000.0, 1.0, from), from);
        EXPECT_NEAR(static_cast<double>(out.size()), kRate, 3.0);
        EXPECT_NEAR(frequency(middle(out)), 1000.0, 3.0);
        // Going up leaves no image of the tone above the old top (at 22050 - 1000 Hz).
        Buf top = middle(out);
        highpass(top, 15000.0);
        EXPECT_LT(rms_of(middle(top)), 0.003 * rms_of(middle(out)));
    }
}

TEST(Dsp, PitchShiftScalesFrequencyAndLength) {
    for (double factor : {0.8, 1.15, 1.5}) {
        SCOPED_TRACE(factor);
        const Buf in = sine(400.0, 1.0, kRate);
        const Buf out = pitch_shift(in, factor);
        EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(in.size()) / factor, 2.0);
        EXPECT_NEAR(frequency(middle(out)), 400.0 * factor, 3.0);
    }
}

TEST(Dsp, PitchShiftFiltersWhatWouldFoldBack) {
    // 0.4 of the rate raised by 1.5 would land above Nyquist and fold back to 0.4 of it.
    const Buf in = sine(0.4 * kRate, 0.5, kRate);
    const Buf out = pitch_shift(in, 1.5);
    EXPECT_LT(rms_of(middle(out)), 0.1 * rms_of(in));
    // ...while content well below the cutoff passes.
    const Buf low = pitch_shift(sine(1000.0, 0.5, kRate), 1.5);
    EXPECT_GT(rms_of(middle(low)), 0.9 * rms_of(in));
}

TEST(Dsp, CircularProcessingMatchesAnEndlessRepeat) {
    Rng rng(7);
    Buf once(4000);
    for (double& x : once) x = rng.bi();
    Buf tiled;
    for (int k = 0; k < 6; ++k) tiled.insert(tiled.end(), once.begin(), once.end());
    Svf ref;  // resonant, so its memory spans many samples (but far fewer than the buffer)
    for (double& x : tiled) x = ref.bp(x, 1000.0, 4.0);
    Svf f;
    process_circular(once, [&](double x, std::size_t) { return f.bp(x, 1000.0, 4.0); });
    for (std::size_t i = 0; i < once.size(); ++i) ASSERT_NEAR(once[i], tiled[5 * once.size() + i], 1e-9) << i;
}

TEST(Dsp, RngIsReproducibleAndInRange) {
    Rng a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.uni();
        ASSERT_EQ(x, b.uni());
        differs |= x != c.uni();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
    EXPECT_TRUE(differs);
    Rng zero(0);  // a zero seed must not stall the generator
    EXPECT_NE(zero.next(), zero.next());
}

// ------------------------------------------------------------------ cli

TEST(Options, ParsesTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string outdir, espeak;
    };
    const std::vector<Case> cases{
        {{"out"}, true, "out", "espeak-ng"},
        {{"out", "--espeak", "/usr/bin/espeak-ng"}, true, "out", "/usr/bin/espeak-ng"},
        {{"--espeak", "/x", "out"}, true, "out", "/x"},
        {{"out", "--espeak", ""}, true, "out", ""},
        {{}, false, "", ""},
        {{"out", "--espeak"}, false, "", ""},
        {{"out", "other"}, false, "", ""},
        {{"out", "--loud"}, false, "", ""},
    };
    for (const auto& c : cases) {
        const auto o = parse_options(c.args);
        ASSERT_EQ(o.has_value(), c.ok) << testing::PrintToString(c.args);
        if (!o) continue;
        EXPECT_EQ(o->outdir, fs::path(c.outdir));
        EXPECT_EQ(o->espeak, c.espeak);
    }
}

// ------------------------------------------------------------------ voices

TEST(Process, PassesArgumentsVerbatimWithoutAShell) {
    // Through a shell these would split, chain or expand and the test would fail.
    EXPECT_EQ(run_process({"test", "a b;c", "=", "a b;c"}), 0);
    EXPECT_EQ(run_process({"test", "$HOME*", "=", "$HOME*"}), 0);
    EXPECT_EQ(run_process({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(run_process({"/nonexistent/program"}), -1);
    EXPECT_EQ(run_process({"sh", "-c", "kill -9 $$"}), -1);
    EXPECT_EQ(run_process({"sleep", "30"}, 0.1), -1);  // hung child is killed, not waited for
    EXPECT_EQ(run_process({}), -1);
}

TEST(Voice, BrokenEspeakFallsBackWithOneWarning) {
    for (const char* espeak : {"/nonexistent/espeak-ng", "false", "true", ""}) {
        SCOPED_TRACE(espeak);
        std::ostringstream warn;
        VoiceBank bank(espeak, &warn);
        EXPECT_FALSE(bank.speak({"hello"}).has_value());
        EXPECT_FALSE(bank.speak({"again"}).has_value());
        const std::string said = warn.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        const Buf line = render_sound("girlhappy", bank);
        EXPECT_GT(rms_of(line), 0.01);
    }
}

TEST(Voice, SpeaksThroughEspeak) {
    if (std::string(SYNTH_TEST_ESPEAK).empty()) GTEST_SKIP() << "espeak-ng was not found at configure time";
    std::ostringstream warn;
    VoiceBank bank(SYNTH_TEST_ESPEAK, &warn);
    const auto v = bank.speak({"hello there", "en+f3", 150, 60});
    ASSERT_TRUE(v.has_value());
    EXPECT_GT(v->size(), samples_for(0.3));
    EXPECT_LT(v->size(), samples_for(2.0));
    EXPECT_NEAR(peak_of(*v), 1.0, 1e-9);
    EXPECT_TRUE(warn.str().empty());
}

TEST(Voice, TheWhisperWhispersWords) {
    if (std::string(SYNTH_TEST_ESPEAK).empty()) GTEST_SKIP() << "espeak-ng was not found at configure time";
    std::ostringstream warn;
    VoiceBank bank(SYNTH_TEST_ESPEAK, &warn);
    const Buf w = render_sound("whisper", bank);
    // A sentence, not a puff: several syllables' worth of breath with no voiced frame in it.
    EXPECT_GT(w.size(), samples_for(1.2));
    const Pitch p = track_pitch(w, kRate);
    EXPECT_GT(p.frames, 100u);
    EXPECT_LT(p.voiced, p.frames / 20) << p.median_hz << " Hz";
    // A spoken line of the same text is voiced throughout: the tracker can tell the two apart.
    const auto spoken = bank.speak({"psst... there's a thief here", "en+f3", 140, 50});
    ASSERT_TRUE(spoken.has_value());
    const Pitch v = track_pitch(*spoken, kRate);
    EXPECT_GT(v.voiced, v.frames / 4);
}

TEST(Voice, StandInFollowsTheText) {
    Rng rng(1);
    const Buf short_line = fallback_voice("ah", 200.0, false, rng);
    const Buf long_line = fallback_voice("ha ha ha ha ha", 200.0, false, rng);
    EXPECT_GT(long_line.size(), 2 * short_line.size());
    EXPECT_GT(fallback_voice("psst", 200.0, true, rng).size(), samples_for(0.1));  // no vowels at all
    EXPECT_NEAR(peak_of(long_line), 1.0, 1e-9);
}

// ------------------------------------------------------------------ the sound set

namespace {

enum class Expect { OneShot, Loop, Music };

// The names the game loads, and which of them loop.
const std::map<std::string, Expect>& game_sounds() {
    static const std::map<std::string, Expect> m = [] {
        std::map<std::string, Expect> s;
        for (const char* n :
             {"babyhappy",    "booster",      "boyangry",    "boydatemock",  "boyfood",      "boyheal",       "boylaugh",
              "boylaughter",  "boyletter",    "boyscared",   "boyyeh",       "dooropen",     "doorunlock",    "femaledate",
              "femaleevil",   "femalegasp",   "femalelove",  "femalescream", "femalesigh",   "fuel",          "girlannoying",
              "girlevil",     "girlfabulous", "girlhappy",   "girlhappyfuel", "girlhumming", "girllaugh",     "girlpurpose",
              "girlromantic", "jeepsound",    "levelcomplete", "magicspin",  "maleah",       "malejugling",   "malesurprise",
              "matchtask",    "policesound",  "prisonerfear", "robberclip",  "robberyfound", "scanclip",      "shimmer",
              "shower",       "tap",          "task",        "uitap",        "whisper"})
            s[n] = Expect::OneShot;
        for (const char* n : {"babycrying", "boyhungry", "cycling", "fire", "rain", "rainumbrella"}) s[n] = Expect::Loop;
        s["bgmusic"] = Expect::Music;
        return s;
    }();
    return m;
}

std::set<std::string> game_sound_names() {
    std::set<std::string> names;
    for (const auto& [name, kind] : game_sounds()) names.insert(name);
    return names;
}

struct Output {
    fs::path dir;
    bool ok = false;
    std::string warnings;
};

fs::path test_root() {
    static const fs::path root = fs::temp_directory_path() / ("synth_test_" + std::to_string(::getpid()));
    return root;
}

Output generate(const std::string& sub, const std::string& espeak) {
    Output o;
    o.dir = test_root() / sub;
    fs::remove_all(o.dir);
    std::ostringstream warn, log;
    VoiceBank bank(espeak, &warn);
    o.ok = generate_all(o.dir, bank, log);
    o.warnings = warn.str();
    return o;
}


class CleanUp : public testing::Environment {
public:
    void TearDown() override { fs::remove_all(test_root()); }
};
const auto* const kCleanUp = testing::AddGlobalTestEnvironment(new CleanUp);

std::set<std::string> wav_names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.insert(e.path().extension() == ".wav" ? e.path().stem().string() : e.path().filename().string() + " (not a wav)");
    }
    return names;
}

// Everything the game may rely on for one file.
void check_sound(const std::vector<std::uint8_t>& b, const std::string& name, Expect kind) {
    SCOPED_TRACE(name);
    ASSERT_GE(b.size(), 46u);
    // Canonical header, exactly as the game's loader expects.
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);
    EXPECT_EQ(u16(b, 22), 1);
    EXPECT_EQ(u32(b, 24), 44100u);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(u32(b, 40), b.size() - 44);

    const auto pcm = decode_wav(b);
    ASSERT_TRUE(pcm.has_value());
    const Buf& x = pcm->samples;
    const double seconds = static_cast<double>(x.size()) / kRate;
    const double peak_db = 20.0 * std::log10(peak_of(x));
    const double lufs = integrated_loudness(x, pcm->rate);
    EXPECT_LE(peak_db, kCeilingDb + 0.01) << "past the limiter's ceiling";
    EXPECT_LE(20.0 * std::log10(true_peak(x)), kCeilingDb) << "true peak past the ceiling";
    switch (kind) {
        case Expect::Music:
            EXPECT_NEAR(lufs, kMusicLufs, 0.5);
            EXPECT_GE(seconds, 45.0);
            EXPECT_LE(seconds, 90.0);
            break;
        case Expect::Loop:
            EXPECT_NEAR(lufs, kLoopLufs, 0.5);
            EXPECT_GE(seconds, 6.0);
            EXPECT_LE(seconds, 10.0);
            break;
        case Expect::OneShot:
            EXPECT_NEAR(momentary_max(x, pcm->rate), kEffectLufs, 0.5);
            EXPECT_LE(seconds, name == "tap" || name == "uitap" ? 0.1 : 5.0);
            EXPECT_GE(seconds, name == "tap" || name == "uitap" ? 0.03 : 0.2);
            // Faded: no click when it starts or stops.
            EXPECT_LE(std::abs(x.front()), 2.0 / 32768.0);
            EXPECT_LE(std::abs(x.back()), 2.0 / 32768.0);
            break;
    }
    if (kind != Expect::OneShot) {
        // The jump from the last sample back to the first must look like any
        // other step in the sound, and be small in absolute terms.
        std::vector<double> steps;
        for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 99 / 100), steps.end());
        const double p99 = steps[steps.size() * 99 / 100];
        const double seam = std::abs(x.front() - x.back());
        EXPECT_LE(seam, p99);
        EXPECT_LE(seam, 0.02);
    }
}

}  // namespace

// The whole set, with stand-in voices: every sound is written (the names do not depend on the
// voices), with the kind the game expects, and that espeak-ng is missing is said once.
TEST(SoundSet, WritesExactlyTheGameSoundsAndSaysOnceTheVoicesAreStandIns) {
    const Output o = generate("standin", "/nonexistent/espeak-ng");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(wav_names(o.dir), game_sound_names());
    EXPECT_EQ(std::count(o.warnings.begin(), o.warnings.end(), '\n'), 1) << o.warnings;
    // Each file is the sound's own bytes, as the tests of each sound below check them (two short
    // ones here: rendering the whole set again would double the time).
    for (const char* name : {"tap", "uitap"}) {
        VoiceBank bank("/nonexistent/espeak-ng", nullptr);
        EXPECT_TRUE(read_bytes(o.dir / (std::string(name) + ".wav")) == encode_wav(render_sound(name, bank))) << name;
    }
    // The kinds the generator uses agree with what the game expects.
    for (const auto& info : sound_list()) {
        const auto it = game_sounds().find(std::string(info.name));
        ASSERT_NE(it, game_sounds().end()) << info.name;
        const Expect k = info.kind == Kind::Effect ? Expect::OneShot : info.kind == Kind::Loop ? Expect::Loop : Expect::Music;
        EXPECT_EQ(k, it->second) << info.name;
    }
}

// Each sound on its own (tests of their own, so that they run side by side): usable as the game
// needs it, byte for byte the file the build made of it in another process (the same input gives
// the same bytes), and usable with stand-in voices too.
class EachSound : public testing::TestWithParam<std::string> {};

TEST_P(EachSound, IsUsableAndTheBuildsFileByteForByte) {
    const std::string& name = GetParam();
    std::ostringstream warn;
    VoiceBank bank(SYNTH_TEST_ESPEAK, &warn);
    const auto bytes = encode_wav(render_sound(name, bank));
    if (!std::string(SYNTH_TEST_ESPEAK).empty()) {
        EXPECT_TRUE(warn.str().empty()) << warn.str();
    }
    check_sound(bytes, name, game_sounds().at(name));
    EXPECT_TRUE(bytes == read_bytes(fs::path(SYNTH_TEST_SOUNDS) / (name + ".wav")))
        << "the build's " << name << ".wav has other bytes";
}

TEST_P(EachSound, IsUsableWithStandInVoices) {
    const std::string& name = GetParam();
    VoiceBank stand_in("/nonexistent/espeak-ng", nullptr);
    check_sound(encode_wav(render_sound(name, stand_in)), name, game_sounds().at(name));
}

INSTANTIATE_TEST_SUITE_P(Sounds, EachSound, testing::ValuesIn(game_sound_names()),
                         [](const auto& info) { return info.param; });

TEST(SoundSet, ReportsAnUnwritableFolder) {
    const fs::path blocker = test_root() / "blocker";
    fs::create_directories(test_root());
    std::ofstream(blocker) << "a file where the folder should be";
    std::ostringstream warn, log;
    VoiceBank bank("", &warn);
    EXPECT_FALSE(generate_all(blocker / "sounds", bank, log));
    EXPECT_NE(log.str().find("cannot"), std::string::npos);
}
