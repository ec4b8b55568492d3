// Journal (JSON lines) and the debug log on top of it.
#include "Journal.h"

#include <cmath>
#include <iostream>

namespace pt {

Journal& journal() {
    static Journal j;
    return j;
}

Journal::~Journal() {
    close();
}

bool Journal::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

void Journal::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void Journal::write(const char* event, nlohmann::json fields) {
    if (!active()) return;
    nlohmann::json j = nlohmann::json::object();
    double t = now ? now() : 0;
    j["t"] = std::round(t * 1000) / 1000;
    j["frame"] = frame ? frame() : 0;
    j["event"] = event;
    for (auto& [k, v] : fields.items())
        j[k] = v;
    if (observer) observer(j);
    if (file_) {
        std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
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
