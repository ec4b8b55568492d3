// Checked input and output: regular files of bounded size, checked writes, ranged numbers.
#include "Checked.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt {

static const char* kindOf(mode_t m) {
    if (S_ISDIR(m)) return "it is a directory";
    if (S_ISFIFO(m)) return "it is a FIFO";
    if (S_ISCHR(m)) return "it is a character device";
    if (S_ISBLK(m)) return "it is a block device";
    if (S_ISSOCK(m)) return "it is a socket";
    return "it is not a regular file";
}

static ReadResult failed(ReadStatus s, std::string why) {
    ReadResult r;
    r.status = s;
    r.why = std::move(why);
    return r;
}

ReadResult readRegular(const std::string& path, size_t limit) {
    struct stat st {};
    // Look before opening: opening a FIFO blocks, opening a device may do things.
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        struct stat link {};
        // Only a link itself is "a link to nothing": a file that another instance renamed into
        // place between the two looks is simply not there yet, as the first look said.
        if (e == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return failed(ReadStatus::Unreadable, "it is a symbolic link to nothing");
        return failed(e == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable, std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) return failed(ReadStatus::NotRegular, kindOf(st.st_mode));
    const std::string tooBig = "it is larger than " + std::to_string(limit) + " bytes";
    if (uint64_t(st.st_size) > limit) return failed(ReadStatus::TooBig, tooBig);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        return failed(e == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable, std::strerror(e));
    }
    // It may have been swapped between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(ReadStatus::NotRegular, kindOf(st.st_mode));
    }
    ReadResult r;
    r.status = ReadStatus::Ok;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return failed(ReadStatus::Unreadable, std::strerror(e));
        }
        if (n == 0) break;
        r.text.append(buf, size_t(n));
        if (r.text.size() > limit) { // it grew while we read
            ::close(fd);
            return failed(ReadStatus::TooBig, tooBig);
        }
    }
    ::close(fd);
    return r;
}

std::string readRegularFile(const std::string& path, const char* what, size_t limit) {
    ReadResult r = readRegular(path, limit);
    if (r.status == ReadStatus::Ok) return std::move(r.text);
    throw FileError(path + ": cannot read the " + what + ": " +
                    (r.status == ReadStatus::Missing ? "there is no such file" : r.why));
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = ::write(fd, data.data(), data.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(size_t(w));
    }
    return true;
}

bool writeWholeFile(const std::string& path, std::string_view text, std::string& err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, text);
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) err = std::strerror(e);
    return ok;
}

bool jsonIntIn(const nlohmann::json& v, int64_t lo, int64_t hi) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        return hi >= 0 && u <= uint64_t(hi) && (lo <= 0 || u >= uint64_t(lo));
    }
    int64_t x = v.get<int64_t>();
    return x >= lo && x <= hi;
}

bool jsonSeconds(const nlohmann::json& v) {
    return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= kMaxSeconds;
}

} // namespace pt
