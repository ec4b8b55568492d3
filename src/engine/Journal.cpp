// Journal (JSON lines) and the debug log on top of it.
#include "Journal.h"

#include "Checked.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace pt {

// Writes events as JSON lines to a file, to an observer, or to both, through one journal that is
// created on first use and shared by the whole program. Journal::write stamps each event with time
// and frame, and the log functions are thin callers of it. The first failure is kept in why_ until
// the next open, and close reports it.
Journal& journal() {
    static Journal j;
    return j;
}

Journal::~Journal() {
    close();
}

bool Journal::open(const std::string& path) {
    close();
    // Cleared only after close, which may have recorded an error of the previous file.
    why_.clear();
    path_ = path;
    int fd = openOutput(path, why_); // a FIFO that nothing reads is an error, not a hang
    if (fd < 0) return false;
    // On success the stream owns fd, so it is closed by hand only when fdopen fails.
    file_ = ::fdopen(fd, "w");
    if (!file_) {
        why_ = std::strerror(errno);
        ::close(fd);
    }
    return file_ != nullptr;
}

bool Journal::close() {
    if (file_) {
        // Lines are buffered, so a full disk may show up only at this flush.
        if ((std::fflush(file_) != 0 || std::ferror(file_)) && why_.empty()) why_ = std::strerror(errno);
        // A journal that failed before its first line is no journal: no empty file is left.
        struct stat st {};
        // Measured after the flush, when the size is final, and before fclose ends the descriptor.
        // Only a regular file counts, so a FIFO or device is never unlinked.
        bool empty = ::fstat(::fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
        if (std::fclose(file_) != 0 && why_.empty()) why_ = std::strerror(errno);
        if (!why_.empty() && empty) ::unlink(path_.c_str());
    }
    file_ = nullptr;
    return why_.empty();
}

void Journal::write(const char* event, nlohmann::json fields) {
    if (!active()) return;
    nlohmann::json j = nlohmann::json::object();
    double t = now ? now() : 0;
    j["t"] = std::round(t * 1000) / 1000;
    j["frame"] = frame ? frame() : 0;
    j["event"] = event;
    // Copied last, so an event's own field named t, frame or event replaces the stamp.
    for (auto& [k, v] : fields.items())
        j[k] = v;
    if (observer) observer(j);
    if (file_) {
        // Invalid UTF-8 is replaced; the default handler would throw on it.
        std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line += '\n';
        if (std::fputs(line.c_str(), file_) == EOF && why_.empty()) why_ = std::strerror(errno);
    }
}

void logInfo(const std::string& text) {
    journal().write("log", {{"level", "info"}, {"text", text}});
}

void logWarning(const std::string& text) {
    journal().write("log", {{"level", "warning"}, {"text", text}});
    std::cerr << "warning: " << text << "\n";
}

void logError(const std::string& text) {
    journal().write("log", {{"level", "error"}, {"text", text}});
    std::cerr << "error: " << text << "\n";
}

} // namespace pt
