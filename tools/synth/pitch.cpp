// Pitch tracker; see pitch.hpp.
#include "pitch.hpp"

#include "dsp.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace synth {

// Halves and quarters high rates down to roughly 11 kHz, then scores every candidate period in
// overlapping frames and keeps the first clear one. A first pass stores energy and pitch per
// frame, because the loudness gate needs the loudest frame before any can be judged; a second pass
// drops the quiet ones and takes the median of the rest. At 44100 Hz it works at 11025 Hz with a
// 330-sample window, a hop of 110 and lags 5 to 158. Input under 489 reduced samples gives all
// zeros.
Pitch track_pitch(std::span<const double> samples, int rate) {
    Pitch out;
    if (rate <= 0 || samples.empty()) return out;
    // A quarter of the rate is plenty for speaking pitches and four times quicker to search.
    const int down = std::max(1, rate / 11025);
    const double r = static_cast<double>(rate) / down;
    std::vector<double> x;
    {
        Lowpass8 aa; // its cutoff is given in kRate terms
        // The real cut-off is 0.4 of the reduced rate, so 4410 Hz at 11025, under the 5512 Hz
        // where folding starts. Scaling by kRate / rate makes the filter land there when the input
        // runs at another rate.
        const double cutoff = 0.4 * r * static_cast<double>(kRate) / rate;
        std::size_t i = 0;
        for (double v : samples) {
            const double y = aa.tick(v, cutoff);
            if (i++ % static_cast<std::size_t>(down) == 0) x.push_back(y);
        }
    }
    const auto window = static_cast<std::size_t>(0.03 * r);
    const auto hop = static_cast<std::size_t>(0.01 * r);
    const auto lag_min = static_cast<std::size_t>(std::floor(r / 2000.0));
    const auto lag_max = static_cast<std::size_t>(std::ceil(r / 70.0));
    if (x.size() < window + lag_max + 1 || lag_min < 2) return out;

    struct Frame {
        double energy, hz;
    };
    std::vector<Frame> frames;
    // One entry more than the longest lag: the parabola reads d[lag + 1] even when lag is lag_max.
    std::vector<double> d(lag_max + 2);
    for (std::size_t at = 0; at + window + lag_max + 1 <= x.size(); at += hop) {
        double energy = 0.0;
        for (std::size_t j = 0; j < window; ++j)
            energy += x[at + j] * x[at + j];
        // Cumulative-mean-normalised difference function.
        double running = 0.0;
        d[0] = 1.0;
        for (std::size_t lag = 1; lag <= lag_max + 1; ++lag) {
            double s = 0.0;
            for (std::size_t j = 0; j < window; ++j) {
                const double e = x[at + j] - x[at + j + lag];
                s += e * e;
            }
            running += s;
            d[lag] = running > 0.0 ? s * static_cast<double>(lag) / running : 1.0;
        }
        double hz = 0.0;
        // The first dip under 0.2 wins, not the deepest one, because twice the true period matches
        // just as well and would read an octave low.
        for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
            if (d[lag] >= 0.2) continue;
            while (lag < lag_max && d[lag + 1] < d[lag])
                ++lag; // down to the dip's floor
            // A parabola through the floor and its neighbours places the period between samples.
            const double a = d[lag - 1], b = d[lag], c = d[lag + 1];
            const double den = a - 2.0 * b + c;
            const double shift = den > 0.0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
            hz = r / (static_cast<double>(lag) + shift);
            break;
        }
        frames.push_back({energy, hz});
    }
    double loudest = 0.0;
    for (const Frame& f : frames)
        loudest = std::max(loudest, f.energy);
    if (loudest <= 0.0) return out;
    std::vector<double> voiced;
    for (const Frame& f : frames) {
        if (f.energy < loudest * 1e-3) continue; // 30 dB under the loudest frame
        ++out.frames;
        if (f.hz >= 70.0 && f.hz <= 1000.0) voiced.push_back(f.hz);
    }
    out.voiced = voiced.size();
    if (voiced.empty()) return out;
    std::sort(voiced.begin(), voiced.end());
    const std::size_t n = voiced.size();
    out.median_hz = n % 2 ? voiced[n / 2] : 0.5 * (voiced[n / 2 - 1] + voiced[n / 2]);
    return out;
}

} // namespace synth
