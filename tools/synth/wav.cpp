// WAV encoding and decoding.
#include "dsp.hpp"

#include <cstring>

namespace synth {
namespace {

// Converts between samples and WAV bytes in memory. encode_wav writes 16-bit mono at kRate behind
// a 44-byte header, while decode_wav walks the chunks, takes 8- or 16-bit PCM at its own rate and
// averages the channels to mono. The helpers assemble little-endian values byte by byte, so the
// host's byte order does not matter. The reading helpers check no bounds; decode_wav does that
// before calling them.
void put_u32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<std::uint8_t>& o, std::uint16_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_tag(std::vector<std::uint8_t>& o, const char* tag) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before shifting, so a high top byte never lands in the sign bit of an
    // int.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tag_is(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

std::vector<std::uint8_t> encode_wav(std::span<const double> samples) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> o;
    o.reserve(44 + data_bytes);
    put_tag(o, "RIFF");
    // Counts everything after the first 8 bytes: 100 samples make 200 data bytes, 236 here and a
    // file of 244.
    put_u32(o, 36 + data_bytes);
    put_tag(o, "WAVE");
    put_tag(o, "fmt ");
    put_u32(o, 16);
    put_u16(o, 1);  // PCM
    put_u16(o, 1);  // mono
    put_u32(o, kRate);
    put_u32(o, kRate * 2);
    put_u16(o, 2);
    put_u16(o, 16);
    put_tag(o, "data");
    put_u32(o, data_bytes);
    for (double x : samples) {
        // Clamping first keeps loud samples from wrapping around. Full scale is symmetric: -1.0
        // becomes -32767.
        const double c = std::clamp(x, -1.0, 1.0) * 32767.0;
        const auto v = static_cast<std::int16_t>(std::lround(c));
        put_u16(o, static_cast<std::uint16_t>(v));
    }
    return o;
}

std::optional<Pcm> decode_wav(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !tag_is(b, 0, "RIFF") || !tag_is(b, 8, "WAVE")) return std::nullopt;
    int channels = 0, bits = 0, rate = 0;
    bool have_fmt = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::size_t size = get_u32(b, at + 4);
        const std::size_t body = at + 8;
        // Cannot wrap below zero, because the loop condition has already ensured that the 8-byte
        // chunk header fits.
        const std::size_t avail = b.size() - body;
        if (tag_is(b, at, "fmt ")) {
            if (size < 16 || avail < 16) return std::nullopt;
            std::uint16_t format = get_u16(b, body);
            channels = get_u16(b, body + 2);
            rate = static_cast<int>(get_u32(b, body + 4));
            bits = get_u16(b, body + 14);
            if (format == 0xFFFE && size >= 26 && avail >= 26) format = get_u16(b, body + 24);
            // These checks also keep the frame size below from being zero. A rate too large for
            // int turns negative and is refused here.
            if (format != 1 || channels < 1 || rate <= 0 || (bits != 8 && bits != 16)) return std::nullopt;
            have_fmt = true;
        } else if (tag_is(b, at, "data")) {
            if (!have_fmt) return std::nullopt;
            // Streaming writers leave the size at 0 or 0xFFFFFFFF: take what is there.
            const std::size_t len = (size == 0 || size > avail) ? avail : size;
            const std::size_t frame = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
            Pcm pcm;
            pcm.rate = rate;
            pcm.samples.reserve(len / frame);
            // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give two frames of 4.
            for (std::size_t f = body; f + frame <= body + len; f += frame) {
                double sum = 0.0;
                for (int c = 0; c < channels; ++c) {
                    const std::size_t p = f + static_cast<std::size_t>(c * bits / 8);
                    // 8-bit samples are unsigned around 128, so 0 becomes -1.0; 16-bit ones are
                    // signed.
                    sum += bits == 8 ? (static_cast<double>(b[p]) - 128.0) / 128.0
                                     : static_cast<std::int16_t>(get_u16(b, p)) / 32768.0;
                }
                pcm.samples.push_back(sum / channels);
            }
            return pcm;
        }
        // Comparing with what is left, before adding, keeps a huge size from overflowing the
        // position.
        if (size > avail) break;
        at = body + size + (size & 1);  // chunks are word aligned
    }
    return std::nullopt;
}

}  // namespace synth
