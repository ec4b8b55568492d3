// Small deterministic DSP toolkit used by the sound synthesiser.
// Everything here is plain C++20 with no global state, so the same calls
// always produce the same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace synth {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

using Buf = std::vector<double>;

inline std::size_t samples_for(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * kRate));
}
inline double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline double db_gain(double db) { return std::pow(10.0, db / 20.0); }

// ---------------------------------------------------------------- random

// xorshift64* generator: tiny, fast and identical on every platform.
class Rng {
    static inline const double kNoiseScale = std::sqrt(kRate / 22050.0);

public:
    explicit Rng(std::uint64_t seed) : s_(mix(seed)) {}
    std::uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1DULL;
    }
    double uni() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double bi() { return 2.0 * uni() - 1.0; }                               // [-1, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uni(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return uni() < p; }
    // White noise whose power in any band of given width is the same at every sample rate
    // (its level was tuned at 22,050 Hz): a filtered noise keeps its level when the rate
    // changes, and the octaves above that rate's top come in on top.
    double noise() { return bi() * kNoiseScale; }
    Rng fork() { return Rng(next()); }

private:
    static std::uint64_t mix(std::uint64_t z) {  // splitmix64 finaliser; never yields 0 state
        z += 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return z ? z : 0x9E3779B97F4A7C15ULL;
    }
    std::uint64_t s_;
};

inline std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001B3ULL;
    }
    return h;
}

// ---------------------------------------------------------------- filters

struct OnePoleLP {
    double y = 0.0;
    double tick(double x, double hz) {
        const double a = 1.0 - std::exp(-2.0 * kPi * hz / kRate);
        y += a * (x - y);
        return y;
    }
};

struct OnePoleHP {
    OnePoleLP lp;
    double tick(double x, double hz) { return x - lp.tick(x, hz); }
};

// Topology-preserving state variable filter; stays stable while the cutoff
// moves every sample, which the formant and sweep effects rely on.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    struct Out {
        double lp, bp, hp;
    };
    Out tick(double x, double hz, double q) {
        hz = std::clamp(hz, 5.0, 0.47 * kRate);
        const double g = std::tan(kPi * hz / kRate);
        const double k = 1.0 / std::max(q, 0.05);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return {v2, k * v1, x - k * v1 - v2};  // bp has unity gain at the centre
    }
    double lp(double x, double hz, double q = 0.7071) { return tick(x, hz, q).lp; }
    double bp(double x, double hz, double q) { return tick(x, hz, q).bp; }
    double hp(double x, double hz, double q = 0.7071) { return tick(x, hz, q).hp; }
};

// Fourth-order Butterworth low-pass (two cascaded SVF sections).
struct Lowpass4 {
    Svf a, b;
    double tick(double x, double hz) { return b.lp(a.lp(x, hz, 0.5412), hz, 1.3066); }
};

// Eighth-order Butterworth low-pass: the anti-alias filter for resampling.
struct Lowpass8 {
    Svf s[4];
    double tick(double x, double hz) {
        static constexpr double q[4] = {0.5098, 0.6013, 0.9000, 2.5629};
        for (int k = 0; k < 4; ++k) x = s[k].lp(x, hz, q[k]);
        return x;
    }
};

// Runs a stateful per-sample process over a buffer as if the buffer repeated
// forever: a warm-up pass settles the state on the buffer's own tail, so the
// result is exactly periodic and loops without a seam.
template <class F>
void process_circular(Buf& b, F&& f) {
    for (std::size_t i = 0; i < b.size(); ++i) (void)f(b[i], i);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = f(b[i], i);
}

// ---------------------------------------------------------------- sources

