// How loud every game sound plays, and whether the set is balanced.
//
//   loudness SOUNDS_DIR SOUND_LIST_JSON
//
// SOUND_LIST_JSON is the scene template that holds the SoundManager (its "sounds" list gives
// each name's clip, volume, pitch and loop flag). Every clip is measured after ITU-R BS.1770
// as the game plays it (at its volume, resampled by its pitch): a one-shot by its loudest
// momentary loudness (a 400 ms window), a loop by its gated integrated loudness. A table is
// printed with each clip's true peak and, for spoken sounds, the median pitch of the voice.
// The set is in range when
//   - every one-shot lies within 4 LU of every other one-shot (and so of their median),
//   - every loop (ambience and music) is no louder than the one-shots' median and no more
//     than 12 LU under it,
//   - no clip's true peak is above -1 dBTP,
//   - every child's voice (girl or boy) speaks at least 15 % above the women's median pitch,
//     and so well above the men's.
// Exit status: 0 in range, 1 out of range, 2 a file that cannot be read.
#include "dsp.hpp"
#include "loudness.hpp"
#include "pitch.hpp"
#include "sounds.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kOneShotSpread = 4.0;  // LU, widest allowed gap between two one-shots
constexpr double kLoopFloor = 12.0;     // LU, deepest a loop may sit under the one-shots' median
constexpr double kChildAbove = 1.15;    // a child's pitch over the women's median, at least

using synth::Speaker;

struct Entry {
    std::string name, clip;
    double volume = 1.0, pitch = 1.0;
    bool loop = false;
    Speaker speaker = Speaker::None;
    double lufs = 0.0, true_peak_db = 0.0, voice_hz = 0.0;
};

const char* speaker_name(Speaker s) {
    switch (s) {
        case Speaker::Baby: return "baby";
        case Speaker::Girl: return "girl";
        case Speaker::Boy: return "boy";
        case Speaker::Woman: return "woman";
        case Speaker::Man: return "man";
        case Speaker::None: break;
    }
    return "";
}

// Who speaks in a clip the synthesiser makes; a clip from elsewhere has no known speaker.
Speaker speaker_of(const std::string& clip) {
    for (const auto& info : synth::sound_list())
        if (info.name == clip) return info.speaker;
    return Speaker::None;
}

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

double db(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -120.0; }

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
        e.pitch = s.value("pitch", 1.0);
        e.loop = s.value("loop", false);
        e.speaker = speaker_of(e.clip);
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
        e.true_peak_db = db(synth::true_peak(pcm->samples));
        // As the game plays it: scaled by the volume, and a pitch other than 1 plays the clip
        // faster or slower, which moves its spectrum and its length.
        synth::Buf x = pcm->samples;
        for (double& v : x) v *= e.volume;
        if (e.pitch > 0.0 && std::abs(e.pitch - 1.0) > 1e-6) x = synth::pitch_shift(x, e.pitch);
        e.lufs = e.loop ? synth::integrated_loudness(x, pcm->rate) : synth::momentary_max(x, pcm->rate);
        if (e.speaker != Speaker::None) e.voice_hz = synth::track_pitch(x, pcm->rate).median_hz;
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
    std::printf("%-16s %-16s %-8s %6s %6s %9s %7s %9s %-6s %8s\n", "sound", "clip", "kind", "volume", "pitch", "LUFS",
                "dBTP", "vs median", "voice", "voice Hz");
    for (const auto& e : entries) {
        char hz[16] = "-";
        if (e.voice_hz > 0) std::snprintf(hz, sizeof hz, "%.0f", e.voice_hz);
        std::printf("%-16s %-16s %-8s %6.2f %6.2f %9.1f %7.1f %+9.1f %-6s %8s\n", e.name.c_str(), e.clip.c_str(),
                    e.loop ? "loop" : "one-shot", e.volume, e.pitch, e.lufs, e.true_peak_db, e.lufs - mid,
                    e.speaker == Speaker::None ? "-" : speaker_name(e.speaker), hz);
    }
    std::printf("LUFS: a one-shot's loudest momentary loudness (400 ms), a loop's integrated loudness; dBTP: the clip's true peak\n");
    std::printf("one-shots: median %.1f LUFS, from %.1f to %.1f (%.1f LU; at most %.0f)\n", mid, *lo, *hi, *hi - *lo,
                kOneShotSpread);

    // Median speaking pitch of each kind of speaker, over its sounds' medians.
    std::map<Speaker, std::vector<double>> by_speaker;
    for (const auto& e : entries)
        if (e.voice_hz > 0) by_speaker[e.speaker].push_back(e.voice_hz);
    std::map<Speaker, double> speaker_mid;
    for (const auto& [who, hz] : by_speaker) {
        speaker_mid[who] = median(hz);
        const auto [a, b] = std::minmax_element(hz.begin(), hz.end());
        std::printf("voice pitch, %-5s: median %.0f Hz, from %.0f to %.0f (%zu sounds)\n", speaker_name(who),
                    speaker_mid[who], *a, *b, hz.size());
    }

    int problems = 0;
    const auto fail = [&](const Entry& e, const std::string& what) {
        std::cerr << "loudness: \"" << e.name << "\" (" << e.clip << ".wav at volume " << e.volume << "): " << what << "\n";
        ++problems;
    };
    char buf[200];
    const double women = speaker_mid.count(Speaker::Woman) ? speaker_mid[Speaker::Woman] : 0.0;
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
        if (e.true_peak_db > synth::kCeilingDb + 0.005) {
            std::snprintf(buf, sizeof buf, "true peak %.2f dBTP is over %.0f dBTP", e.true_peak_db, synth::kCeilingDb);
            fail(e, buf);
        }
        const bool child = e.speaker == Speaker::Girl || e.speaker == Speaker::Boy;
        if (child && women > 0 && e.voice_hz < kChildAbove * women) {
            std::snprintf(buf, sizeof buf, "a child's voice at %.0f Hz, not %.0f %% over the women's %.0f Hz", e.voice_hz,
                          (kChildAbove - 1.0) * 100.0, women);
            fail(e, buf);
        }
    }
    if (problems) std::cerr << "loudness: " << problems << " sound(s) out of range\n";
    return problems ? 1 : 0;
}
