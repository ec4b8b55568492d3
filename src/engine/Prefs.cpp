// Preference store: one JSON object of integers, written atomically on every change.
#include "Prefs.h"

#include "Checked.h"
#include "Journal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt {

namespace fs = std::filesystem;

// The base-directory rules: a relative XDG_DATA_HOME is ignored, so progress does not depend on
// the folder the game was started in.
std::string Prefs::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/pairtales/prefs.json";
}

// Moves a bad file aside under a name that does not overwrite an earlier one.
static std::string moveAside(const std::string& path) {
    for (int i = 1; i < 1000; ++i) {
        std::string to = path + ".corrupt-" + std::to_string(i);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        fs::rename(path, to, ec);
        return ec ? std::string() : to;
    }
    return {};
}

// An advisory lock on FILE.lock, held by every writer from making its temporary file to renaming
// it, so two instances never interleave and a temporary file seen under the lock is an orphan.
class WriteLock {
  public:
    // wait false: give up at once when another instance holds it.
    explicit WriteLock(const std::string& file, bool wait = true) {
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
#ifdef __EMSCRIPTEN__
        return; // a page's files are its own, in memory: no other writer, and no flock to ask
#endif
        while (::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0)
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
    }
    ~WriteLock() {
        if (fd_ >= 0) ::close(fd_); // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Temporary files of writers that were killed mid-write ("prefs.json.tmp-XXXXXX"; "prefs.json.tmp"
// from older versions) are removed under the lock, when no writer can be using one.
static void removeOrphans(const std::string& file) {
    fs::path p(file);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string stem = p.filename().string() + ".tmp";
    auto orphan = [&](const std::string& name) {
        return name == stem || (name.size() == stem.size() + 7 && name.compare(0, stem.size() + 1, stem + "-") == 0);
    };
    std::error_code ec;
    bool any = false;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        any = any || orphan(it->path().filename().string());
    if (!any) return;
    WriteLock lock(file, false); // another instance is writing: a later start cleans up

    if (!lock.held()) return;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (orphan(it->path().filename().string()) && it->is_regular_file(ec)) fs::remove(it->path(), ec);
}

bool Prefs::open(const std::string& path) {
    path_ = target_ = path;
    values_.clear();
    saving_ = true;
    failing_ = false;
    // Through a symbolic link the file it points at is written, and the link stays a link.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    ReadResult r = readRegular(target_, kMaxBytes);
    switch (r.status) {
    case ReadStatus::Missing: {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0644 & ~mask;
        return true; // no file yet: empty preferences
    }
    case ReadStatus::NotRegular:
    case ReadStatus::TooBig:
        throw FileError(path + ": cannot use it as the " + kind + ": " + r.why);
    case ReadStatus::Unreadable:
        saving_ = false;
        logError(path + ": cannot read the " + kind + ": " + r.why +
                 "; playing on without saving, so the file stays as it is");
        return false;
    case ReadStatus::Ok:
        break;
    }
    if (::stat(target_.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
    removeOrphans(target_);
    std::string why;
    try {
        auto j = nlohmann::json::parse(r.text);
        if (!j.is_object()) {
            why = "not a JSON object";
        } else {
            for (auto& [k, v] : j.items()) {
                if (!v.is_number_integer()) {
                    why = "value of '" + k + "' is not an integer";
                    break;
                }
                if (!jsonIntIn(v, INT32_MIN, INT32_MAX)) { // get<int> would wrap it silently
                    why = "value of '" + k + "' does not fit an int";
                    break;
                }
                values_[k] = v.get<int>();
            }
        }
    } catch (const nlohmann::json::exception& e) {
        why = e.what();
    }
    if (why.empty()) return true;
    values_.clear();
    std::string to = moveAside(target_);
    if (!to.empty() && onMovedAside) onMovedAside(path_, to);
    logError(kind + " " + path + " is corrupt (" + why + "); moved it to " +
             (to.empty() ? std::string("nowhere (rename failed)") : to) + " and started from empty preferences");
    return false;
}

int Prefs::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int Prefs::getCount(const std::string& key) const {
    return std::max(0, getInt(key));
}

void Prefs::addCount(const std::string& key, int delta) {
    int64_t v = int64_t(getCount(key)) + delta;
    setInt(key, int(std::clamp<int64_t>(v, 0, INT32_MAX)));
}

void Prefs::setInt(const std::string& key, int value) {
    values_[key] = value;
    if (journaled) journal().write("pref.set", {{"key", key}, {"value", value}});
    std::string err;
    if (save(err)) {
        failing_ = false;
        return;
    }
    // Said once: a full disk or a file-size limit would otherwise repeat it at every change.
    if (!failing_)
        logError("could not write the " + kind + " " + path_ + " (" + err +
                 "); it keeps its last saved state and the game plays on");
    failing_ = true;
}

// A temporary file of its own in the same folder, flushed to disk, then renamed over the old one,
// so a crash at any moment leaves either the old or the new file, never half of one.
bool Prefs::save(std::string& err) const {
    if (path_.empty() || !saving_) return true;
    std::error_code ec;
    fs::path p(target_);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string text = nlohmann::json(values_).dump(1) + "\n";
    WriteLock lock(target_);
    if (!lock.held()) {
        err = std::string("cannot lock it: ") + std::strerror(errno);
        return false;
    }
    std::string tmp = target_ + ".tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        err = std::strerror(errno);
        return false;
    }
    (void)::fchmod(fd, mode_t(mode_)); // some file systems refuse; the file is still good
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && std::rename(tmp.c_str(), target_.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        err = std::strerror(e);
        return false;
    }
    std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (onSaved) onSaved(path_);
    return true;
}

} // namespace pt
