// Recipes for every game sound. Each recipe gets its own random generator,
// seeded from the sound's name, so sounds do not depend on each other.
#include "sounds.hpp"

#include "loudness.hpp"

#include <array>
#include <fstream>
#include <ostream>
#include <string>

namespace synth {
namespace {

// Builds game sounds as sample buffers and writes them out as WAV files. A table pairs each
// sound's name and kind with a recipe function; rendering looks the name up, seeds a fresh
// generator from it, runs the recipe, then removes offset and sets the level by kind. Recipes
// layer small instruments, filtered noise and spoken lines at given times. They draw from the one
// generator in their context, so adding or reordering a draw changes what follows in that sound
// but leaves other sounds' seeds alone. Loops must stay periodic from filtering through to the
// final limiter.
struct Ctx {
    Rng rng;
    VoiceBank& voices;
};

double sec(std::size_t i) { return static_cast<double>(i) / kRate; }

// Calls f once per sample, in rising time from 0, so f may hold oscillators and filters that
// advance one step per call. It runs to the end before returning, which is why callers can capture
// their locals by reference.
template <class F>
Buf gen(double seconds, F&& f) {
    Buf b(samples_for(seconds));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = f(sec(i));
    return b;
}

// Phase of `cycles` whole periods across a loop of n samples.
double loop_phase(std::size_t i, std::size_t n, double cycles) {
    // `cycles` has to be a whole number, or the wave jumps where the loop joins. With 4 cycles the
    // phase at i = n would be 8 pi, the same point of the sine as i = 0.
    return 2.0 * kPi * cycles * static_cast<double>(i) / static_cast<double>(n);
}

// Neighbouring samples are unrelated, so the step from the last to the first is like any other and
// raw noise has no seam. A filter with memory would make one, hence the circular processing in the
// loop recipes.
Buf white_loop(std::size_t n, Rng& rng) {
    Buf b(n);
    for (double& x : b) x = rng.noise();
    return b;
}

// ------------------------------------------------------------ instruments

// Inharmonic struck-metal partials: chimes, sparkles.
Buf bell(double hz, double seconds, double bright = 1.0) {
    static constexpr std::array<double, 4> ratio{1.0, 2.756, 5.404, 8.933};
    static constexpr std::array<double, 4> amp{1.0, 0.45, 0.22, 0.1};
    static constexpr std::array<double, 4> life{1.0, 0.55, 0.3, 0.18};
    // A time constant of a quarter of the length leaves the fundamental at e^-4, about 1.8 % or 35
    // dB down, when the buffer ends, so the cut is hardly heard. The upper partials shorten it
    // further through `life`.
    const double tau = seconds / 4.0;
    return gen(seconds, [&](double t) {
        double v = 0.0;
        for (std::size_t k = 0; k < ratio.size(); ++k) {
            const double f = hz * ratio[k];
            // Partials near half the sample rate would fold back as false low tones. The ratios
            // rise, so once one is too high the rest are as well and the loop can stop.
            if (f > 0.45 * kRate) break;
            v += amp[k] * (k ? bright : 1.0) * std::sin(2.0 * kPi * f * t) * std::exp(-t / (tau * life[k]));
        }
        // The 2 ms ramp softens the strike, so the partials do not all start at full strength in
        // the first sample.
        return v * std::min(t / 0.002, 1.0);
    });
}

// Harmonic ding with a clear pitch: success chimes.
Buf ding(double hz, double seconds) {
    static constexpr std::array<double, 4> ratio{1.0, 2.0, 3.0, 4.2};
    static constexpr std::array<double, 4> amp{1.0, 0.3, 0.12, 0.06};
    const double tau = seconds / 4.0;
    return gen(seconds, [&](double t) {
        double v = 0.0;
        for (std::size_t k = 0; k < ratio.size(); ++k) {
            const double f = hz * ratio[k];
            if (f > 0.45 * kRate) break;
            // Partial k decays k + 1 times as fast as the fundamental. For a 0.6 s ding tau is
            // 0.15 s, and the fourth partial has 0.0375 s, so the tone starts bright and ends
            // nearly pure.
            v += amp[k] * std::sin(2.0 * kPi * f * t) * std::exp(-t * (1.0 + static_cast<double>(k)) / tau);
        }
        return v * std::min(t / 0.001, 1.0);
    });
}

// Karplus-Strong plucked string, tuned with an all-pass fractional delay.
Buf pluck(double hz, double seconds, double ring_s, double brightness, Rng& rng) {
    const double loop = kRate / hz - 0.5;  // the averaging filter adds half a sample
    auto len = static_cast<std::size_t>(std::max(2.0, std::floor(loop)));
    double frac = loop - static_cast<double>(len);
    // A tiny fraction would push the all-pass coefficient close to 1 and make it ring, so one
    // sample moves from the line to the filter. A loop of 168.05 becomes 167 plus 1.05, with a
    // coefficient of about -0.02 instead of 0.90. The line keeps at least two samples.
    if (frac < 0.1 && len > 2) {
        --len;
        frac += 1.0;
    }
    const double ap = (1.0 - frac) / (1.0 + frac);
    Buf line(len);
    OnePoleLP soft;
    // The line is filled with softened noise, the "pluck" itself. Brightness 0.15, as in the
    // music's strums, puts the cut-off at 1500 Hz.
    for (double& x : line) x = soft.tick(rng.noise(), 300.0 + 8000.0 * brightness);
    // The loss for one trip round the line. The line is passed hz times a second, so after ring_s
    // seconds the losses multiply to 1/e: at 200 Hz and 0.25 s that is 0.980 a trip over 50 trips.
    // The averaging takes more from the high harmonics.
    const double damp = std::exp(-1.0 / (ring_s * hz));
    std::size_t idx = 0;
    double ap_x = 0.0, ap_y = 0.0;
    Buf out(samples_for(seconds));
    for (double& o : out) {
        const double y = line[idx];
        // Both samples are read before line[idx] is overwritten below. The new value belongs to
        // the next trip round and must not be heard in this one.
        const double next = line[(idx + 1) % len];
        o = y;
        const double avg = damp * 0.5 * (y + next);
        const double tuned = ap * avg + ap_x - ap * ap_y;
        ap_x = avg;
        ap_y = tuned;
        line[idx] = tuned;
        idx = (idx + 1) % len;
    }
    return out;
}

// Damped sine with an exponential glide from hz to hz*glide.
Buf ping(double hz, double tau, double seconds, double glide = 1.0, double attack = 0.0005) {
    Osc o;
    return gen(seconds, [&, o](double t) mutable {
        // The glide is even in pitch, not in hertz, and reaches hz*glide at the end of the buffer.
        // From 300 Hz with glide 1.7 it passes about 391 Hz halfway and ends near 510. The
        // frequency changes per sample, so it feeds a running oscillator instead of sin(2 pi f t),
        // which would bend the pitch too far.
        const double f = hz * std::pow(glide, std::min(t / seconds, 1.0));
        return o.sine(f) * perc(t, attack, tau);
    });
}

// Band-passed noise burst.
Buf burst(double seconds, double hz, double q, double tau, Rng& rng, double attack = 0.0005) {
    Svf f;
    return gen(seconds, [&](double t) { return f.bp(rng.noise(), hz, q) * perc(t, attack, tau); });
}

// Noise swept through a band-pass from f0 to f1 with a swell envelope.
Buf whoosh(double seconds, double f0, double f1, double q, Rng& rng, double peak_at = 0.6) {
    Svf f;
    return gen(seconds, [&](double t) {
        const double x = t / seconds;
        // A geometric sweep sounds steady to the ear: from 300 to 3500 Hz it passes about 1025 Hz
        // halfway, not 1900.
        const double hz = f0 * std::pow(f1 / f0, x);
        // A quarter sine up to peak_at and a quarter cosine down after it; both are 1 where they
        // meet. Squared below, they also start and end with no slope, so the noise swells without
        // a corner.
        const double env = x < peak_at ? std::sin(0.5 * kPi * x / peak_at)
                                       : std::cos(0.5 * kPi * (x - peak_at) / (1.0 - peak_at));
        return f.bp(rng.noise(), hz, q) * env * env;
    });
}

// Low thump: falling sine plus a puff of low noise.
Buf thump(double hz, double tau, double seconds, Rng& rng) {
    // Starting at 1.4 times the pitch and gliding by 1/1.4 brings the sine down to exactly hz: 154
    // to 110 Hz for a thump of 110.
    Buf b = ping(hz * 1.4, tau, seconds, 1.0 / 1.4, 0.002);
    Svf f;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] += 0.5 * f.lp(rng.noise(), 500.0) * perc(sec(i), 0.001, tau * 0.4);
    return b;
}

// A scatter of high bells: the "magic" glitter.
Buf sparkle(double seconds, int count, double lo_note, double hi_note, Rng& rng) {
    Buf b(samples_for(seconds));
    for (int k = 0; k < count; ++k) {
        // Each draw has its own statement because C++ leaves the order of evaluating function
        // arguments open. Two draws inside one call could swap between compilers and change the
        // sound.
        const double at = rng.range(0.0, seconds * 0.7);
        const double note = std::round(rng.range(lo_note, hi_note));
        const double len = rng.range(0.2, 0.4);
        const double gain = rng.range(0.3, 1.0);
        mix_at(b, bell(midi_hz(note), len, 0.6), at, gain);
    }
    // A bell may start as late as 70 % of the length and last 0.4 s, so in a 1 s sparkle it could
    // reach 1.1 s. The resize cuts such tails off and holds the promised length.
    b.resize(samples_for(seconds));
    return b;
}

// ------------------------------------------------------------ voices

inline constexpr double kBabyHz = 430, kGirlHz = 320, kFemaleHz = 220, kBoyHz = 300, kManHz = 120;

struct Line {
    std::string text;
    std::string voice;
    int speed;
    int pitch;
    double shift;        // extra resampling: >1 is a smaller, younger speaker
    double fallback_hz;  // pitch of the stand-in voice
    bool whisper = false;
};

// A spoken line at peak 1.0, gently faded. Falls back to a formant voice.
Buf say(Ctx& c, const Line& l) {
    Buf v;
    // An empty result is an expected case, not an error. The fallback is handed the recipe's
    // generator, so a recipe that draws noise after speaking may come out differently when the
    // bank has no voice to give.
    if (auto got = c.voices.speak({l.text, l.voice, l.speed, l.pitch}))
        v = pitch_shift(*got, l.shift);
    else
        v = fallback_voice(l.text, l.fallback_hz, l.whisper, c.rng);
    fade_edges(v, 0.004, 0.03);
    // Normalising follows the fade, since the fade can lower the highest sample. Recipes rely on
    // the peak of 1.0 when they choose gains for the layers around a voice.
    normalize_peak(v, 0.0);
    return v;
}

// The same, with a pitch curve on top (rate_at(t) multiplies the pitch).
template <class F>
Buf say_curved(Ctx& c, const Line& l, double max_rate, F&& rate_at) {
    Buf v = say(c, l);
    // The callers pass a max_rate at or above the top of their curve, for example 1.1 for a curve
    // that peaks at 1.09. Keep the two in step when changing a curve. Resampling can move the
    // peak, so it is normalised again afterwards.
    v = varispeed(v, max_rate, rate_at);
    normalize_peak(v, 0.0);
    return v;
}

// Children: espeak-ng's young variants ("Annie" for boys, "Alicia" for girls) have a child's
// raised formants, and their pitch is set well above the women's (about 300 Hz against 220):
// a child speaks higher than any grown-up in the game, and every word stays clear. `pitch` is
// the old 0-99 scale of the lines below (how high the line is meant, within the speaker's
// range), squeezed into the narrow band where these variants sound like a child and not a
// cartoon.
Line boy(std::string text, int pitch = 92, int speed = 165) {
    // Halves the distance from 90 and clamps the result: the default 92 gives 89, 99 gives 92, and
    // 72 would give 79 but is held at 84. The division is on whole numbers and drops the
    // remainder.
    const int p = std::clamp(88 + (pitch - 90) / 2, 84, 99);
    // Speech is asked for slower by the same 1.05 that the shift speeds it up with afterwards, so
    // 165 becomes 157. Change both numbers together.
    return {std::move(text), "en+Annie", static_cast<int>(speed / 1.05), p, 1.05, kBoyHz};
}
Line girl(std::string text, int pitch = 82, int speed = 160) {
    // A quarter of the distance from 80 is kept, so the whole scale moves little: 66 gives 71 and
    // 99 gives 78. Lines written with very different pitches therefore still sound like one girl.
    const int p = std::clamp(74 + (pitch - 80) / 4, 70, 82);
    return {std::move(text), "en+Alicia", speed, p, 1.0, kGirlHz};
}
// Grown-up lines pass their pitch through without squeezing, clamping or shift, so a number here
// is not comparable with the same number given to boy() or girl().
Line woman(std::string text, int pitch = 60, int speed = 150) { return {std::move(text), "en+f3", speed, pitch, 1.0, kFemaleHz}; }
Line man(std::string text, const char* voice = "en+m3", int pitch = 40, int speed = 150) {
    return {std::move(text), voice, speed, pitch, 1.0, kManHz};
}

Buf tremble(Buf v, double vib_hz, double vib_depth, double trem_hz, double trem_depth) {
    // The rate swings evenly around 1, so vibrato bends the pitch both ways and leaves the average
    // alone. Its top, 1 + vib_depth, is what is passed as the maximum.
    v = varispeed(v, 1.0 + vib_depth, [=](double t) { return 1.0 + vib_depth * std::sin(2.0 * kPi * vib_hz * t); });
    // The gain moves between 1 - trem_depth and 1, for example 0.85 to 1 at a depth of 0.15. It
    // does not amplify, and a depth of 0 leaves the loudness untouched.
    shape(v, [=](double t) { return 1.0 - trem_depth * (0.5 + 0.5 * std::sin(2.0 * kPi * trem_hz * t)); });
    return v;
}

// A long breathy "haaah" at peak 1.0: the pitch sinks and the vowel relaxes to a murmur.
Buf exhale(double seconds, double tract, double f0, double drop, double breath, Rng& rng) {
    VoicedParams ex;
    ex.seconds = seconds;
    ex.tract_scale = tract;
    ex.f0 = [=](double t) { return f0 - drop * smooth(t / (seconds - 0.12)); };
    ex.formants = [=](double t) { return blend(vowel('a'), vowel('@'), t / (seconds - 0.12)); };
    // The fall begins at 0.32 s and is over 0.05 s before the end: at 1.20 s for a breath of 1.25
    // s. `seconds` has to stay above 0.37, or the divisor becomes zero or negative.
    ex.amp = [=](double t) { return smooth(t / 0.14) * (1.0 - smooth((t - 0.32) / (seconds - 0.37))); };
    ex.breath = [=](double t) { return breath + 0.25 * smooth(t / (seconds - 0.2)); };
    Buf b = voiced(ex, rng);
    normalize_peak(b, 0.0);
    return b;
}

// ------------------------------------------------------------ loops

Buf fire(Ctx& c) {
    const std::size_t n = samples_for(6.5);
    Buf bed = white_loop(n, c.rng);
    process_circular(bed, [brown = BrownNoise{}, lp = OnePoleLP{}](double x, std::size_t) mutable {
        // The generator's noise is integrated to a deep rumble and then softened at 500 Hz. The
        // filters are held by value in the lambda, so each loop layer starts with its own clean
        // state.
        return lp.tick(brown.tick(x), 500.0);
    });
    normalize_peak(bed, 0.0);
    Buf hiss = white_loop(n, c.rng);
    process_circular(hiss, [f = Svf{}](double x, std::size_t) mutable { return f.bp(x, 3000.0, 0.7); });
    Buf out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Whole cycles, 4 and 11, let the swell meet itself at the loop point. As they share no
        // common factor, the pattern does not repeat within the loop. Its gain stays between 0.6
        // and 1.4.
        const double breathe = 1.0 + 0.25 * std::sin(loop_phase(i, n, 4)) + 0.15 * std::sin(loop_phase(i, n, 11) + 1.0);
        out[i] = 0.45 * bed[i] * breathe + 0.04 * hiss[i];
    }
    // Crackles: clusters of tiny resonant pops, plus a few louder snaps.
    for (int k = 0; k < 78; ++k) {
        const auto at = static_cast<std::size_t>(c.rng.below(static_cast<int>(n)));
        const int pops = 1 + c.rng.below(4);
        for (int p = 0; p < pops; ++p) {
            // Squaring the draw favours quiet pops: a middling 0.5 gives 0.3, not 0.5, and the
            // range is 0.1 to 0.9. Loud crackles stay rare among many small ones.
            const double a = std::pow(c.rng.uni(), 2.0) * 0.8 + 0.1;
            const double hz = c.rng.range(1500.0, 6000.0);
            const double tau = c.rng.range(0.0006, 0.0025);
            Buf pop = burst(0.02, hz, 1.5, tau, c.rng);
            // The position can lie past the end of the loop, as pops trail their cluster by up to
            // 40 ms. Wrapping carries them to the start, so crackles cross the join instead of
            // being cut there.
            mix_wrap(out, pop, at + samples_for(c.rng.range(0.0, 0.04)), a);
        }
    }
    for (int k = 0; k < 9; ++k) {
        const auto at = static_cast<std::size_t>(c.rng.below(static_cast<int>(n)));
        Buf snap = burst(0.05, c.rng.range(700.0, 1200.0), 1.2, 0.006, c.rng);
        mix_wrap(snap, burst(0.05, 4000.0, 1.0, 0.002, c.rng), 0, 0.8);
        mix_wrap(out, snap, at, 1.0);
    }
    return out;
}

