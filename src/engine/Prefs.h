// Preference store: integer keys in one JSON file. Every change is written at once and
// atomically (a temporary file of its own, flushed, renamed over the old one, under an advisory
// lock beside the file, so two instances never mix their writes). A corrupt file is moved aside
// with a logged error and the game starts from empty preferences. A file that is there but cannot
// be read is never written: the store says so once and plays on without saving. What is not a
// regular file (a directory, device, FIFO) or is too large is refused with a FileError.
// Depends on Checked.h for reading files and Journal.h for logging.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace pt {

class Prefs {
  public:
    // Loads the file; a missing file is an empty store. Returns false when it was corrupt (moved
    // aside) or could not be read (the store then does not save). Throws FileError, naming the
    // file, when it is not a regular file or is larger than kMaxBytes.
    bool open(const std::string& path);
    int getInt(const std::string& key, int fallback = 0) const;
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    void setInt(const std::string& key, int value);
    // Counts and balances are never negative: an absent or negative value (play never writes
    // one) reads as 0, and adding saturates at 0 and at the largest int instead of wrapping.
    int getCount(const std::string& key) const;
    void addCount(const std::string& key, int delta);
    const std::map<std::string, int>& all() const { return values_; }
    const std::string& path() const { return path_; }
    // False after open found a file it could not read: nothing is written over it.
    bool saving() const { return saving_; }
    static std::string defaultPath();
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
    bool save(std::string& err) const;
    std::string path_;   // as given
    std::string target_; // where it is written: the file itself, also when path_ is a link to it
    std::map<std::string, int> values_;
    bool saving_ = true;
    bool failing_ = false; // the last write failed and was said: the next failures are not
    unsigned mode_ = 0644; // of a new file
};

} // namespace pt
