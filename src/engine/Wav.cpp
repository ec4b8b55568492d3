// Wav: walks the chunks of a RIFF/WAVE header.
#include "Wav.h"

#include <cstdint>
#include <string>

namespace pt {

// Each byte goes through uint8_t because a plain char may be signed and would spread its sign bit
// over the higher bytes. The bytes 44 AC 00 00 (hex) read as 44100.
static uint32_t le32(const char* p) {
    return uint8_t(p[0]) | uint8_t(p[1]) << 8 | uint8_t(p[2]) << 16 | uint32_t(uint8_t(p[3])) << 24;
}

double wavSeconds(std::istream& in) {
    char hdr[12];
    if (!in.read(hdr, 12) || std::string(hdr, 4) != "RIFF" || std::string(hdr + 8, 4) != "WAVE") return 0;
    uint32_t byteRate = 0;
    char ch[8];
    while (in.read(ch, 8)) {
        uint32_t size = le32(ch + 4);
        std::string id(ch, 4);
        if (id == "fmt ") {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16)) break;
            byteRate = le32(fmt + 8);
            // Chunks are padded to an even length: a size of 17 skips the 1 byte left and 1 of
            // padding.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (id == "data") {
            return byteRate ? double(size) / byteRate : 0;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return 0;
}

} // namespace pt