Buf rain_bed(std::size_t n, Rng& rng, double top_hz) {
    Buf hiss = white_loop(n, rng);
    process_circular(hiss, [hp = Svf{}, lp = Lowpass4{}, top_hz](double x, std::size_t) mutable {
        return lp.tick(hp.hp(x, 450.0), top_hz);
    });
    Buf body = white_loop(n, rng);
    process_circular(body, [pink = PinkNoise{}, lp = Lowpass4{}](double x, std::size_t) mutable {
        return lp.tick(pink.tick(x), 900.0);
    });
    Buf out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Whole cycles again, 1 and 3, so the slow swell has the same value at both ends of the
        // loop.
        const double swell = 1.0 + 0.08 * std::sin(loop_phase(i, n, 1)) + 0.05 * std::sin(loop_phase(i, n, 3) + 2.0);
        out[i] = (0.5 * hiss[i] + 0.8 * body[i]) * swell;
    }
    // Fine droplet grain.
    const int grains = static_cast<int>(170.0 * static_cast<double>(n) / kRate);
    // The count follows the length, about 170 grains a second, so 6.4 s of rain has about 1088. A
    // longer loop keeps the same density.
    for (int k = 0; k < grains; ++k) {
        const auto at = static_cast<std::size_t>(rng.below(static_cast<int>(n)));
        // The grains follow the bed's brightness: open rain spans 2000 to 12000 Hz, and under the
        // umbrella, with top_hz at 3500, 2000 to 4200 Hz. top_hz should stay above about 1670, or
        // the upper limit drops under the lower.
        const double hz = rng.range(2000.0, std::min(12000.0, top_hz * 1.2));
        const double gain = rng.range(0.05, 0.25);
        mix_wrap(out, burst(0.006, hz, 2.0, 0.0008, rng), at, gain);
    }
    return out;
}

Buf rain(Ctx& c) { return rain_bed(samples_for(6.4), c.rng, 10000.0); }

Buf rainumbrella(Ctx& c) {
    const std::size_t n = samples_for(6.4);
    Buf out = rain_bed(n, c.rng, 3500.0);
    // Bringing the bed to a known peak before scaling fixes it at 0.3 whatever the noise gave, so
    // the drops below, at 0.35 to 1.0, stand out from it.
    normalize_peak(out, 0.0);
    scale(out, 0.3);
    // Drops drumming on taut fabric: short tonal taps that sag in pitch.
    for (int k = 0; k < 200; ++k) {
        const auto at = static_cast<std::size_t>(c.rng.below(static_cast<int>(n)));
        const double hz = c.rng.range(650.0, 1400.0);
        Buf drop = ping(hz, c.rng.range(0.008, 0.02), 0.08, 0.85);
        mix_into(drop, burst(0.004, 3000.0, 1.0, 0.0007, c.rng), 0, 0.4);
        mix_wrap(out, drop, at, c.rng.range(0.35, 1.0));
    }
    // Heavier drips running off the rim.
    for (int k = 0; k < 13; ++k) {
        const auto at = static_cast<std::size_t>(c.rng.below(static_cast<int>(n)));
        // A glide above 1 makes the drip rise in pitch, from 300 Hz to 390 for the lowest, where
        // the taps on the fabric sag.
        mix_wrap(out, ping(c.rng.range(300.0, 480.0), 0.03, 0.12, 1.3), at, 0.6);
    }
    return out;
}

Buf cycling(Ctx& c) {
    // 6 s = 8 crank turns (80 rpm), 16 pedal strokes, 352 chain-tooth hits.
    const std::size_t n = samples_for(6.0);
    // Both counts must be whole numbers per loop, since they drive phases and event positions. 352
    // teeth over 8 crank turns is 44 a turn, and the array below has to have the same 352 entries.
    constexpr double kTeeth = 352.0, kStrokes = 16.0;
    // One random loudness per chain link, repeated each loop so it stays periodic.
    std::array<double, 352> link{};
    for (double& l : link) l = c.rng.range(0.6, 1.0);
    Buf chain(n, 0.0);
    for (std::size_t k = 0; k < link.size(); ++k) {
        // Each position is worked out from k and not by adding a rounded spacing, so errors cannot
        // pile up over 352 hits. The last one, at 351/352 of the loop, is still inside the buffer.
        const auto at = static_cast<std::size_t>(std::llround(static_cast<double>(k) * static_cast<double>(n) / kTeeth));
        chain[at] = link[k];
    }
    process_circular(chain, [a = Svf{}, b = Svf{}](double x, std::size_t) mutable {
        // The chain is a row of single-sample clicks; these two resonances turn each into a short
        // metallic tick whose tail goes round the loop.
        return a.bp(x, 2600.0, 4.0) + 0.6 * b.bp(x, 5200.0, 5.0);
    });
    normalize_peak(chain, 0.0);
    Buf whirr = white_loop(n, c.rng);
    process_circular(whirr, [f = Svf{}](double x, std::size_t) mutable { return f.bp(x, 900.0, 0.9); });
    normalize_peak(whirr, 0.0);
    Buf road = white_loop(n, c.rng);
    process_circular(road, [p = PinkNoise{}, f = Lowpass4{}](double x, std::size_t) mutable {
        return f.tick(p.tick(x), 1100.0);
    });
    normalize_peak(road, 0.0);
    Buf out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A squared sine peaks twice a cycle, so 8 cycles give the 16 strokes. The effort moves
        // between 0.5 and 1 and does not fall silent between pushes.
        const double push = 0.5 + 0.5 * std::pow(std::sin(loop_phase(i, n, kStrokes / 2.0)), 2.0);
        // One cycle per tooth makes the whirr pulse in step with the chain clicks, so the two
        // layers sound like one mechanism.
        const double mesh = 0.5 + 0.5 * std::sin(loop_phase(i, n, kTeeth));
        out[i] = push * (0.45 * chain[i] + 0.35 * whirr[i] * mesh) + 0.3 * road[i];
    }
    // A soft thump at each pedal push, a creak on every other one.
    for (int s = 0; s < static_cast<int>(kStrokes); ++s) {
        const auto at = static_cast<std::size_t>(std::llround(s * static_cast<double>(n) / kStrokes));
        mix_wrap(out, thump(110.0, 0.03, 0.12, c.rng), at, 0.35);
        // The creak starts 20 ms after its thump and comes on even strokes, once per crank turn,
        // as a single worn pedal would.
        if (s % 2 == 0) mix_wrap(out, burst(0.06, 1300.0, 6.0, 0.015, c.rng, 0.008), at + samples_for(0.02), 0.5);
    }
    return out;
}

