// SoundLength: walks the chunks of a RIFF/WAVE header, or finds an Ogg stream's last page.
#include "SoundLength.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace pt {

static uint64_t littleEndian(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(p[i]);
    return v;
}

// Seconds of sound in the WAVE data chunk; 0 without a format chunk before the data.
static double wavSeconds(std::istream& in) {
    char hdr[12];
    if (!in.read(hdr, 12) || std::string(hdr, 4) != "RIFF" || std::string(hdr + 8, 4) != "WAVE") return 0;
    uint64_t byteRate = 0;
    char ch[8];
    while (in.read(ch, 8)) {
        uint64_t size = littleEndian(ch + 4, 4);
        std::string id(ch, 4);
        if (id == "fmt ") {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16)) break;
            byteRate = littleEndian(fmt + 8, 4);
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            return byteRate ? double(size) / double(byteRate) : 0;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    return 0;
}

// The last page's granule position (samples) over the sample rate of the identification header.
static double oggSeconds(std::istream& in) {
    char head[64];
    if (!in.read(head, sizeof head) || std::string(head, 4) != "OggS") return 0;
    std::string h(head, sizeof head);
    size_t id = h.find("\x01vorbis");
    if (id == std::string::npos || id + 16 > h.size()) return 0;
    uint64_t rate = littleEndian(head + id + 12, 4);
    if (rate == 0) return 0;
    // The last page starts within the last 64 KiB (a page is at most 65307 bytes).
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg(), from = std::max<std::streamoff>(0, size - 65536);
    std::string tail(size_t(size - from), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), std::streamsize(tail.size()))) return 0;
    size_t page = tail.rfind("OggS");
    if (page == std::string::npos || page + 14 > tail.size()) return 0;
    return double(littleEndian(tail.data() + page + 6, 8)) / double(rate);
}

double soundSeconds(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return file.ends_with(".ogg") ? oggSeconds(in) : wavSeconds(in);
}

} // namespace pt
