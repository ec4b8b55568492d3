// Preference store: integer keys in one JSON file. Every change is written at once and
// atomically (temporary file, flush, rename); a corrupt file is moved aside with a logged error
// and the game starts from empty preferences.
// Depends on Journal.h for logging.
#pragma once

#include <map>
#include <string>

namespace pt {

class Prefs {
  public:
    // Loads the file; a missing file is an empty store. Returns false when it was corrupt.
    bool open(const std::string& path);
    int getInt(const std::string& key, int fallback = 0) const;
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    void setInt(const std::string& key, int value);
    const std::map<std::string, int>& all() const { return values_; }
    const std::string& path() const { return path_; }
    static std::string defaultPath();
    // Stores of the platform stand-ins are not the game's preferences: they stay out of the journal.
    bool journaled = true;

  private:
    bool save() const;
    std::string path_;
    std::map<std::string, int> values_;
};

} // namespace pt