// One "waa" of a crying baby: rough, high, opening from "w" to "aa".
Buf baby_wail(double len, double pitch, Rng& rng) {
    VoicedParams p;
    p.seconds = len;
    p.tract_scale = 1.55;
    p.f0 = [=](double t) {
        const double rise = smooth(t / 0.16);
        const double fall = smooth((t - len * 0.6) / (len * 0.4));
        const double vib = 1.0 + 0.03 * std::sin(2.0 * kPi * 6.5 * t);
        // The cry starts at 0.75 of the pitch, climbs to 1.05 in 0.16 s and sinks to 0.85 over the
        // last 40 %. For 470 Hz that is about 353, 494 and 400 Hz, before the 3 % vibrato.
        return pitch * (0.75 + 0.3 * rise - 0.2 * fall) * vib;
    };
    p.formants = [=](double t) {
        const Formants w = vowel('u');
        const Formants a = vowel('A');
        // The first blend's ratio passes 1 after 0.12 s, which is how the open vowel is held until
        // 70 % of the length. Both branches are at that vowel where they meet, provided 70 % of
        // len is more than 0.12 s; the shortest wail, 0.3 s, gives 0.21.
        return t < len * 0.7 ? blend(w, a, t / 0.12) : blend(a, vowel('e'), (t - len * 0.7) / (len * 0.3));
    };
    // Three factors: a 60 ms opening, a fade over the last 150 ms, and a slow growth from 0.85 to
    // 1 in the first 0.3 s, so the wail gathers strength.
    p.amp = [=](double t) { return smooth(t / 0.06) * (1.0 - smooth((t - len + 0.15) / 0.15)) * (0.85 + 0.15 * smooth(t / 0.3)); };
    p.breath = [](double) { return 0.15; };
    return voiced(p, rng);
}

// The quick "hhh" inhale between cries.
Buf baby_inhale(double len, Rng& rng) {
    VoicedParams p;
    p.seconds = len;
    p.tract_scale = 1.6;
    p.f0 = [](double) { return 500.0; };
    p.formants = [](double) { return vowel('i'); };
    // Half a sine over the breath starts and ends at zero, so it needs no extra fade.
    p.amp = [=](double t) { return std::sin(kPi * t / len); };
    p.breath = [](double) { return 1.0; };
    return voiced(p, rng);
}

Buf babycrying(Ctx& c) {
    // 7.2 s of crying that does not repeat itself every few seconds: wails of different
    // lengths and pitches, a couple of hiccuping sobs, a breath between each.
    const std::size_t n = samples_for(7.2);
    Buf out(n, 0.0);
    struct Wail {
        double at, len, pitch, gain;
    };
    // Start, length, pitch and gain. The starts leave room for the breath that follows each wail,
    // and the list ends early enough for the last one: 6.25 + 0.6 + 0.05 + 0.24 is 7.14 s, inside
    // the 7.2 s loop.
    const std::array<Wail, 7> wails{{{0.0, 0.85, 470.0, 1.0},
                                     {1.2, 0.8, 500.0, 0.95},
                                     {2.35, 1.25, 455.0, 1.0},
                                     {3.95, 0.3, 540.0, 0.7},
                                     {4.35, 0.32, 520.0, 0.75},
                                     {4.95, 0.95, 510.0, 1.0},
                                     {6.25, 0.6, 480.0, 0.85}}};
    for (const Wail& w : wails) {
        Buf cry = baby_wail(w.len, w.pitch, c.rng);
        normalize_peak(cry, 0.0);
        mix_wrap(out, cry, samples_for(w.at), w.gain);
        // Long wails are followed by a breath of 0.24 s and the short sobs by one of 0.12 s. After
        // the first sob the breath runs a little way into the next one, which gives the hiccup.
        mix_wrap(out, baby_inhale(w.len > 0.5 ? 0.24 : 0.12, c.rng), samples_for(w.at + w.len + 0.05), 0.55);
    }
    return out;
}

Buf boyhungry(Ctx& c) {
    const std::size_t n = samples_for(6.4);
    Buf out(n, 0.0);
    // Stomach growl: low noise through a wandering resonance, gurgling.
    const double glen = 1.3;
    Buf growl(samples_for(glen));
    {
        Svf body, gur;
        BrownNoise brown;
        OnePoleLP wander;
        for (std::size_t i = 0; i < growl.size(); ++i) {
            const double t = sec(i);
            // Noise held to 3 Hz is very small, so it is scaled by 40 here and by 30 below to move
            // the resonance by a useful number of hertz.
            const double w = wander.tick(c.rng.noise(), 3.0) * 40.0;
            const double hz = 95.0 + 70.0 * std::sin(kPi * t / glen) + 30.0 * w;
            const double n1 = c.rng.noise();
            const double n2 = c.rng.noise();
            const double g = body.bp(brown.tick(n1), hz, 5.0) * 3.0 + 0.4 * gur.bp(n2, hz * 2.5, 3.0);
            const double bubble = 0.6 + 0.4 * std::sin(2.0 * kPi * (14.0 + 6.0 * std::sin(t * 3.0)) * t);
            // The power of 0.7 widens the half sine: at a tenth of the growl it is about 0.44
            // instead of 0.31, so the middle part stays loud for longer while both ends still
            // reach zero.
            growl[i] = g * bubble * std::pow(std::sin(kPi * t / glen), 0.7);
        }
        normalize_peak(growl, 0.0);
        // Three small gurgles at 0.78, 0.90 and 1.02 s; the last is over by 1.08 s, inside the 1.3
        // s growl. They belong to the growl buffer, so the slowed copy below carries them too.
        for (int k = 0; k < 3; ++k) mix_at(growl, ping(c.rng.range(220.0, 330.0), 0.02, 0.06, 1.6), glen * 0.6 + 0.12 * k, 0.35);
    }
    mix_wrap(out, growl, samples_for(0.1));
    // Whiny "hmmm": closed-mouth hum, rising then sagging.
    VoicedParams p;
    p.seconds = 1.35;
    p.tract_scale = 1.2;
    // The hum rises by 12 % at 0.25 s, is back at 340 Hz by 0.5 s, then sags to about 299 Hz at
    // the end. The slight vibrato multiplies the whole curve.
    p.f0 = [](double t) { return 340.0 * (1.0 + 0.12 * std::sin(kPi * std::min(t / 0.5, 1.0)) - 0.12 * smooth((t - 0.5) / 0.85)) *
                                 (1.0 + 0.02 * std::sin(2.0 * kPi * 5.5 * t)); };
    p.formants = [](double t) { return blend(vowel('m'), vowel('u'), 0.3 * std::sin(kPi * std::min(t / 1.35, 1.0))); };
    p.amp = [](double t) { return smooth(t / 0.08) * (1.0 - smooth((t - 1.1) / 0.25)); };
    p.breath = [](double t) { return t < 0.05 ? 0.6 : 0.06; };
    Buf hum = voiced(p, c.rng);
    normalize_peak(hum, 0.0);
    mix_wrap(out, hum, samples_for(1.5), 0.8);
    // The second half: a shorter, deeper rumble and the hum again, lower and sadder.
    Buf growl2 = varispeed(growl, 1.0, [](double) { return 0.8; });
    // At 0.8 speed the 1.3 s growl takes about 1.63 s, from 3.3 to just past 4.9 s, where the
    // slowed hum takes over. That hum lasts 1.5 s at 0.9 speed and so ends at 6.4 s, right at the
    // loop's end.
    mix_wrap(out, growl2, samples_for(3.3), 0.8);
    Buf hum2 = varispeed(hum, 1.0, [](double) { return 0.9; });
    mix_wrap(out, hum2, samples_for(4.9), 0.7);
    return out;
}

// ------------------------------------------------------------ music

Buf mallet(double hz, double len) {
    // The extra half second holds the release after `len`. With a time constant of 0.06 s the tone
    // is down to about e^-8 there, so the buffer can stop without a click.
    return gen(len + 0.5, [=](double t) {
        const double hold = t < len ? 1.0 : std::exp(-(t - len) / 0.06);
        // The overtones fade in 0.15 and 0.04 s against 0.45 s for the fundamental: the knock of
        // the stick is heard at the start and a plain tone is left.
        const double v = std::sin(2.0 * kPi * hz * t) * std::exp(-t / 0.45) +
                         0.25 * std::sin(2.0 * kPi * 2.0 * hz * t) * std::exp(-t / 0.15) +
                         0.12 * std::sin(2.0 * kPi * 3.98 * hz * t) * std::exp(-t / 0.04);
        return v * hold * std::min(t / 0.003, 1.0);
    });
}

Buf bass_note(double hz, double len) {
    Osc o;
    return gen(len + 0.1, [=](double t) mutable {
        // Past `len` the release is quick, 0.025 s, and the 0.1 s of extra buffer is four of
        // these. That keeps bass notes apart on the beat.
        const double env = std::min(t / 0.008, 1.0) * std::exp(-t / 0.5) * (t < len ? 1.0 : std::exp(-(t - len) / 0.025));
        return (o.sine(hz) + 0.2 * std::sin(4.0 * kPi * hz * t)) * env;
    });
}

Buf kick() {
    Osc o;
    // The pitch drops from 115 Hz towards 45 and is near 71 Hz after 30 ms. The fast fall gives
    // the punch, the low end the body.
    return gen(0.25, [=](double t) mutable { return o.sine(45.0 + 70.0 * std::exp(-t / 0.03)) * perc(t, 0.002, 0.08); });
}

struct MusicNote {
    int pos, midi, len;  // in eighths from the start of the phrase; midi 0 is a rest
};
struct Phrase {
    std::array<int, 4> chords;        // one chord a bar, by name in kChords
    std::vector<MusicNote> melody;    // 32 eighths
    bool bells = false;               // melody on bells an octave up (the lift)
    bool half_time = false;           // kick on one only, no clap: the quieter middle
};

