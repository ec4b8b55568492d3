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

// Reads a whole regular file of at most limit bytes, without blocking on what is not one.
ReadResult readRegular(const std::string& path, size_t limit);
// The same for a file that must be there: throws FileError "PATH: cannot read the WHAT: WHY".
std::string readRegularFile(const std::string& path, const char* what, size_t limit);

// Writes all of data to fd, again after EINTR. False with errno set when it could not.
bool writeAll(int fd, std::string_view data);
// Creates or truncates path and writes text; every write and the close are checked. False with
// err set to the reason when any of them failed. Writes in place (the file may be a device).
bool writeWholeFile(const std::string& path, std::string_view text, std::string& err);

// Simulated seconds: a longer wait or run is a typo, and would overflow the frame count.
inline constexpr double kMaxSeconds = 1e6;

// True when v is a JSON integer from lo to hi, checked before any conversion narrows it.
bool jsonIntIn(const nlohmann::json& v, int64_t lo, int64_t hi);
// True when v is a number of seconds from 0 to kMaxSeconds.
bool jsonSeconds(const nlohmann::json& v);

} // namespace pt
