// Checked input and output: regular files of bounded size, checked writes, ranged numbers.
#include "Checked.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

ReadResult readRegular(const std::string& path, size_t limit, size_t prefix) {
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
        r.text.append(buf, std::min(size_t(n), prefix - std::min(prefix, r.text.size())));
        if (r.text.size() >= prefix) break;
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

// Opens path for writing without blocking: what is there is looked at first, a FIFO is opened
// only with a reader (ENXIO otherwise), then the descriptor blocks as usual. replaceable says whether
// it is a regular file or nothing yet (-2 returned, nothing opened), which a rename may replace.
static int openWritable(const std::string& path, bool& replaceable, std::string& err) {
    replaceable = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            err = std::strerror(errno);
            return -1;
        }
        replaceable = true;
    } else if (S_ISREG(st.st_mode)) {
        replaceable = true;
    } else if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
        err = kindOf(st.st_mode);
        return -1;
    }
    if (replaceable) return -2; // the caller decides how to write it
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err = errno == ENXIO ? "it is a FIFO that nothing reads" : std::strerror(errno);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

static bool closeChecked(int fd, bool ok, int& e) {
    if (::close(fd) != 0 && ok) {
        e = errno;
        return false;
    }
    return ok;
}

bool writeWholeFile(const std::string& path, std::string_view text, std::string& err) {
    bool replaceable = false;
    int fd = openWritable(path, replaceable, err);
    if (fd == -1) return false;
    if (!replaceable) { // a device or a FIFO with a reader: in place
        bool ok = writeAll(fd, text);
        int e = errno;
        if (!closeChecked(fd, ok, e)) err = std::strerror(e);
        return err.empty();
    }
    // Through a link, the file it points at is replaced and the link stays.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    std::string tmp = target + ".tmp-XXXXXX";
    fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A file we may write in a folder we may not add to: in place, as before.
        fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            err = std::strerror(errno);
            return false;
        }
        bool ok = writeAll(fd, text);
        int e = errno;
        if (!closeChecked(fd, ok, e)) err = std::strerror(e);
        return err.empty();
    }
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0644 & ~mask);
    bool ok = writeAll(fd, text);
    int e = errno;
    ok = closeChecked(fd, ok, e);
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        err = std::strerror(e);
    }
    return ok;
}

int openOutput(const std::string& path, std::string& err) {
    bool replaceable = false;
    int fd = openWritable(path, replaceable, err);
    if (fd != -2) return fd;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = std::strerror(errno);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool pngSize(std::string_view b, int& w, int& h) {
    static const char sig[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (b.size() < 24 || b.substr(0, 8) != std::string_view(sig, 8) || b.substr(12, 4) != "IHDR")
        return false;
    auto be = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
               uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
    };
    uint32_t uw = be(16), uh = be(20);
    if (uw == 0 || uh == 0 || uw > INT32_MAX || uh > INT32_MAX) return false;
    w = int(uw);
    h = int(uh);
    return true;
}

std::string pictureSizeProblem(int w, int h) {
    if (w <= kMaxPictureSide && h <= kMaxPictureSide && int64_t(w) * h <= kMaxPicturePixels) return "";
    return "it declares " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the " +
           std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPicturePixels) +
           " in all that the game decodes";
}

// Length of the UTF-8 sequence at s[i] (1 to 4), or 0 when it is not one.
static size_t utf8Length(std::string_view s, size_t i) {
    unsigned char c = uint8_t(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0; // overlong
    return n;
}

std::string printable(std::string_view text, size_t max) {
    std::string out;
    size_t i = 0;
    while (i < text.size() && out.size() < max) {
        size_t n = utf8Length(text, i);
        unsigned char c = uint8_t(text[i]);
        if (n == 1 && c >= 0x20 && c != 0x7F) {
            out += char(c);
        } else if (n > 1) {
            out.append(text.substr(i, n));
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            n = 1;
        }
        i += n;
    }
    if (i < text.size()) out += "...";
    return out;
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
