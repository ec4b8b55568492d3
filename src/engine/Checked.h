// Checked input and output. A file the player or a tool names is read only when it is a regular
// file of bounded size (a FIFO must not hang the start, /dev/zero must not be read without end);
// every write and close is checked, so a failed one is never reported as success; numbers from
// outside are range-checked before they are narrowed.
// Depends on nlohmann-json and POSIX.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pt {

// A file that cannot be used: "FILE: what is wrong with it". Exit status 2 at the command line.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class ReadStatus {
    Ok,
    Missing,    // nothing at that path
    Unreadable, // something is there, but it cannot be read (permissions, a symlink loop, ...)
    NotRegular, // a directory, FIFO, device or socket
    TooBig,
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string text; // the contents, when Ok
    std::string why;  // what is wrong, as a phrase: "it is a directory", "Permission denied"
};

// Reads a whole regular file of at most limit bytes, without blocking on what is not one; with
// a prefix, only its first prefix bytes (a header), the whole file's size still checked.
ReadResult readRegular(const std::string& path, size_t limit, size_t prefix = SIZE_MAX);
// The same for a file that must be there: throws FileError "PATH: cannot read the WHAT: WHY".
std::string readRegularFile(const std::string& path, const char* what, size_t limit);

// Largest files of the data folder that the game reads (ours are far smaller): a larger one is
// refused with its name, never read into memory without end (/dev/zero in place of a file).
inline constexpr size_t kMaxDataJsonBytes = 16u << 20; // scenes, templates, clips, lists, links
inline constexpr size_t kMaxSpriteIndexBytes = 4u << 20;
inline constexpr size_t kMaxPictureBytes = 64u << 20; // one PNG
inline constexpr size_t kMaxSoundBytes = 256u << 20;  // one WAV or Ogg file
inline constexpr size_t kMaxFontBytes = 64u << 20;
// Pictures are decoded only when their header declares at most this many pixels a side and in
// all: a 150-byte PNG may declare 30000 x 30000 (3.5 GB once decoded).
inline constexpr int kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;

// The size a PNG's header (its IHDR chunk, the first 24 bytes) declares. False when bytes do not
// start like a PNG.
bool pngSize(std::string_view bytes, int& w, int& h);
// "" when a picture of w x h may be decoded, else why not ("it declares 30000 x 30000 pixels, ...").
std::string pictureSizeProblem(int w, int h);

// Text from a file made fit for a message: bytes that are not printable UTF-8 (a UTF-16 file,
// random bytes, control characters) are written as \xNN, and at most max bytes are kept.
std::string printable(std::string_view text, size_t max = 200);

// Writes all of data to fd, again after EINTR. False with errno set when it could not.
bool writeAll(int fd, std::string_view data);
// Writes text to path whole or not at all; every write and the close are checked. False with err
// set to the reason when any of them failed. A regular file (or none yet) is written through a
// temporary file beside it, renamed into place, so a failed write leaves the old file or none,
// never a torn or empty one; a device (/dev/null, /dev/stdout) is written in place; a FIFO only
// when something reads it (opened without blocking: no reader is an error, not a hang); a
// directory or socket is refused.
bool writeWholeFile(const std::string& path, std::string_view text, std::string& err);
// Opens path for writing a stream (the journal) under the same rules, in place: a FIFO only when
// something reads it, never blocking, then blocking as usual. -1 with err set when it cannot.
int openOutput(const std::string& path, std::string& err);

// Simulated seconds: a longer wait or run is a typo, and would overflow the frame count.
inline constexpr double kMaxSeconds = 1e6;

// True when v is a JSON integer from lo to hi, checked before any conversion narrows it.
bool jsonIntIn(const nlohmann::json& v, int64_t lo, int64_t hi);
// True when v is a number of seconds from 0 to kMaxSeconds.
bool jsonSeconds(const nlohmann::json& v);

} // namespace pt
