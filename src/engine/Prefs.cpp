// Preference store: one JSON object of integers, written atomically on every change.
#include "Prefs.h"

#include "Journal.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pt {

namespace fs = std::filesystem;

std::string Prefs::defaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg)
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
        if (fs::exists(to, ec)) continue;
        fs::rename(path, to, ec);
        return ec ? std::string() : to;
    }
    return {};
}

bool Prefs::open(const std::string& path) {
    path_ = path;
    values_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return true; // no file yet: empty preferences
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    try {
        auto j = nlohmann::json::parse(ss.str());
        if (!j.is_object()) {
            why = "not a JSON object";
        } else {
            for (auto& [k, v] : j.items()) {
                if (!v.is_number_integer()) {
                    why = "value of '" + k + "' is not an integer";
                    break;
                }
                // get<int> would wrap a bigger number silently.
                if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(INT32_MAX)
                                           : v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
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
    std::string to = moveAside(path);
    logError("preferences file " + path + " is corrupt (" + why + "); moved it to " +
             (to.empty() ? std::string("nowhere (rename failed)") : to) +
             " and started from empty preferences");
    return false;
}

int Prefs::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Prefs::setInt(const std::string& key, int value) {
    values_[key] = value;
    if (journaled) journal().write("pref.set", {{"key", key}, {"value", value}});
    if (!save()) logError("could not write preferences file " + path_ + ": " + std::strerror(errno));
}

// Temporary file in the same folder, flushed to disk, then renamed over the old one, so a crash
// at any moment leaves either the old or the new file, never half of one.
bool Prefs::save() const {
    if (path_.empty()) return true;
    std::error_code ec;
    fs::path p(path_);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::string tmp = path_ + ".tmp";
    std::string text = nlohmann::json(values_).dump(1) + "\n";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* d = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t w = ::write(fd, d, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        d += w;
        left -= size_t(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) return false;
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) return false;
    std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace pt