Buf bgmusic(Ctx& c) {
    // 120 bpm in C major, 24 bars (48 s): A A' B B' A'' and an outro that turns back to A.
    const double e = 0.25;  // one eighth note
    constexpr int kBars = 24;
    const std::size_t n = samples_for(kBars * 8 * e);
    Buf out(n, 0.0);
    // Turns a position in eighths into a sample, folded into the loop. Times are counted from the
    // start of the piece and not added up note by note, so rounding cannot drift over 48 s.
    const auto at = [&](double eighths) { return samples_for(eighths * e) % n; };
    // C, G, Am, F, Em
    const std::array<std::array<int, 3>, 5> chord_notes{{{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}, {59, 64, 67}}};
    // Bass notes in the same order as chord_notes and the enum below. Adding or moving a chord
    // means changing all three.
    const std::array<int, 5> roots{48, 43, 45, 41, 40};
    enum { C, G, Am, F, Em };
    const std::vector<MusicNote> tune_a{
        {0, 76, 1},  {1, 79, 1},  {2, 84, 2},  {4, 79, 1},  {5, 76, 1},  {6, 79, 2},
        {8, 74, 1},  {9, 79, 1},  {10, 83, 2}, {12, 81, 1}, {13, 79, 1}, {14, 74, 2},
        {16, 72, 1}, {17, 76, 1}, {18, 81, 2}, {20, 79, 1}, {21, 76, 1}, {22, 72, 2},
        {24, 77, 1}, {25, 81, 1}, {26, 84, 1}, {27, 81, 1}, {28, 79, 2}, {30, 76, 1}, {31, 74, 1}};
    // Drops the last four notes, those from position 27 on, and the loop below puts three in their
    // place. The count depends on how tune_a ends, so editing its tail means checking this number.
    std::vector<MusicNote> tune_a2(tune_a.begin(), tune_a.end() - 4);  // same start, a rounder close
    for (MusicNote m : {MusicNote{27, 79, 1}, MusicNote{28, 77, 2}, MusicNote{30, 76, 2}}) tune_a2.push_back(m);
    const std::vector<MusicNote> tune_b{
        {0, 77, 2},  {2, 76, 1},  {3, 74, 1},  {4, 72, 2},  {6, 74, 2},  {8, 79, 2},  {10, 77, 1}, {11, 76, 1},
        {12, 74, 3}, {15, 71, 1}, {16, 76, 2}, {18, 79, 2}, {20, 83, 2}, {22, 79, 2}, {24, 81, 3}, {27, 79, 1},
        {28, 76, 2}, {30, 72, 2}};
    // The same device as for tune_a2: the last three notes, from position 27, give way to a rising
    // close up to 86.
    std::vector<MusicNote> tune_b2(tune_b.begin(), tune_b.end() - 3);
    for (MusicNote m : {MusicNote{27, 81, 1}, MusicNote{28, 83, 2}, MusicNote{30, 86, 2}}) tune_b2.push_back(m);
    const std::vector<MusicNote> tune_out{
        {0, 77, 1},  {1, 76, 1}, {2, 77, 2},  {4, 81, 2},  {6, 79, 2},  {8, 79, 1}, {9, 77, 1},
        {10, 76, 2}, {12, 74, 4}, {16, 72, 3}, {19, 74, 1}, {20, 76, 2}, {22, 79, 2}, {24, 76, 2}, {26, 74, 2}, {28, 71, 4}};
    const std::array<Phrase, 6> song{{
        {{C, G, Am, F}, tune_a},
        {{C, G, Am, F}, tune_a2},
        {{F, G, Em, Am}, tune_b, false, true},
        {{F, G, Em, Am}, tune_b2, false, true},
        {{C, G, Am, F}, tune_a, true},
        {{F, G, C, G}, tune_out},
    }};
    for (std::size_t ph = 0; ph < song.size(); ++ph) {
        const Phrase& phrase = song[ph];
        // Every phrase is 32 eighths, so the last of the six starts at 160, or 40 s. Six phrases
        // of four bars must equal kBars, or the piece would overlap itself or leave a gap.
        const int p8 = static_cast<int>(ph) * 32;
        for (const MusicNote& m : phrase.melody) {
            if (m.midi == 0) continue;
            if (phrase.bells) {
                // The bell rings for twice the written length plus 0.3 s, so an eighth lasts 0.8 s
                // and the notes overlap into a shimmer. The mallet under it keeps the written
                // rhythm clear.
                mix_wrap(out, bell(midi_hz(m.midi + 12), m.len * e * 2.0 + 0.3, 0.5), at(p8 + m.pos), 0.3);
                mix_wrap(out, mallet(midi_hz(m.midi), m.len * e * 0.9), at(p8 + m.pos), 0.3);
            } else {
                mix_wrap(out, mallet(midi_hz(m.midi), m.len * e * 0.9), at(p8 + m.pos), 0.5);
            }
        }
        for (int bar = 0; bar < 4; ++bar) {
            const int b8 = p8 + bar * 8;
            const auto ch = static_cast<std::size_t>(phrase.chords[static_cast<std::size_t>(bar)]);
            // Off-beat strums (the quiet middle strums on the beat, softer and longer).
            for (int off = phrase.half_time ? 0 : 1; off < 8; off += 2) {
                for (std::size_t k = 0; k < 3; ++k) {
                    Buf s = pluck(midi_hz(chord_notes[ch][k]), phrase.half_time ? 0.5 : 0.3, 0.25, 0.15, c.rng);
                    // The string still rings when its buffer ends, at about 30 % after 0.3 s with
                    // a ring time of 0.25. The fade hides that cut.
                    fade_edges(s, 0.0, 0.08);
                    // The three strings start 8 ms apart, lowest first, which makes the chord
                    // sound strummed and not struck.
                    mix_wrap(out, s, at(b8 + off) + samples_for(0.008 * static_cast<double>(k)), phrase.half_time ? 0.12 : 0.16);
                }
            }
            // Bass: root, root, fifth, octave; the middle walks root, fifth.
            const int r = roots[ch];
            const std::array<int, 4> line = phrase.half_time ? std::array<int, 4>{r, r, r + 7, r + 7} : std::array<int, 4>{r, r, r + 7, r + 12};
            // One note per beat, two eighths apart. Each is held for 0.425 s of the 0.5 s beat, so
            // repeated roots stay separate. In C the full line is 48, 48, 55, 60.
            for (int q = 0; q < 4; ++q) mix_wrap(out, bass_note(midi_hz(line[static_cast<std::size_t>(q)]), e * 1.7), at(b8 + q * 2), 0.45);
            // Soft kit: kick on 1 and 3, light clap on 2 and 4, shaker on eighths.
            mix_wrap(out, kick(), at(b8), 0.4);
            if (!phrase.half_time) {
                mix_wrap(out, kick(), at(b8 + 4), 0.32);
                for (int q = 2; q < 8; q += 4) mix_wrap(out, burst(0.12, 1800.0, 0.8, 0.04, c.rng, 0.002), at(b8 + q), 0.14);
            }
            for (int q = 0; q < 8; ++q) {
                // A new filter for every hit, so no ringing from the previous shake is carried
                // into this one. Odd eighths, the off-beats, are louder below.
                Svf hp;
                Buf sh = gen(0.06, [&](double t) { return hp.hp(c.rng.noise(), 6500.0) * perc(t, 0.006, 0.018); });
                mix_wrap(out, sh, at(b8 + q), q % 2 ? 0.07 : 0.04);
            }
        }
    }
    return out;
}

// ------------------------------------------------------------ effects

Buf booster(Ctx& c) {
    const double len = 1.6;
    Buf out = whoosh(1.1, 300.0, 3500.0, 2.0, c.rng, 0.85);
    scale(out, 0.8);
    // Rocket roar: rumbling, crackling noise that swells and dies away.
    {
        BrownNoise brown;
        Lowpass4 lp;
        OnePoleLP flick;
        Buf roar = gen(len, [&](double t) {
            // The roar swells from 0.35 to 0.8 s and dies away from 1.0 to 1.6 s, exactly the
            // buffer's length, so it ends in silence.
            const double env = smooth((t - 0.35) / 0.45) * (1.0 - smooth((t - 1.0) / 0.6));
            // Low-passed noise, made positive, gives a gain that flickers at random but does not
            // drop below 0.7.
            const double crackle = 0.7 + 0.6 * std::abs(flick.tick(c.rng.noise(), 40.0)) * 4.0;
            const double n1 = c.rng.noise();
            const double n2 = c.rng.noise();
            return (3.0 * brown.tick(n1) + lp.tick(n2, 1400.0)) * env * crackle;
        });
        normalize_peak(roar, 0.0);
        mix_into(out, roar, 0, 0.8);
    }
    // Power-up tone underneath.
    {
        Osc o;
        Svf f;
        Buf tone = gen(1.0, [&](double t) {
            // Multiplying by 4 over one second raises the tone two octaves, from 110 to 440 Hz, at
            // an even musical speed.
            const double hz = 110.0 * std::pow(4.0, t);
            return f.lp(o.saw(hz), 1600.0) * std::sin(kPi * t);
        });
        mix_into(out, tone, 0, 0.25);
    }
    soft_clip(out, 1.5);
    return out;
}

Buf dooropen(Ctx& c) {
    // Stick-slip creak: an irregular pulse train ringing wooden resonances.
    const double clen = 1.2;
    Buf creak(samples_for(clen));
    {
        Svf r1, r2, r3;
        OnePoleLP walk;
        double ph = 0.0, pulse = 0.0;
        for (std::size_t i = 0; i < creak.size(); ++i) {
            const double t = sec(i);
            const double rate = 45.0 + 70.0 * std::sin(kPi * t / clen) + 25.0 * walk.tick(c.rng.noise(), 4.0) * 6.0;
            // The floor of 15 keeps the random walk from stopping the creak or running its phase
            // backwards.
            ph += std::max(rate, 15.0) / kRate;
            if (ph >= 1.0) {
                // Subtracting 1 instead of resetting keeps the part of a sample left over, so the
                // pulse rate stays true on average.
                ph -= 1.0;
                pulse = c.rng.range(0.6, 1.0);
            }
            const double x = pulse;
            // The pulse is a click that shrinks to about 8 % in five samples; what is heard is the
            // ringing of the three resonances it strikes.
            pulse *= 0.6;
            const double y = r1.bp(x, 520.0, 10.0) + 0.8 * r2.bp(x, 1150.0, 12.0) + 0.5 * r3.bp(x, 2300.0, 14.0);
            const double env = smooth(t / 0.12) * (1.0 - smooth((t - clen + 0.2) / 0.2)) * (0.7 + 0.3 * std::sin(7.0 * t));
            creak[i] = y * env;
        }
        normalize_peak(creak, 0.0);
    }
    Buf out = creak;
    scale(out, 0.75);
    Buf thud = thump(75.0, 0.11, 0.45, c.rng);
    normalize_peak(thud, 0.0);
    // The creak ends at 1.2 s and the thud lands 20 ms later, as the door meets its stop. mix_at
    // has to lengthen the buffer here.
    mix_at(out, thud, 1.22, 1.0);
    mix_at(out, burst(0.05, 2400.0, 6.0, 0.01, c.rng), 1.23, 0.25);  // latch rattle
    return out;
}

// Struck metal: a few inharmonic damped partials plus a tick of noise.
Buf metal_hit(std::array<double, 3> hz, std::array<double, 3> tau, Rng& rng) {
    Buf b(samples_for(0.15), 0.0);
    // The higher partials are weaker: the gains are 1, 0.67 and 0.5.
    for (std::size_t k = 0; k < 3; ++k) mix_into(b, ping(hz[k], tau[k], 0.15), 0, 1.0 / (1.0 + static_cast<double>(k) * 0.5));
    mix_into(b, burst(0.01, 5000.0, 1.0, 0.0015, rng), 0, 0.8);
    return b;
}

