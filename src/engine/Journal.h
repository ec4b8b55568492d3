// Journal and debug log. The journal is one JSON object a line: t (simulated seconds), frame,
// event and the event's own fields. Every debug log line is also a journal event.
// Depends on nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>

namespace pt {

class Journal {
  public:
    ~Journal();
    // Opens the file (a FIFO only when something reads it); false with why() when it cannot.
    bool open(const std::string& path);
    // False when a write or the close failed (a full disk): the journal is incomplete, and why()
    // says what went wrong.
    bool close();
    const std::string& why() const { return why_; }
    // Time source, set by the world.
    std::function<double()> now;
    std::function<long()> frame;
    void write(const char* event, nlohmann::json fields = nlohmann::json::object());
    // Observers see every event (tests, the monkey's invariants).
    std::function<void(const nlohmann::json&)> observer;
    bool active() const { return file_ || observer; }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string why_; // of the first failed write, empty while all went well
};

Journal& journal();

// Debug log: "info" for game lines, "error" for set-up errors; errors also go to stderr.
void logInfo(const std::string& text);
void logWarning(const std::string& text);
void logError(const std::string& text);

} // namespace pt