inline double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Osc {
    double ph = 0.0;
    void advance(double hz) {
        ph += hz / kRate;
        ph -= std::floor(ph);
    }
    double sine(double hz) {
        const double v = std::sin(2.0 * kPi * ph);
        advance(hz);
        return v;
    }
    double saw(double hz) {
        const double dt = std::min(std::abs(hz) / kRate, 0.5);
        const double v = 2.0 * ph - 1.0 - poly_blep(ph, dt);
        advance(hz);
        return v;
    }
    double square(double hz, double width = 0.5) {
        const double dt = std::min(std::abs(hz) / kRate, 0.5);
        double v = ph < width ? 1.0 : -1.0;
        v += poly_blep(ph, dt);
        double t2 = ph + 1.0 - width;
        t2 -= std::floor(t2);
        v -= poly_blep(t2, dt);
        advance(hz);
        return v;
    }
    double tri(double hz) {
        const double v = ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph;
        advance(hz);
        return v;
    }
};

struct PinkNoise {  // Paul Kellet's economy filter
    double b0 = 0, b1 = 0, b2 = 0;
    double tick(double white) {
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        return (b0 + b1 + b2 + white * 0.1848) * 0.25;
    }
};

struct BrownNoise {  // leaky integrator, so it never drifts away: -6 dB an octave above 54 Hz
    double y = 0.0;
    double tick(double white) {
        static const double a = 1.0 - std::exp(-2.0 * kPi * 53.6 / kRate);
        y += a * (8.0 * white - y);
        return y;
    }
};

// ---------------------------------------------------------------- envelopes

// Piecewise-linear envelope through (time, value) points.
struct Env {
    std::vector<std::pair<double, double>> pts;
    double at(double t) const {
        if (pts.empty()) return 0.0;
        if (t <= pts.front().first) return pts.front().second;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            if (t <= pts[i].first) {
                const auto [t0, v0] = pts[i - 1];
                const auto [t1, v1] = pts[i];
                return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
            }
        }
        return pts.back().second;
    }
    double end() const { return pts.empty() ? 0.0 : pts.back().first; }
};

// Linear attack followed by exponential decay (time constant `decay`).
inline double perc(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}
inline double smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// ---------------------------------------------------------------- buffers

inline Buf silence(double seconds) { return Buf(samples_for(seconds), 0.0); }

inline void mix_into(Buf& dst, const Buf& src, std::size_t offset, double gain = 1.0) {
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0);
    for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += gain * src[i];
}
inline void mix_at(Buf& dst, const Buf& src, double seconds, double gain = 1.0) {
    mix_into(dst, src, samples_for(seconds), gain);
}
// Adds `src` into a loop buffer, wrapping whatever runs past the end.
inline void mix_wrap(Buf& dst, const Buf& src, std::size_t offset, double gain = 1.0) {
    if (dst.empty()) return;
    for (std::size_t i = 0; i < src.size(); ++i) dst[(offset + i) % dst.size()] += gain * src[i];
}

inline double peak_of(std::span<const double> b) {
    double p = 0.0;
    for (double x : b) p = std::max(p, std::abs(x));
    return p;
}
inline double rms_of(std::span<const double> b) {
    if (b.empty()) return 0.0;
    double s = 0.0;
    for (double x : b) s += x * x;
    return std::sqrt(s / static_cast<double>(b.size()));
}

inline void scale(Buf& b, double g) {
    for (double& x : b) x *= g;
}
inline void normalize_peak(Buf& b, double peak_dbfs) {
    const double p = peak_of(b);
    if (p > 1e-12) scale(b, db_gain(peak_dbfs) / p);
}

// Raised-cosine fades at both ends.
inline void fade_edges(Buf& b, double in_s, double out_s) {
    const std::size_t n = b.size();
    const std::size_t fi = std::min(samples_for(in_s), n);
    const std::size_t fo = std::min(samples_for(out_s), n);
    for (std::size_t i = 0; i < fi; ++i) b[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fi));
    for (std::size_t i = 0; i < fo; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fo));
        b[n - 1 - i] *= w;
    }
}

// Applies an amplitude curve given as a function of time in seconds.
template <class F>
void shape(Buf& b, F&& gain_at) {
    for (std::size_t i = 0; i < b.size(); ++i) b[i] *= gain_at(static_cast<double>(i) / kRate);
}

inline void soft_clip(Buf& b, double drive) {
    const double norm = std::tanh(drive);
    for (double& x : b) x = std::tanh(drive * x) / norm;
}