Buf doorunlock(Ctx& c) {
    Buf out(samples_for(0.75), 0.0);
    // Key sliding in.
    {
        Svf hp;
        OnePoleLP rough;
        Buf scrape = gen(0.2, [&](double t) {
            const double r = 0.5 + 0.5 * std::abs(rough.tick(c.rng.noise(), 60.0)) * 5.0;
            return hp.hp(c.rng.noise(), 3500.0) * r * std::sin(kPi * t / 0.2);
        });
        mix_at(out, scrape, 0.02, 0.25);
    }
    mix_at(out, metal_hit({2350.0, 3720.0, 5100.0}, {0.015, 0.01, 0.006}, c.rng), 0.3, 0.7);  // click
    Buf clack = metal_hit({900.0, 1500.0, 2650.0}, {0.025, 0.015, 0.01}, c.rng);
    mix_into(clack, thump(180.0, 0.03, 0.12, c.rng), 0, 0.8);
    mix_at(out, clack, 0.46, 1.0);  // bolt
    for (int k = 0; k < 3; ++k) {
        const double hz = c.rng.range(3000.0, 4500.0);
        // The rattle falls at 0.52, 0.55 and 0.58 s, under the tail of the bolt at 0.46, so the
        // lock seems to settle.
        mix_at(out, burst(0.02, hz, 5.0, 0.003, c.rng), 0.52 + 0.03 * k, 0.15);
    }
    return out;
}

Buf fuel(Ctx& c) {
    const double len = 1.8;
    Buf out(samples_for(len), 0.0);
    // The pouring stream.
    {
        Svf bp;
        OnePoleLP slosh;
        Buf stream = gen(len, [&](double t) {
            const double m = 0.7 + 0.3 * slosh.tick(c.rng.noise(), 6.0) * 6.0;
            // The same wobble `m` moves both the centre frequency and the loudness, so the stream
            // grows brighter as it grows louder, like a real pour.
            return bp.bp(c.rng.noise(), 1100.0 + 300.0 * m, 0.8) * m * smooth(t / 0.1) * (1.0 - smooth((t - 1.45) / 0.25));
        });
        lowpass(stream, 2500.0);
        mix_into(out, stream, 0, 0.15);
    }
    // Glugs: air bubbles rising back into the can.
    double t = 0.08;
    // Gaps of 0.17 to 0.26 s give between six and nine glugs, depending on the draws. The number
    // of draws varies with them.
    while (t < 1.5) {
        const double f0 = c.rng.range(170.0, 320.0);
        // A glide of 1.7 makes each glug rise, as a bubble's tone does when it nears the surface.
        Buf glug = ping(f0, 0.045, 0.14, 1.7, 0.006);
        mix_into(glug, ping(f0 * 2.1, 0.02, 0.08, 1.5, 0.004), 0, 0.3);
        mix_at(out, glug, t, c.rng.range(0.7, 1.0));
        t += c.rng.range(0.17, 0.26);
    }
    for (double d : {1.55, 1.68}) mix_at(out, ping(c.rng.range(900.0, 1200.0), 0.012, 0.05, 1.5), d, 0.35);  // drips
    return out;
}

// Starter motor cranking against compression, `len` seconds from `at`.
void crank(Buf& out, double at, double len, Rng& rng, double gain) {
    Osc o;
    Svf lp, gears;
    Buf b = gen(len, [&](double t) {
        // The squared sine peaks 5.5 times a second, one peak per compression stroke. `comp` then
        // drives pitch and loudness together, between 0.35 and 1.
        const double comp = 0.35 + 0.65 * std::pow(std::abs(std::sin(kPi * 5.5 * t)), 2.0);
        const double v = lp.lp(o.saw(130.0 + 25.0 * comp), 1200.0) + 0.3 * gears.bp(rng.noise(), 2200.0, 2.0);
        return v * comp * smooth(t / 0.04) * (1.0 - smooth((t - len + 0.08) / 0.08));
    });
    mix_at(out, b, at, gain);
}

// A four-cylinder engine from `from` to the end of `rpm`: two firings per turn through the
// exhaust's resonances. `misfire` is the chance that a firing fails (a starved engine coughs).
void engine(Buf& out, double from, const Env& rpm, const Env& throttle, double misfire, Rng& rng, double gain = 2.2) {
    // The engine is added to what is already in `out`, which grows if it is too short. Times in
    // rpm and throttle count from the start of `out`, not from `from`.
    if (out.size() < samples_for(rpm.end())) out.resize(samples_for(rpm.end()), 0.0);
    Svf ex1, ex2, mech;
    OnePoleLP puff;
    double ph = 0.0, kickv = 0.0;
    for (std::size_t i = samples_for(from); i < samples_for(rpm.end()); ++i) {
        const double t = sec(i);
        // Revolutions a minute to firings a second: 900 rpm is 15 turns and 30 firings.
        const double fire_hz = rpm.at(t) / 60.0 * 2.0;
        ph += fire_hz * (1.0 + 0.04 * rng.bi()) / kRate;
        if (ph >= 1.0) {
            ph -= 1.0;
            // A misfire leaves the pulse at zero but keeps the rhythm. It also skips the second
            // draw, so changing the misfire chance alters all later noise in the sound.
            kickv = rng.uni() < misfire ? 0.0 : rng.range(0.8, 1.2);
        }
        // The trace of noise stays on through misfires, so the exhaust does not fall dead silent
        // between firings.
        const double x = puff.tick(kickv, 900.0) + 0.01 * rng.noise();
        kickv *= 0.7;
        const double y = ex1.bp(x, 110.0, 2.0) * 2.0 + ex2.bp(x, 340.0, 3.0) + 0.08 * mech.hp(x * rng.noise(), 3000.0);
        // The 30 ms ramp counts from `from` and avoids a click where the engine joins a buffer
        // that already has sound in it.
        out[i] += gain * y * throttle.at(t) * smooth((t - from) / 0.03);
    }
}

Buf jeepsound(Ctx& c) {
    // The tank is dry: the starter cranks, the engine catches for a moment, coughs and dies,
    // one more try sputters out.
    Buf out(samples_for(2.6), 0.0);
    crank(out, 0.0, 0.7, c.rng, 0.5);
    // The engine catches 50 ms before the starter stops, so the two overlap. The second try does
    // the same, at 2.0 s against a crank that ends at 2.05. Throttle reaches zero at the last
    // point of both, so neither is cut off.
    engine(out, 0.65, Env{{{0.65, 900.0}, {0.85, 1300.0}, {1.15, 700.0}, {1.35, 350.0}}},
           Env{{{0.65, 0.7}, {0.85, 0.9}, {1.15, 0.5}, {1.35, 0.0}}}, 0.35, c.rng);
    crank(out, 1.5, 0.55, c.rng, 0.45);
    engine(out, 2.0, Env{{{2.0, 700.0}, {2.25, 500.0}, {2.5, 250.0}}}, Env{{{2.0, 0.6}, {2.25, 0.35}, {2.5, 0.0}}}, 0.5,
           c.rng);
    mix_at(out, burst(0.08, 700.0, 1.0, 0.02, c.rng), 2.45, 0.3);  // a last puff from the exhaust
    soft_clip(out, 2.0);
    out.resize(samples_for(2.6));
    return out;
}

Buf brass(double hz, double len, double vibrato) {
    Osc o, o2;
    Svf f;
    return gen(len + 0.35, [=](double t) mutable {
        const double vib = 1.0 + vibrato * std::sin(2.0 * kPi * 5.5 * t) * smooth((t - 0.15) / 0.2);
        // The filter opens to 5700 Hz at the attack and settles towards 2200, about 3490 after 80
        // ms: the bright bite of a brass note.
        const double cutoff = 1200.0 + 3500.0 * std::exp(-t / 0.08) + 1000.0;
        const double env = std::min(t / 0.012, 1.0) * (t < len ? 1.0 : std::exp(-(t - len) / 0.08));
        // The second saw is 0.3 % sharp, so the two drift slowly in and out of step, a little over
        // once a second at 440 Hz, and the tone sounds wider.
        return f.lp(o.saw(hz * vib) + 0.5 * o2.saw(hz * vib * 1.003), cutoff, 0.9) * env;
    });
}

Buf levelcomplete(Ctx& c) {
    Buf out(samples_for(1.5), 0.0);
    const std::array<int, 3> arp{72, 76, 79};
    for (std::size_t k = 0; k < arp.size(); ++k) {
        // Three notes 0.11 s apart put the next step at 0.33 s, the time at which the held chord
        // below comes in.
        const double t = 0.11 * static_cast<double>(k);
        mix_at(out, brass(midi_hz(arp[k]), 0.1, 0.0), t, 0.5);
        mix_at(out, bell(midi_hz(arp[k] + 12), 0.4), t, 0.25);
    }
    mix_at(out, brass(midi_hz(84), 0.75, 0.012), 0.33, 0.6);
    for (int note : {72, 76, 79}) mix_at(out, brass(midi_hz(note), 0.7, 0.0), 0.33, 0.22);
    mix_at(out, bell(midi_hz(96), 0.9), 0.33, 0.3);
    mix_at(out, sparkle(1.0, 8, 96, 103, c.rng), 0.45, 0.25);
    out.resize(samples_for(1.5));
    return out;
}

Buf magicspin(Ctx& c) {
    const double len = 0.45;
    Buf out = whoosh(len, 700.0, 5500.0, 3.0, c.rng, 0.7);
    shape(out, [=](double t) {
        // This is a phase in turns, so its slope is the tremolo rate: it climbs from 12 Hz at the
        // start to 52 Hz at 0.45 s.
        const double spin = 12.0 * t + 20.0 * t * t / len;  // tremolo speeding up
        return 0.6 + 0.4 * std::sin(2.0 * kPi * spin);
    });
    const std::array<int, 6> run{84, 86, 88, 91, 93, 96};
    for (std::size_t k = 0; k < run.size(); ++k) mix_at(out, bell(midi_hz(run[k]), 0.18, 0.7), 0.045 * static_cast<double>(k), 0.45);
    out.resize(samples_for(len));
    return out;
}

Buf malejugling(Ctx& c) {
    Buf out(samples_for(2.0), 0.0);
    for (int k = 0; k < 6; ++k) {
        const double t = 0.1 + 0.3 * k;
        Buf catchb = thump(k % 2 ? 190.0 : 160.0, 0.035, 0.15, c.rng);
        mix_into(catchb, burst(0.05, 900.0, 0.8, 0.012, c.rng), 0, 0.4);  // palm slap
        mix_at(out, catchb, t, c.rng.range(0.8, 1.0));
        // The throw starts 50 ms after the catch and is over 30 ms before the next one. The sixth
        // catch has no throw, so the sound ends on it.
        if (k < 5) mix_at(out, whoosh(0.22, 900.0, 1800.0, 1.5, c.rng, 0.5), t + 0.05, 0.25);
    }
    return out;
}

Buf matchtask(Ctx&) {
    Buf out(samples_for(0.9), 0.0);
    mix_at(out, ding(midi_hz(84), 0.6), 0.0, 0.8);
    // Seven semitones above the first ding, a fifth, and 0.13 s later. It ends at 0.88 s, just
    // inside the 0.9 s buffer.
    mix_at(out, ding(midi_hz(91), 0.75), 0.13, 0.8);
    out.resize(samples_for(0.9));
    return out;
}

Buf policesound(Ctx&) {
    Osc o, o2;
    Svf horn;
    Lowpass4 lp;
    Buf out = gen(2.0, [&](double t) {
        const double x = t - std::floor(t);  // one wail per second
        // Both halves reach 1 at x = 0.55 and the second returns to 0 at x = 1, so the pitch has
        // no jump, even between wails. It moves from 650 to 1450 Hz and is already at 1250 halfway
        // up.
        const double up = x < 0.55 ? 1.0 - std::pow(1.0 - x / 0.55, 2.0) : 1.0 - std::pow((x - 0.55) / 0.45, 2.0);
        const double hz = 650.0 + 800.0 * up;
        const double v = 0.6 * o.square(hz) + 0.4 * o2.saw(hz);
        return lp.tick(horn.bp(v, 1300.0, 0.8) + 0.3 * v, 3500.0);
    });
    soft_clip(out, 1.3);
    return out;
}

