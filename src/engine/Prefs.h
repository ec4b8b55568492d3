// Preference store: integer keys in one JSON file. Every change is written at once and
// atomically (a temporary file of its own, flushed, renamed over the old one, under an advisory
// lock beside the file, so two instances never mix their writes). A corrupt file is moved aside
// with a logged error and the game starts from empty preferences. A file that is there but cannot
// be read is never written: the store says so once and plays on without saving. What is not a
// regular file (a directory, device, FIFO) or is too large is refused with a FileError.
// Depends on Checked.h for reading files and Journal.h for logging.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct stat;

namespace pt {

class Prefs {
  public:
    // Loads the file; a missing file is an empty store. Returns false when it was corrupt (moved
    // aside) or could not be read (the store then does not save). Throws FileError, naming the
    // file, when it is not a regular file or is larger than kMaxBytes.
    bool open(const std::string& path);
    // Reads see what another instance wrote since (the file is looked at, and read again only
    // when it changed); every change is made under the write lock on the file as it is then.
    int getInt(const std::string& key, int fallback = 0) const;
    bool has(const std::string& key) const;
    void setInt(const std::string& key, int value);
    // Counts and balances are never negative: an absent or negative value (play never writes
    // one) reads as 0, and adding saturates at 0 and at the largest int instead of wrapping.
    int getCount(const std::string& key) const;
    void addCount(const std::string& key, int delta);
    const std::map<std::string, int>& all() const;
    const std::string& path() const { return path_; }
    // False after open found a file it could not read: nothing is written over it.
    bool saving() const { return saving_; }
    // $XDG_DATA_HOME/pairtales/prefs.json or ~/.local/share/...; "" when neither names an
    // absolute folder (kNoDefaultPath says so for a player).
    static std::string defaultPath();
    static const char* kNoDefaultPath;
    static constexpr size_t kMaxBytes = 1u << 20;
    // Stores of the platform stand-ins are not the game's preferences: they stay out of the journal.
    bool journaled = true;
    // What the file is, for messages ("preferences file", "ad network's store").
    std::string kind = "preferences file";
    // Called with the file's path after every successful write (the web build copies the file
    // into the browser's storage there).
    static inline std::function<void(const std::string&)> onSaved;
    // Called with the file's path and where a corrupt file was moved to (the web build keeps the
    // stored copy under the new name too).
    static inline std::function<void(const std::string& from, const std::string& to)> onMovedAside;

  private:
    // Which version of the file this store last read or wrote.
    struct Stamp {
        uint64_t dev = 0, ino = 0;
        int64_t size = -1, sec = 0, nsec = 0;
        static Stamp of(const struct stat& st);
        bool operator==(const Stamp&) const = default;
    };
    static std::string parse(const std::string& text, std::map<std::string, int>& out);
    void follow() const; // takes in what another instance wrote since
    void change(const std::string& key, const std::function<int(int)>& to);
    bool save(std::string& err) const;
    std::string path_;   // as given
    std::string target_; // where it is written: the file itself, also when path_ is a link to it
    mutable std::map<std::string, int> values_;
    std::map<std::string, int> pending_; // changes not written yet (a failed write)
    mutable Stamp known_;
    bool saving_ = true;
    bool failing_ = false; // the last write failed and was said: the next failures are not
    unsigned mode_ = 0644; // of a new file
};

} // namespace pt
