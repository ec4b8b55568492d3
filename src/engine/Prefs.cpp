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
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt {

namespace fs = std::filesystem;

// The base-directory rules: a relative XDG_DATA_HOME is ignored, so progress does not depend on
// the folder the game was started in.
// Without either there is no user folder: "" rather than a folder of wherever the game was started.
std::string Prefs::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return "";
    return base + "/pairtales/prefs.json";
}

const char* Prefs::kNoDefaultPath =
    "no folder for the preferences: neither XDG_DATA_HOME nor HOME is set to an "
    "absolute path (or pass --prefs FILE)";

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
    bool held() const {
        return fd_ >= 0;
    }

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
        return name == stem ||
               (name.size() == stem.size() + 7 && name.compare(0, stem.size() + 1, stem + "-") == 0);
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
    pending_.clear();
    known_ = {};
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
    if (::stat(target_.c_str(), &st) == 0) {
        mode_ = st.st_mode & 07777;
        known_ = Stamp::of(st);
    }
    removeOrphans(target_);
    std::string why = parse(r.text, values_);
    if (why.empty()) return true;
    values_.clear();
    std::string to = moveAside(target_);
    if (to.empty()) {
        // Never written over: what cannot be set aside stays as it is, as an unreadable file does.
        saving_ = false;
        logError(kind + " " + path + " is corrupt (" + why +
                 ") and cannot be moved aside; playing on from empty preferences without saving, so the file "
                 "stays as it is");
        return false;
    }
    if (onMovedAside) onMovedAside(path_, to);
    known_ = {};
    logError(kind + " " + path + " is corrupt (" + why + "); moved it to " + to +
             " and started from empty preferences");
    return false;
}

// The values of a file's text into out; "" when it is a JSON object of ints, else what is wrong.
std::string Prefs::parse(const std::string& text, std::map<std::string, int>& out) {
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) return "not a JSON object";
        for (auto& [k, v] : j.items()) {
            if (!v.is_number_integer()) return "value of '" + printable(k) + "' is not an integer";
            if (!jsonIntIn(v, INT32_MIN, INT32_MAX)) // get<int> would wrap it silently
                return "value of '" + printable(k) + "' does not fit an int";
            out[k] = v.get<int>();
        }
        return "";
    } catch (const nlohmann::json::exception& e) {
        return printable(e.what());
    }
}

Prefs::Stamp Prefs::Stamp::of(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec)};
}

// Another instance (another page of the web build) may have written the file since this one
// read or wrote it: its values are taken, with this store's own unsaved changes over them, so
// two instances add up their progress instead of the later one's writes wiping out the other's.
void Prefs::follow() const {
    if (path_.empty() || !saving_) return;
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    Stamp now = Stamp::of(st);
    if (now == known_) return;
    known_ = now; // what cannot be read now is not tried again until it changes
    ReadResult r = readRegular(target_, kMaxBytes);
    std::map<std::string, int> fresh;
    if (r.status != ReadStatus::Ok || !parse(r.text, fresh).empty()) return;
    for (auto& [k, v] : pending_)
        fresh[k] = v;
    values_ = std::move(fresh);
}

int Prefs::getInt(const std::string& key, int fallback) const {
    follow();
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool Prefs::has(const std::string& key) const {
    follow();
    return values_.count(key) != 0;
}

const std::map<std::string, int>& Prefs::all() const {
    follow();
    return values_;
}

int Prefs::getCount(const std::string& key) const {
    return std::max(0, getInt(key));
}

void Prefs::addCount(const std::string& key, int delta) {
    change(key, [delta](int old) {
        return int(std::clamp<int64_t>(int64_t(std::max(0, old)) + delta, 0, INT32_MAX));
    });
}

void Prefs::setInt(const std::string& key, int value) {
    change(key, [value](int) { return value; });
}

// Under the write lock: the file as another instance may have left it, this change over it, and
// the whole written back, so two instances' changes both stay.
void Prefs::change(const std::string& key, const std::function<int(int)>& to) {
    std::string err;
    bool writes = !path_.empty() && saving_;
    std::optional<WriteLock> lock;
    if (writes) {
        fs::path p(target_);
        std::error_code ec;
        if (p.has_parent_path() && !fs::is_directory(p.parent_path(), ec) &&
            !fs::create_directories(p.parent_path(), ec) && ec)
            err = "cannot make the folder " + p.parent_path().string() + ": " + ec.message();
        else if (lock.emplace(target_); !lock->held())
            err = std::string("cannot lock it: ") + std::strerror(errno);
    }
    if (err.empty()) follow();
    auto it = values_.find(key);
    int value = to(it == values_.end() ? 0 : it->second);
    values_[key] = value;
    pending_[key] = value;
    if (journaled) journal().write("pref.set", {{"key", key}, {"value", value}});
    if (err.empty() && save(err)) {
        pending_.clear();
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
// so a crash at any moment leaves either the old or the new file, never half of one. Called under
// the write lock.
bool Prefs::save(std::string& err) const {
    if (path_.empty() || !saving_) return true;
    fs::path p(target_);
    std::string text = nlohmann::json(values_).dump(1) + "\n";
    // What would be refused at the next start is not written: the old file stays.
    if (text.size() > kMaxBytes) {
        err = "it would grow to " + std::to_string(text.size()) + " bytes, more than the " +
              std::to_string(kMaxBytes) + " the game reads back";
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
    struct stat st {};
    bool stamped = ok && ::fstat(fd, &st) == 0;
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
    known_ = stamped ? Stamp::of(st) : Stamp{};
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