Buf robberclip(Ctx& c) {
    // Caught! A brass "dun-dun-DUN" over a timpani roll, and the click of handcuffs.
    Buf out(samples_for(2.0), 0.0);
    const std::array<std::pair<double, int>, 3> hits{{{0.0, 50}, {0.22, 49}, {0.5, 45}}};
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const auto [at, root] = hits[k];
        const double len = k + 1 < hits.size() ? 0.14 : 1.0;
        // Stacked minor thirds and the octave form a tense diminished chord. The first two hits
        // are short and straight; the last is held for a second with vibrato.
        for (int interval : {0, 3, 6, 12}) mix_at(out, brass(midi_hz(root + interval), len, k + 1 < hits.size() ? 0.0 : 0.01), at, 0.22);
        mix_at(out, thump(k + 1 < hits.size() ? 70.0 : 55.0, 0.25, 0.8, c.rng), at, k + 1 < hits.size() ? 0.6 : 1.0);
    }
    {  // timpani roll swelling into the last hit
        Svf f;
        // The roll lasts 0.5 s and grows from 0.3 to full, so it is loudest just as the final hit
        // lands at 0.5 s.
        Buf roll = gen(0.5, [&](double t) { return f.bp(c.rng.noise(), 90.0, 3.0) * (0.3 + 0.7 * t / 0.5) * (0.6 + 0.4 * std::sin(2.0 * kPi * 18.0 * t)); });
        mix_at(out, roll, 0.0, 0.8);
    }
    for (double t : {1.35, 1.45}) mix_at(out, metal_hit({2800.0, 4100.0, 5600.0}, {0.012, 0.008, 0.005}, c.rng), t, 0.5);  // click, click
    out.resize(samples_for(2.0));
    return out;
}

Buf scanclip(Ctx&) {
    Buf out(samples_for(1.3), 0.0);
    // Rising run of short beeps.
    for (int k = 0; k < 14; ++k) {
        // Dividing by 13, the last index, puts the first beep at 900 Hz and the fourteenth at
        // exactly 2600. Each is about 8.5 % above the one before.
        const double hz = 900.0 * std::pow(2600.0 / 900.0, k / 13.0);
        Osc o1, o2;
        Buf beep = gen(0.04, [&](double t) { return (o1.sine(hz) + 0.2 * o2.square(hz)) * std::sin(kPi * t / 0.04); });
        mix_at(out, beep, 0.065 * k, 0.45);
    }
    // The scan line: a resonant sweep up and back.
    {
        Osc o;
        Svf f;
        Buf sweep = gen(0.95, [&](double t) {
            // The half sine sits in the exponent, so the cut-off goes from 400 Hz up to 3000 in
            // the middle and back to 400.
            const double cutoff = 400.0 * std::pow(7.5, std::sin(kPi * t / 0.95));
            return f.lp(o.saw(110.0), cutoff, 5.0) * std::sin(kPi * t / 0.95);
        });
        normalize_peak(sweep, 0.0);
        mix_into(out, sweep, 0, 0.3);
    }
    // Confirm "bip-bip".
    for (double t : {1.0, 1.12}) {
        Osc o;
        mix_at(out, gen(0.07, [&](double u) { return o.square(2000.0) * std::sin(kPi * u / 0.07); }), t, 0.3);
    }
    return out;
}

Buf shimmer(Ctx&) {
    Buf out(samples_for(0.85), 0.0);
    const std::array<int, 4> fall{91, 88, 85, 82};  // a falling diminished run
    for (std::size_t k = 0; k < fall.size(); ++k) {
        Buf b = bell(midi_hz(fall[k]), 0.4, 0.4);
        // Slows the bell's attack to 12 ms and adds a 14 Hz flutter, so the run sounds soft and
        // not like a reward chime.
        shape(b, [](double t) { return std::min(t / 0.012, 1.0) * (0.75 + 0.25 * std::sin(2.0 * kPi * 14.0 * t)); });
        mix_at(out, b, 0.08 * static_cast<double>(k), 0.4);
    }
    // Soft "uh-oh" underneath.
    for (const auto& step : {std::pair{0.28, 67}, std::pair{0.45, 63}}) {
        Osc o;
        const double hz = midi_hz(step.second);
        mix_at(out, gen(0.3, [&](double t) { return o.tri(hz) * perc(t, 0.02, 0.12); }), step.first, 0.5);
    }
    out.resize(samples_for(0.85));
    return out;
}

Buf shower(Ctx& c) {
    const double len = 2.0;
    Buf out(samples_for(len), 0.0);
    mix_at(out, ping(1900.0, 0.02, 0.08, 1.15, 0.01), 0.0, 0.25);  // valve squeak
    mix_at(out, thump(90.0, 0.04, 0.15, c.rng), 0.02, 0.5);        // pipe knock
    Svf hp;
    Lowpass4 lp;
    PinkNoise pink;
    Svf low;
    Buf spray = gen(len, [&](double t) {
        // The spray starts 0.12 s in, after the squeak and knock. x is negative until then, and
        // the envelope relies on smooth() giving 0 there.
        const double x = t - 0.12;
        // An extra 25 % of pressure that dies off once the spray is up. The max() holds the boost
        // at 25 % during the rise; without it the exponential would be far larger before that.
        const double env = smooth(x / 0.15) * (1.0 + 0.25 * std::exp(-std::max(x - 0.15, 0.0) / 0.12)) *
                           (1.0 - smooth((t - 1.6) / 0.4));
        const double n1 = c.rng.noise();
        const double n2 = c.rng.noise();
        return (lp.tick(hp.hp(n1, 900.0), 9000.0) + 0.7 * low.lp(pink.tick(n2), 500.0)) * env;
    });
    mix_into(out, spray, 0, 0.7);
    for (int k = 0; k < 260; ++k) {
        const double at = c.rng.range(0.2, 1.75);
        const double hz = c.rng.range(2500.0, 8000.0);
        const double gain = c.rng.range(0.05, 0.2);
        mix_at(out, burst(0.006, hz, 2.0, 0.0008, c.rng), at, gain);
    }
    out.resize(samples_for(len));
    return out;
}

Buf tap(Ctx& c) {
    // The pitch falls to 0.36 of its start, from 700 to 252 Hz in 80 ms, which is heard as a knock
    // and not as a note.
    Buf out = ping(700.0, 0.012, 0.08, 0.36, 0.0008);
    mix_into(out, burst(0.01, 2500.0, 0.7, 0.002, c.rng), 0, 0.3);
    return out;
}

Buf task(Ctx& c) {
    Buf out(samples_for(0.25), 0.0);
    mix_into(out, burst(0.01, 4000.0, 1.0, 0.0015, c.rng), 0, 0.4);
    mix_at(out, ding(midi_hz(88), 0.2), 0.0, 0.6);
    mix_at(out, ding(midi_hz(93), 0.2), 0.045, 0.7);
    out.resize(samples_for(0.25));
    return out;
}

Buf uitap(Ctx& c) {
    Buf out = ping(2400.0, 0.005, 0.05);
    Svf hp;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += 0.6 * hp.hp(c.rng.noise(), 3000.0) * perc(sec(i), 0.0002, 0.0015);
    return out;
}

// ------------------------------------------------------------ spoken lines

Buf babyhappy(Ctx& c) {
    Buf v = say(c, {"hee hee", "en+f4", 170, 99, 1.45, kBabyHz});
    shape(v, [](double t) { return 0.75 + 0.25 * std::sin(2.0 * kPi * 9.0 * t); });  // giggle flutter
    // Placed at 70 % of the voice's measured length, because the length depends on which voice
    // spoke the line.
    mix_at(v, bell(midi_hz(100), 0.3, 0.5), static_cast<double>(v.size()) / kRate * 0.7, 0.12);
    return v;
}

Buf boyangry(Ctx& c) {
    Buf v = say(c, boy("hey!", 72, 150));
    // Clipping roughens the voice and adds harsh overtones; the low-pass after it takes the
    // sharpest off. In the other order the harshness would stay.
    soft_clip(v, 2.5);
    lowpass(v, 5000.0);
    return v;
}

Buf boydatemock(Ctx& c) {
    // Sing-song teasing: pitch bounces up and down.
    return say_curved(c, boy("ha ha", 99, 170), 1.1, [](double t) { return 1.0 + 0.09 * std::sin(2.0 * kPi * 2.5 * t); });
}

Buf boyfood(Ctx& c) {
    // The buffer starts empty, so this recipe depends on mix_at making room. The munches are over
    // by 0.26 s and the word follows at 0.35.
    Buf out;
    for (double t : {0.0, 0.17}) {  // munch munch
        OnePoleLP r;
        Svf f;
        Buf crunch = gen(0.09, [&](double u) {
            const double n1 = c.rng.noise();
            const double n2 = c.rng.noise();
            return f.bp(n1, 2500.0, 1.0) * (0.4 + std::abs(r.tick(n2, 80.0)) * 6.0) * std::sin(kPi * u / 0.09);
        });
        mix_at(out, crunch, t, 0.35);
    }
    mix_at(out, say(c, boy("yummy!", 96, 150)), 0.35);
    return out;
}

Buf boyheal(Ctx& c) {
    Buf out = say(c, boy("ahh, better!", 99, 140));
    // The extra semitone from the fourth bell on gives 84, 86, 88, 91, 93: a five-note scale
    // without half steps, which sounds friendly in any overlap.
    for (int k = 0; k < 5; ++k) mix_at(out, bell(midi_hz(84 + 2 * k + (k > 2 ? 1 : 0)), 0.5, 0.4), 0.1 * k, 0.15);
    return out;
}

Buf boylaugh(Ctx& c) { return say(c, boy("ha ha ha", 96, 190)); }

Buf boylaughter(Ctx& c) {
    // The curve starts 6 % high and sinks to normal speed at 1.2 s, then holds, as a laugh runs
    // out of breath.
    return say_curved(c, boy("ha ha ha ha", 99, 175), 1.06, [](double t) { return 1.06 - 0.05 * std::min(t, 1.2); });
}

Buf boyletter(Ctx& c) {
    Buf out(samples_for(0.55), 0.0);
    for (int k = 0; k < 40; ++k) {  // paper rustle
        const double at = c.rng.range(0.0, 0.45);
        const double hz = c.rng.range(2000.0, 7000.0);
        const double tau = c.rng.range(0.002, 0.008);
        // The half sine makes the rustle swell and fade, with its loudest scraps near 0.225 s. The
        // 0.05 offset keeps the first and last scraps audible.
        const double gain = c.rng.range(0.1, 0.35) * std::sin(kPi * (at + 0.05) / 0.55);
        mix_at(out, burst(0.03, hz, 1.5, tau, c.rng), at, gain);
    }
    mix_at(out, say(c, boy("sorry... this is for you", 88, 150)), 0.5);
    return out;
}

Buf boyscared(Ctx& c) { return tremble(say(c, boy("oh no!", 99, 170)), 7.0, 0.025, 7.0, 0.15); }

Buf boyyeh(Ctx& c) { return say(c, boy("yeah!", 96, 160)); }

Buf femaledate(Ctx& c) {
    Buf out = say(c, woman("yes!", 45, 150));
    // Taken before the bells go in, since mixing them may lengthen the buffer and move the places
    // worked out from it.
    const double end = static_cast<double>(out.size()) / kRate;
    mix_at(out, bell(midi_hz(88), 0.5, 0.4), end * 0.5, 0.15);
    mix_at(out, bell(midi_hz(93), 0.6, 0.4), end * 0.5 + 0.1, 0.15);
    return out;
}

