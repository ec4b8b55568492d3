// BS.1770 loudness meter; see loudness.hpp.
#include "loudness.hpp"

#include "dsp.hpp"

#include <algorithm>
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

}  // namespace

double integrated_loudness(std::span<const double> samples, int rate) {
    if (rate <= 0 || samples.empty()) return kSilentLufs;
    const auto block = static_cast<std::size_t>(std::llround(0.4 * rate));
    const auto step = static_cast<std::size_t>(std::llround(0.1 * rate));
    std::vector<double> sq(std::max(samples.size(), block), 0.0);
    Biquad s = shelf(rate), h = highpass(rate);
    for (std::size_t i = 0; i < sq.size(); ++i) {
        const double y = h.tick(s.tick(i < samples.size() ? samples[i] : 0.0));
        sq[i] = y * y;
    }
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
