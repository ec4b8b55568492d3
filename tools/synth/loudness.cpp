// BS.1770 loudness meter; see loudness.hpp.
#include "loudness.hpp"

#include "dsp.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace synth {
namespace {

// One biquad section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double tick(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two K-weighting stages (head shelf, then high-pass), derived for any sample rate from
// the analogue prototypes; at 48 kHz they give the coefficients printed in the standard.
Biquad shelf(int rate) {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highpass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double lufs_of(double mean_square) { return mean_square > 0 ? -0.691 + 10.0 * std::log10(mean_square) : kSilentLufs; }

// Squared K-weighted samples, `lead` zeros before the sound and `tail` after it.
std::vector<double> weighted_squares(std::span<const double> samples, int rate, std::size_t lead, std::size_t tail) {
    std::vector<double> sq(lead + samples.size() + tail, 0.0);
    Biquad s = shelf(rate), h = highpass(rate);
    for (std::size_t i = lead; i < sq.size(); ++i) {
        const std::size_t at = i - lead;
        const double y = h.tick(s.tick(at < samples.size() ? samples[at] : 0.0));
        sq[i] = y * y;
    }
    return sq;
}

// Kaiser-windowed sinc taps that interpolate a sample stream at the three points between
// two samples: kTaps neighbours each side.
constexpr int kTaps = 16;
using Phase = std::array<double, 2 * kTaps>;

double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

const std::array<Phase, 3>& interpolators() {
    static const std::array<Phase, 3> taps = [] {
        std::array<Phase, 3> t{};
        const double beta = 8.0;
        for (int p = 1; p <= 3; ++p) {
            const double frac = p / 4.0;
            for (int k = 0; k < 2 * kTaps; ++k) {
                // Neighbour k sits at offset (k - kTaps + 1) from the sample before the point.
                const double d = frac - static_cast<double>(k - kTaps + 1);
                const double sinc = std::sin(kPi * d) / (kPi * d);
                const double r = d / (kTaps + 0.5);
                const double w = bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(beta);
                t[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(k)] = sinc * w;
            }
            // Unity gain at DC: a constant stays the constant between its samples.
            Phase& ph = t[static_cast<std::size_t>(p - 1)];
            double sum = 0.0;
            for (double v : ph) sum += v;
            for (double& v : ph) v /= sum;
        }
        return t;
    }();
    return taps;
}

}  // namespace

double integrated_loudness(std::span<const double> samples, int rate) {
    if (rate <= 0 || samples.empty()) return kSilentLufs;
    const auto block = static_cast<std::size_t>(std::llround(0.4 * rate));
    const auto step = static_cast<std::size_t>(std::llround(0.1 * rate));
    const std::vector<double> sq = weighted_squares(samples, rate, 0, block > samples.size() ? block - samples.size() : 0);
    // Mean square of every block, from a running sum.
    std::vector<double> prefix(sq.size() + 1, 0.0);
    for (std::size_t i = 0; i < sq.size(); ++i) prefix[i + 1] = prefix[i] + sq[i];
    std::vector<double> blocks;
    for (std::size_t at = 0; at + block <= sq.size(); at += step)
        blocks.push_back((prefix[at + block] - prefix[at]) / static_cast<double>(block));
    auto gated_mean = [&](double gate) {
        double sum = 0.0;
        std::size_t n = 0;
        for (double z : blocks)
            if (lufs_of(z) > gate) {
                sum += z;
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double ungated = gated_mean(-70.0);
    if (ungated <= 0.0) return kSilentLufs;
    const double level = gated_mean(lufs_of(ungated) - 10.0);
    return lufs_of(level > 0.0 ? level : ungated);
}

}  // namespace synth

namespace synth {

double momentary_max(std::span<const double> samples, int rate) {
    if (rate <= 0 || samples.empty()) return kSilentLufs;
    const auto block = static_cast<std::size_t>(std::llround(0.4 * rate));
    const auto step = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(0.01 * rate)));
    const std::vector<double> sq = weighted_squares(samples, rate, block, block);
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < sq.size(); ++i) {
        sum += sq[i];
        if (i >= block) sum -= sq[i - block];
        if (i + 1 >= block && (i + 1 - block) % step == 0) best = std::max(best, sum);
    }
    return lufs_of(best / static_cast<double>(block));
}

double true_peak(std::span<const double> samples) {
    const auto& taps = interpolators();
    const auto n = static_cast<std::ptrdiff_t>(samples.size());
    const auto at = [&](std::ptrdiff_t i) { return i < 0 || i >= n ? 0.0 : samples[static_cast<std::size_t>(i)]; };
    double peak = 0.0;
    for (std::ptrdiff_t i = -1; i < n; ++i) {  // the points between sample i and sample i + 1
        if (i >= 0) peak = std::max(peak, std::abs(samples[static_cast<std::size_t>(i)]));
        for (const Phase& ph : taps) {
            double v = 0.0;
            for (int k = 0; k < 2 * kTaps; ++k) v += ph[static_cast<std::size_t>(k)] * at(i + k - kTaps + 1);
            peak = std::max(peak, std::abs(v));
        }
    }
    return peak;
}

}  // namespace synth