Buf femaleevil(Ctx& c) {
    // She is cross with him: a huffy "hmph!" and a turned-up nose, not a villain's laugh.
    Buf v = say(c, girl("hmph!", 66, 140));
    Buf out(samples_for(0.12), 0.0);
    mix_into(out, burst(0.09, 1200.0, 0.7, 0.03, c.rng, 0.004), 0, 0.35);  // the sharp breath out
    mix_at(out, v, 0.05);
    return out;
}

Buf femalegasp(Ctx& c) {
    // Sharp inhale: breath noise whose formants open upward.
    VoicedParams p;
    p.seconds = 0.4;
    p.tract_scale = 1.15;
    p.f0 = [](double) { return 250.0; };
    p.formants = [](double t) { return blend(vowel('o'), vowel('e'), t / 0.25); };
    p.amp = [](double t) { return perc(t, 0.025, 0.12); };
    p.breath = [](double) { return 1.0; };
    Buf out = voiced(p, c.rng);
    normalize_peak(out, 0.0);
    mix_at(out, say(c, woman("ah!", 75, 200)), 0.04, 0.6);
    return out;
}

Buf femalelove(Ctx& c) {
    Buf out = say_curved(c, woman("aww", 68, 110), 1.04, [](double t) { return 1.04 - 0.1 * smooth((t - 0.2) / 0.5); });
    mix_at(out, bell(midi_hz(86), 0.6, 0.3), 0.15, 0.12);
    return out;
}

Buf femalescream(Ctx& c) {
    Line l = woman("aaah!", 99, 110);
    l.voice = "en+f4";
    l.shift = 1.12;
    Buf out = tremble(say(c, l), 6.0, 0.03, 6.0, 0.0);
    // A raw high wail layered in for intensity.
    const double len = std::clamp(static_cast<double>(out.size()) / kRate, 0.5, 1.6);
    VoicedParams p;
    p.seconds = len;
    p.tract_scale = 1.2;
    p.f0 = [=](double t) { return (900.0 + 200.0 * std::sin(kPi * t / len)) * (1.0 + 0.03 * std::sin(2.0 * kPi * 6.0 * t)); };
    p.formants = [](double) { return vowel('A'); };
    p.amp = [=](double t) { return smooth(t / 0.05) * (1.0 - smooth((t - len + 0.2) / 0.2)); };
    p.breath = [](double) { return 0.2; };
    Buf wail = voiced(p, c.rng);
    normalize_peak(wail, 0.0);
    mix_into(out, wail, 0, 0.5);
    soft_clip(out, 1.5);
    return out;
}

Buf femalesigh(Ctx& c) {
    VoicedParams in;  // short inhale
    in.seconds = 0.3;
    in.tract_scale = 1.15;
    in.f0 = [](double) { return 230.0; };
    in.formants = [](double) { return vowel('i'); };
    in.amp = [](double t) { return std::sin(kPi * t / 0.3); };
    in.breath = [](double) { return 1.0; };
    Buf out = voiced(in, c.rng);
    // Sets the inhale's peak to 0.35, well under the exhale's 1.0. The small floor prevents a
    // division by zero if the buffer is silent.
    scale(out, 0.35 / std::max(peak_of(out), 1e-9));
    mix_at(out, exhale(1.25, 1.15, 245.0, 70.0, 0.65, c.rng), 0.4);
    return out;
}

Buf girlannoying(Ctx& c) {
    Buf v = say(c, girl("ugh!", 75, 150));
    soft_clip(v, 1.5);
    return v;
}

Buf girlevil(Ctx& c) {
    // A cheeky laugh of triumph as she crosses the line first.
    Buf out = say_curved(c, girl("hee hee! I win!", 88, 170), 1.08, [](double t) { return 1.0 + 0.08 * std::sin(2.0 * kPi * 3.0 * t); });
    const double end = static_cast<double>(out.size()) / kRate;
    for (int k = 0; k < 3; ++k) mix_at(out, bell(midi_hz(91 + 4 * k), 0.35, 0.5), end * 0.5 + 0.08 * k, 0.12);
    return out;
}

Buf girlfabulous(Ctx& c) {
    Buf out = say(c, girl("fabulous!", 86, 150));
    mix_at(out, sparkle(1.0, 9, 93, 103, c.rng), 0.15, 0.22);
    return out;
}

Buf girlhappy(Ctx& c) {
    Buf out = say(c, girl("yay!", 90, 150));
    mix_at(out, bell(midi_hz(96), 0.4, 0.5), static_cast<double>(out.size()) / kRate * 0.6, 0.15);
    return out;
}

Buf girlhappyfuel(Ctx& c) {
    // Her thanks, then (as she climbs in, two seconds on) the engine starts first time, revs
    // and the jeep drives away down the road.
    Buf out = say(c, girl("yay, thank you!", 84, 160));
    scale(out, 0.9);
    const double key = 1.95;
    // The starter runs from 1.95 to 2.25 s and the engine catches at 2.23, so there is no gap.
    // With a misfire chance of 0 it starts cleanly, unlike the dry jeep's.
    crank(out, key, 0.3, c.rng, 0.35);
    const Env rpm{{{key + 0.28, 1000.0}, {key + 0.5, 2600.0}, {key + 0.8, 1500.0}, {key + 1.3, 3200.0}, {key + 2.3, 3600.0}}};
    const Env throttle{{{key + 0.28, 0.6}, {key + 0.5, 1.0}, {key + 0.8, 0.7}, {key + 1.3, 0.9}, {key + 2.3, 0.15}}};
    // The engine has its own buffer, so the low-pass dulls the motor and not the voice. It is
    // silent up to its start time, which is why it is mixed in at 0.
    Buf motor;
    engine(motor, key + 0.28, rpm, throttle, 0.0, c.rng, 1.6);
    lowpass(motor, 2500.0);
    mix_into(out, motor, 0, 1.0);
    soft_clip(out, 1.6);
    return out;
}

Buf girlhumming(Ctx& c) {
    // A little hummed tune with legato glides and light vibrato.
    struct Note {
        int midi;
        double len;
    };
    const std::array<Note, 9> tune{{{67, 0.22}, {69, 0.22}, {71, 0.3}, {67, 0.22}, {74, 0.38}, {71, 0.24}, {72, 0.24}, {69, 0.2}, {67, 0.4}}};
    Env pitch, accent;
    double t = 0.0;
    for (const Note& n : tune) {
        // The pitch is held from 40 ms into the note to its end, so the line between two notes is
        // a 40 ms glide: the legato.
        pitch.pts.push_back({t + 0.04, midi_hz(n.midi)});
        pitch.pts.push_back({t + n.len, midi_hz(n.midi)});
        accent.pts.push_back({t, 0.75});
        accent.pts.push_back({t + 0.05, 1.0});
        // The accent eases to 0.9 shortly before the end and drops to 0.75 where the next note
        // starts, so repeated breath marks the notes without gaps.
        accent.pts.push_back({t + n.len - 0.03, 0.9});
        t += n.len;
    }
    const double len = t + 0.1;
    VoicedParams p;
    p.seconds = len;
    p.tract_scale = 1.2;
    p.f0 = [&](double u) { return pitch.at(u) * (1.0 + 0.015 * std::sin(2.0 * kPi * 5.5 * u) * smooth((u - 0.1) / 0.3)); };
    // Maps the accent's 0.75 to 1.0 onto a blend of 0 to 0.25, so the lips open slightly on each
    // note and the hum stays mostly closed.
    p.formants = [&](double u) { return blend(vowel('m'), vowel('u'), 0.25 * (accent.at(u) - 0.75) / 0.25); };
    p.amp = [&](double u) { return accent.at(u) * smooth(u / 0.06) * (1.0 - smooth((u - len + 0.2) / 0.2)); };
    p.breath = [](double) { return 0.05; };
    return voiced(p, c.rng);
}

Buf girllaugh(Ctx& c) { return say(c, girl("hee hee hee", 85, 180)); }

Buf girlpurpose(Ctx& c) {
    Buf out = say(c, girl("aww... I forgive you!", 84, 145));
    const double end = static_cast<double>(out.size()) / kRate;
    mix_at(out, bell(midi_hz(84), 0.7, 0.4), end * 0.55, 0.14);
    mix_at(out, bell(midi_hz(91), 0.7, 0.4), end * 0.55 + 0.12, 0.14);
    return out;
}

Buf girlromantic(Ctx& c) {
    // A wistful sigh: a soft "oh..." that trails off into breath.
    Buf out = say_curved(c, girl("ohh...", 99, 90), 1.08, [](double t) { return 1.08 - 0.08 * smooth(t / 0.6); });
    scale(out, 0.8);
    // The breath begins at 70 % of the spoken "oh", so the voice dissolves into it instead of
    // stopping first.
    mix_at(out, exhale(1.1, 1.25, 400.0, 80.0, 0.75, c.rng), static_cast<double>(out.size()) / kRate * 0.7, 0.7);
    return out;
}

Buf maleah(Ctx& c) { return say(c, man("ah", "en+m3", 40, 150)); }

Buf malesurprise(Ctx& c) {
    Buf v = say(c, man("whoa!", "en+m1", 50, 130));
    const double len = static_cast<double>(v.size()) / kRate;
    return varispeed(v, 1.12, [=](double t) { return 1.0 + 0.12 * std::sin(kPi * std::min(t / len, 1.0)); });
}

Buf prisonerfear(Ctx& c) { return tremble(say(c, boy("no, please! help!", 95, 170)), 7.0, 0.03, 6.0, 0.25); }

Buf robberyfound(Ctx& c) {
    Buf out(samples_for(0.6), 0.0);
    for (int k = 0; k < 4; ++k) {  // two-tone alarm hits
        const double hz = k % 2 ? 1175.0 : 880.0;
        Osc o;
        Svf f;
        Buf hit = gen(0.14, [&](double t) { return f.lp(o.square(hz), 3000.0) * perc(t, 0.003, 0.06); });
        // The bell shares the square wave's pitch and rings for 0.3 s, past the next hit, which
        // ties the four alarm tones together.
        mix_into(hit, bell(hz, 0.3, 0.6), 0, 0.5);
        mix_at(out, hit, 0.12 * k, 0.5);
    }
    mix_at(out, say(c, man("gotcha!", "en+m7", 45, 160)), 0.5);
    return out;
}

Buf whisper(Ctx& c) {
    // A woman whispers a warning as the level opens: words on breath alone, no voice.
    return say(c, {"psst... there's a thief here", "en+whisperf", 140, 50, 1.0, kFemaleHz, true});
}

// ------------------------------------------------------------ registry

struct Recipe {
    SoundInfo info;
    // A plain function pointer, so what varies between renders has to come in through the context.
    Buf (*make)(Ctx&);
};

