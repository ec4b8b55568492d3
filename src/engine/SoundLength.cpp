// SoundLength: walks the chunks of a RIFF/WAVE header, or finds an Ogg stream's last page.
#include "SoundLength.h"

#include "Checked.h"

#include <algorithm>
#include <cstdint>

namespace pt {

static uint64_t littleEndian(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | uint8_t(p[i]);
    return v;
}

// Seconds of sound in the WAVE data chunk; 0 without a format chunk before the data. The
// chunks before the data are a few dozen bytes: a header is read, not the samples.
static double wavSeconds(std::string_view in) {
    if (in.size() < 12 || in.substr(0, 4) != "RIFF" || in.substr(8, 4) != "WAVE") return 0;
    uint64_t byteRate = 0;
    for (uint64_t at = 12; at + 8 <= in.size();) {
        uint64_t size = littleEndian(in.data() + at + 4, 4);
        std::string_view id = in.substr(size_t(at), 4);
        at += 8;
        if (id == "fmt ") {
            if (size < 16 || at + 16 > in.size()) break;
            byteRate = littleEndian(in.data() + at + 8, 4);
        } else if (id == "data") {
            return byteRate ? double(size) / double(byteRate) : 0;
        }
        at += size + (size & 1);
    }
    return 0;
}

// The last page's granule position (samples) over the sample rate of the identification header.
static double oggSeconds(std::string_view in) {
    if (in.size() < 64 || in.substr(0, 4) != "OggS") return 0;
    std::string_view head = in.substr(0, 64);
    size_t id = head.find("\x01vorbis");
    if (id == std::string_view::npos || id + 16 > head.size()) return 0;
    uint64_t rate = littleEndian(head.data() + id + 12, 4);
    if (rate == 0) return 0;
    // The last page starts within the last 64 KiB (a page is at most 65307 bytes).
    std::string_view tail = in.substr(in.size() - std::min<size_t>(in.size(), 65536));
    size_t page = tail.rfind("OggS");
    if (page == std::string_view::npos || page + 14 > tail.size()) return 0;
    return double(littleEndian(tail.data() + page + 6, 8)) / double(rate);
}

double soundSeconds(const std::string& file, std::string* why) {
    bool ogg = file.ends_with(".ogg");
    // Through the checked reader: a FIFO or a device in place of a sound must not hang the run.
    ReadResult r = readRegular(file, kMaxSoundBytes, ogg ? SIZE_MAX : 64 * 1024);
    if (r.status != ReadStatus::Ok) {
        if (why && r.status != ReadStatus::Missing) *why = r.why;
        return 0;
    }
    return ogg ? oggSeconds(r.text) : wavSeconds(r.text);
}

} // namespace pt