inline void lowpass(Buf& b, double hz) {
    Lowpass4 f;
    for (double& x : b) x = f.tick(x, hz);
}
inline void highpass(Buf& b, double hz) {
    Svf a, c;
    for (double& x : b) x = c.hp(a.hp(x, hz, 0.5412), hz, 1.3066);
}

// Removes leading/trailing audio quieter than `threshold` (relative to the
// peak), keeping `margin_s` seconds either side.
inline Buf trim_silence(const Buf& b, double threshold, double margin_s) {
    const double lim = peak_of(b) * threshold;
    std::size_t first = b.size(), last = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (std::abs(b[i]) > lim) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= b.size()) return {};
    const std::size_t m = samples_for(margin_s);
    const std::size_t lo = first > m ? first - m : 0;
    const std::size_t hi = std::min(b.size(), last + m + 1);
    return Buf(b.begin() + static_cast<std::ptrdiff_t>(lo), b.begin() + static_cast<std::ptrdiff_t>(hi));
}

inline double sample_cubic(const Buf& b, double pos) {
    const auto at = [&](std::ptrdiff_t i) {
        return (i < 0 || i >= static_cast<std::ptrdiff_t>(b.size())) ? 0.0 : b[static_cast<std::size_t>(i)];
    };
    const double fl = std::floor(pos);
    const auto i = static_cast<std::ptrdiff_t>(fl);
    const double t = pos - fl;
    const double y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
    const double c1 = 0.5 * (y2 - y0);
    const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    const double c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

// Reads the input at a varying speed: rate_at(t_out) > 1 plays faster and
// higher. Content that would fold above Nyquist is filtered out first.
template <class F>
Buf varispeed(const Buf& in, double max_rate, F&& rate_at) {
    Buf src = in;
    if (max_rate > 1.0) {
        Lowpass8 aa;
        const double cutoff = 0.45 * kRate / max_rate;
        for (double& x : src) x = aa.tick(x, cutoff);
    }
    Buf out;
    out.reserve(in.size());
    double pos = 0.0;
    const double end = static_cast<double>(src.size());
    while (pos < end) {
        out.push_back(sample_cubic(src, pos));
        pos += std::max(rate_at(static_cast<double>(out.size()) / kRate), 0.05);
    }
    return out;
}

// Constant-factor resample: factor 1.5 raises pitch a fifth and shortens by 1/1.5.
inline Buf pitch_shift(const Buf& in, double factor) {
    if (std::abs(factor - 1.0) < 1e-9) return in;
    return varispeed(in, factor, [factor](double) { return factor; });
}

// Converts audio recorded at `from_rate` to kRate. Going up, the images that interpolation
// leaves above the old top are filtered away.
inline Buf to_rate(const Buf& in, int from_rate) {
    if (from_rate == kRate || from_rate <= 0) return in;
    Buf out = pitch_shift(in, static_cast<double>(from_rate) / kRate);
    if (from_rate < kRate) {
        Lowpass8 aa;
        for (double& x : out) x = aa.tick(x, 0.45 * from_rate);
    }
    return out;
}

// Simple feedback echo; the buffer grows to hold the tail.
inline void echo(Buf& b, double delay_s, double feedback, double wet, int repeats) {
    const std::size_t d = std::max<std::size_t>(1, samples_for(delay_s));
    const std::size_t n = b.size();
    b.resize(n + d * static_cast<std::size_t>(repeats), 0.0);
    Buf dry(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    double g = wet;
    for (int r = 1; r <= repeats; ++r, g *= feedback) mix_into(b, dry, d * static_cast<std::size_t>(r), g);
}

// ---------------------------------------------------------------- wav

// Canonical 44-byte header, 16-bit PCM mono at kRate.
std::vector<std::uint8_t> encode_wav(std::span<const double> samples);

struct Pcm {
    int rate = 0;
    Buf samples;  // mono, full scale = 1.0
};
// Parses a RIFF/WAVE file chunk by chunk (any chunk order, padded odd
// chunks, truncated or streaming data sizes). Multi-channel is mixed down.
std::optional<Pcm> decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace synth