const std::vector<Recipe>& recipes() {
    // The name is the lookup key, the seed and the file name at once. Renaming an entry gives it
    // new noise and a new file, while moving it just changes the order of writing.
    static const std::vector<Recipe> r{
        {{"babycrying", Kind::Loop}, babycrying},
        {{"babyhappy", Kind::Effect, Speaker::Baby}, babyhappy},
        {{"bgmusic", Kind::Music}, bgmusic},
        {{"booster", Kind::Effect}, booster},
        {{"boyangry", Kind::Effect, Speaker::Boy}, boyangry},
        {{"boydatemock", Kind::Effect, Speaker::Boy}, boydatemock},
        {{"boyfood", Kind::Effect, Speaker::Boy}, boyfood},
        {{"boyheal", Kind::Effect, Speaker::Boy}, boyheal},
        {{"boyhungry", Kind::Loop, Speaker::Boy}, boyhungry},
        {{"boylaugh", Kind::Effect, Speaker::Boy}, boylaugh},
        {{"boylaughter", Kind::Effect, Speaker::Boy}, boylaughter},
        {{"boyletter", Kind::Effect, Speaker::Boy}, boyletter},
        {{"boyscared", Kind::Effect, Speaker::Boy}, boyscared},
        {{"boyyeh", Kind::Effect, Speaker::Boy}, boyyeh},
        {{"cycling", Kind::Loop}, cycling},
        {{"dooropen", Kind::Effect}, dooropen},
        {{"doorunlock", Kind::Effect}, doorunlock},
        {{"femaledate", Kind::Effect, Speaker::Woman}, femaledate},
        {{"femaleevil", Kind::Effect, Speaker::Girl}, femaleevil},
        {{"femalegasp", Kind::Effect, Speaker::Woman}, femalegasp},
        {{"femalelove", Kind::Effect, Speaker::Woman}, femalelove},
        {{"femalescream", Kind::Effect, Speaker::Woman}, femalescream},
        {{"femalesigh", Kind::Effect, Speaker::Woman}, femalesigh},
        {{"fire", Kind::Loop}, fire},
        {{"fuel", Kind::Effect}, fuel},
        {{"girlannoying", Kind::Effect, Speaker::Girl}, girlannoying},
        {{"girlevil", Kind::Effect, Speaker::Girl}, girlevil},
        {{"girlfabulous", Kind::Effect, Speaker::Girl}, girlfabulous},
        {{"girlhappy", Kind::Effect, Speaker::Girl}, girlhappy},
        {{"girlhappyfuel", Kind::Effect}, girlhappyfuel},
        {{"girlhumming", Kind::Effect, Speaker::Girl}, girlhumming},
        {{"girllaugh", Kind::Effect, Speaker::Girl}, girllaugh},
        {{"girlpurpose", Kind::Effect, Speaker::Girl}, girlpurpose},
        {{"girlromantic", Kind::Effect, Speaker::Girl}, girlromantic},
        {{"jeepsound", Kind::Effect}, jeepsound},
        {{"levelcomplete", Kind::Effect}, levelcomplete},
        {{"magicspin", Kind::Effect}, magicspin},
        {{"maleah", Kind::Effect, Speaker::Man}, maleah},
        {{"malejugling", Kind::Effect}, malejugling},
        {{"malesurprise", Kind::Effect, Speaker::Man}, malesurprise},
        {{"matchtask", Kind::Effect}, matchtask},
        {{"policesound", Kind::Effect}, policesound},
        {{"prisonerfear", Kind::Effect, Speaker::Boy}, prisonerfear},
        {{"rain", Kind::Loop}, rain},
        {{"rainumbrella", Kind::Loop}, rainumbrella},
        {{"robberclip", Kind::Effect}, robberclip},
        {{"robberyfound", Kind::Effect}, robberyfound},
        {{"scanclip", Kind::Effect}, scanclip},
        {{"shimmer", Kind::Effect}, shimmer},
        {{"shower", Kind::Effect}, shower},
        {{"tap", Kind::Effect}, tap},
        {{"task", Kind::Effect}, task},
        {{"uitap", Kind::Effect}, uitap},
        {{"whisper", Kind::Effect}, whisper},
    };
    return r;
}

// Rotates a seamless loop so that it starts (and so wraps) at its quietest
// moment; rotating a periodic signal keeps it seamless.
void start_at_quietest(Buf& b) {
    const std::size_t n = b.size();
    const std::size_t w = samples_for(0.01);
    // A loop under four windows, 40 ms, is left as it is.
    if (n < 4 * w) return;
    double energy = 0.0;
    for (std::size_t i = 0; i < w; ++i) energy += b[i] * b[i];
    double best = energy;
    std::size_t best_at = 0;  // window [best_at, best_at + w)
    for (std::size_t i = 1; i < n; ++i) {
        const double out = b[i - 1], in = b[(i + w - 1) % n];
        // Slides the window by one sample: add the one that enters, which wraps past the end, and
        // take off the one that leaves. This saves summing the window anew for each start.
        energy += in * in - out * out;
        // The small margin stops rounding errors in the running sum from moving the start between
        // windows that are equally quiet.
        if (energy < best - 1e-12) {
            best = energy;
            best_at = i;
        }
    }
    // Within that window, cut between the two closest neighbouring samples.
    std::size_t cut = best_at;
    double step = 1e9;
    for (std::size_t k = 0; k < w; ++k) {
        const std::size_t i = (best_at + k) % n;
        // Adds the jump from the sample before to the sample's own size, so the cut falls where
        // the wave is both smooth and near zero. The sample before index 0 is the last one.
        const double d = std::abs(b[i] - b[(i + n - 1) % n]) + std::abs(b[i]);
        if (d < step) {
            step = d;
            cut = i;
        }
    }
    std::rotate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut), b.end());
}

// Soft limiter: a sample above the knee is rounded off towards the ceiling and never passes it.
// It works sample by sample, so a seamless loop stays seamless.
double limit(double x, double ceiling) {
    const double knee = 0.6 * ceiling;
    const double a = std::abs(x);
    if (a <= knee) return x;
    const double room = ceiling - knee;
    // tanh starts with a slope of 1, so the curve leaves the knee without a corner. With a ceiling
    // of 1 the knee is 0.6: an input of 1 comes out near 0.905, and -1 near -0.905.
    return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

// How loud a sound of this kind is taken to be: see kEffectLufs.
double level_of(const Buf& b, Kind kind) {
    return kind == Kind::Effect ? momentary_max(b, kRate) : integrated_loudness(b, kRate);
}

// Gain (and the limiter after it) that brings the sound to `lufs` with its true peak under
// the ceiling. A few rounds settle it: the limiter takes a little off the top each time the
// gain goes up, and its own ceiling comes down when the peaks between samples still poke out.
void level_to(Buf& b, Kind kind, double lufs) {
    // The target lies a margin below the real ceiling. The rounds and the final check are both
    // measured against this lower value.
    const double ceiling = db_gain(kCeilingDb - kCeilingMarginDb);
    const double peak = peak_of(b);
    // Silence has no gain that could bring it to a level, and dividing by its peak would fail. The
    // buffer stays unchanged.
    if (peak <= 0.0) return;
    double gain = 0.5 / peak, sample_ceiling = ceiling;
    Buf out(b.size());
    for (int round = 0; round < 12; ++round) {
        // Each round limits the original again with a new gain, not the last round's result, so
        // the rounding of peaks does not build up.
        for (std::size_t i = 0; i < b.size(); ++i) out[i] = limit(b[i] * gain, sample_ceiling);
        const double got = level_of(out, kind);
        if (got <= kSilentLufs) break;
        const double over = true_peak(out) / ceiling;
        const bool level_ok = std::abs(got - lufs) < 0.05;
        if (level_ok && over <= 1.0) break;
        // A true peak 2 % over lowers the sample ceiling by about 2.1 %. The extra 0.1 % helps the
        // next round land under the limit and not just on it.
        if (over > 1.0) sample_ceiling /= over * 1.001;
        // The correction is the missing level in decibels: measuring -20 with a goal of -16 raises
        // the gain by 4 dB, a factor of about 1.58. Where the limiter is at work the result falls
        // short, so more rounds follow.
        if (!level_ok) gain *= db_gain(lufs - got);
    }
    // Whatever the rounds left over the ceiling is taken off evenly: the peak limit holds first.
    const double over = true_peak(out) / ceiling;
    if (over > 1.0) scale(out, 1.0 / over);
    b = std::move(out);
}

void finish(Buf& b, Kind kind) {
    if (kind == Kind::Effect) {
        OnePoleHP dc;  // keep low rumbles from leaving an offset behind
        // This filter has a start-up state and would leave a seam in a loop, so just effects use
        // it. Loops and music have their mean taken off instead.
        for (double& x : b) x = dc.tick(x, 20.0);
        const double len = static_cast<double>(b.size()) / kRate;
        // Short sounds get shorter fades: a 0.05 s tap has 1 ms in and 7.5 ms out, not 2 and 20,
        // so its attack survives. Levelling comes after and so measures the faded sound.
        fade_edges(b, std::min(0.002, len * 0.02), std::min(0.02, len * 0.15));
        level_to(b, kind, kEffectLufs);
        return;
    }
    // Music is not rotated, because it must begin on its first bar. Taking the mean off after the
    // rotation is fine, as the order of samples does not affect it.
    if (kind == Kind::Loop) start_at_quietest(b);
    double mean = 0.0;  // loops: remove offset without disturbing periodicity
    for (double x : b) mean += x;
    // The minimum of 1 avoids dividing by zero for an empty buffer.
    mean /= static_cast<double>(std::max<std::size_t>(b.size(), 1));
    for (double& x : b) x -= mean;
    level_to(b, kind, kind == Kind::Music ? kMusicLufs : kLoopLufs);
}

}  // namespace

// Accepts one output directory and an optional --espeak with a value, in either order. A second
// directory, an unknown flag, an empty argument or a missing value gives nullopt. If --espeak is
// repeated, the last one counts.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
    Options o;
    bool have_dir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--espeak") {
            if (i + 1 >= args.size()) return std::nullopt;
            // Takes the next argument as it is, even one that begins with a dash, and steps past
            // it so that it is not read as the directory.
            o.espeak = args[++i];
        } else if (!args[i].empty() && args[i][0] != '-' && !have_dir) {
            o.outdir = args[i];
            have_dir = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_dir) return std::nullopt;
    return o;
}

// Built once from the recipe table, so the list and what render_sound can make stay in step and in
// the same order.
const std::vector<SoundInfo>& sound_list() {
    static const std::vector<SoundInfo> list = [] {
        std::vector<SoundInfo> l;
        for (const auto& r : recipes()) l.push_back(r.info);
        return l;
    }();
    return list;
}

Buf render_sound(std::string_view name, VoiceBank& voices) {
    for (const auto& r : recipes()) {
        if (r.info.name != name) continue;
        // A new generator for each call, seeded from the name, so the noise does not depend on
        // which sounds were rendered before. Just the voice bank is shared.
        Ctx ctx{Rng(fnv1a(name)), voices};
        Buf b = r.make(ctx);
        finish(b, r.info.kind);
        return b;
    }
    // An unknown name gives an empty buffer and no error, so callers have to check for that
    // themselves.
    return {};
}

// Stops at the first failure and returns false; files written before it stay on disk. Running it
// again overwrites them, and an existing directory is no error.
bool generate_all(const std::filesystem::path& outdir, VoiceBank& voices, std::ostream& log) {
    std::error_code ec;
    std::filesystem::create_directories(outdir, ec);
    if (ec) {
        log << "synth: cannot create " << outdir.string() << ": " << ec.message() << "\n";
        return false;
    }
    double seconds = 0.0;
    for (const auto& info : sound_list()) {
        const Buf b = render_sound(info.name, voices);
        const auto bytes = encode_wav(b);
        const auto path = outdir / (std::string(info.name) + ".wav");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check pushes out buffered data, so a full disk shows up here and not
        // unnoticed when the stream is destroyed.
        out.close();
        if (!out) {
            log << "synth: cannot write " << path.string() << "\n";
            return false;
        }
        seconds += static_cast<double>(b.size()) / kRate;
    }
    log << "synth: wrote " << sound_list().size() << " sounds (" << static_cast<int>(seconds) << " s of audio) to "
        << outdir.string() << "\n";
    return true;
}

}  // namespace synth
