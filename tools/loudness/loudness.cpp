// How loud every game sound plays, and whether the set is balanced.
//
//   loudness SOUNDS_DIR SOUND_LIST_JSON
//
// SOUND_LIST_JSON is the scene template that holds the SoundManager (its "sounds" list gives
// each name's clip, volume and loop flag). Every clip is measured after ITU-R BS.1770 (gated
// integrated loudness) at its configured volume, and a table is printed. The set is in range
// when every one-shot lies within 4 LU of every other one-shot, and every loop (ambience and
// music) is no louder than the one-shots' median and no more than 12 LU under it.
// Exit status: 0 in range, 1 out of range, 2 a file that cannot be read.
#include "dsp.hpp"
#include "loudness.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kOneShotSpread = 4.0;  // LU, widest allowed gap between two one-shots
constexpr double kLoopFloor = 12.0;     // LU, deepest a loop may sit under the one-shots' median

struct Entry {
    std::string name, clip;
    double volume = 1.0;
    bool loop = false;
    double lufs = 0.0, peak_db = 0.0;
};

// The SoundManager's list, wherever it sits in the template's tree.
const nlohmann::json* find_sounds(const nlohmann::json& node) {
    if (node.is_object()) {
        if (node.value("type", "") == "SoundManager" && node.contains("sounds")) return &node["sounds"];
        for (const auto& [key, value] : node.items())
            if (const auto* s = find_sounds(value)) return s;
    } else if (node.is_array()) {
        for (const auto& value : node)
            if (const auto* s = find_sounds(value)) return s;
    }
    return nullptr;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: loudness SOUNDS_DIR SOUND_LIST_JSON\n";
        return 2;
    }
    const std::string dir = argv[1], list_path = argv[2];
    nlohmann::json doc;
    {
        std::ifstream in(list_path);
        if (!in) {
            std::cerr << "loudness: cannot read " << list_path << "\n";
            return 2;
        }
        doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_discarded()) {
            std::cerr << "loudness: " << list_path << ": not valid JSON\n";
            return 2;
        }
    }
    const auto* sounds = find_sounds(doc);
    if (!sounds || !sounds->is_array() || sounds->empty()) {
        std::cerr << "loudness: " << list_path << ": no SoundManager with a sounds list\n";
        return 2;
    }
    std::vector<Entry> entries;
    for (const auto& s : *sounds) {
        Entry e;
        e.name = s.value("name", "");
        e.clip = s.value("clip", e.name);
        e.volume = s.value("volume", 1.0);
        e.loop = s.value("loop", false);
        const std::string path = dir + "/" + e.clip + ".wav";
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const auto pcm = synth::decode_wav(bytes);
        if (!in.good() && !in.eof()) {
            std::cerr << "loudness: cannot read " << path << "\n";
            return 2;
        }
        if (!pcm || pcm->samples.empty()) {
            std::cerr << "loudness: " << path << ": not a readable WAVE file (sound \"" << e.name << "\")\n";
            return 2;
        }
        synth::Buf x = pcm->samples;
        for (double& v : x) v *= e.volume;
        e.lufs = synth::integrated_loudness(x, pcm->rate);
        const double peak = synth::peak_of(x);
        e.peak_db = peak > 0 ? 20.0 * std::log10(peak) : -120.0;
        entries.push_back(e);
    }

    std::vector<double> shots;
    for (const auto& e : entries)
        if (!e.loop) shots.push_back(e.lufs);
    if (shots.empty()) {
        std::cerr << "loudness: " << list_path << ": no one-shot sounds to compare with\n";
        return 2;
    }
    const double mid = median(shots);
    const auto [lo, hi] = std::minmax_element(shots.begin(), shots.end());
    std::printf("%-16s %-8s %6s %9s %9s %8s\n", "sound", "kind", "volume", "LUFS", "peak dBFS", "vs median");
    for (const auto& e : entries)
        std::printf("%-16s %-8s %6.2f %9.1f %9.1f %+8.1f\n", e.name.c_str(), e.loop ? "loop" : "one-shot", e.volume,
                    e.lufs, e.peak_db, e.lufs - mid);
    std::printf("one-shots: median %.1f LUFS, from %.1f to %.1f (%.1f LU; at most %.0f)\n", mid, *lo, *hi, *hi - *lo,
                kOneShotSpread);

    int problems = 0;
    const auto fail = [&](const Entry& e, const std::string& what) {
        std::cerr << "loudness: \"" << e.name << "\" (" << e.clip << ".wav at volume " << e.volume << "): " << what << "\n";
        ++problems;
    };
    char buf[160];
    for (const auto& e : entries) {
        if (!e.loop) {
            // Within the spread of every other one-shot: no further than the allowed gap from both ends.
            if (*hi - e.lufs > kOneShotSpread || e.lufs - *lo > kOneShotSpread) {
                std::snprintf(buf, sizeof buf, "%.1f LUFS, %.1f LU from the loudest and %.1f LU from the quietest one-shot",
                              e.lufs, *hi - e.lufs, e.lufs - *lo);
                fail(e, buf);
            }
        } else if (e.lufs > mid + 0.05) {
            std::snprintf(buf, sizeof buf, "loop at %.1f LUFS is louder than the one-shots' median %.1f", e.lufs, mid);
            fail(e, buf);
        } else if (e.lufs < mid - kLoopFloor) {
            std::snprintf(buf, sizeof buf, "loop at %.1f LUFS is more than %.0f LU under the one-shots' median %.1f",
                          e.lufs, kLoopFloor, mid);
            fail(e, buf);
        }
    }
    if (problems) std::cerr << "loudness: " << problems << " sound(s) out of range\n";
    return problems ? 1 : 0;
}
