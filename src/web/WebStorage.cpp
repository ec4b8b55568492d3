// Stores mirrored into localStorage; see WebStorage.h.
#include "WebStorage.h"

#include "engine/Prefs.h"

#include <filesystem>

extern "C" {
// Provided by src/web/pairtales.js.
int pt_js_store_restore(const char* dir);
void pt_js_store_save(const char* path);
void pt_js_store_copy(const char* from, const char* to);
}

namespace pt {

void webStorageRestore(const std::string& dir, bool persistent) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!persistent) return;
    pt_js_store_restore(dir.c_str());
    Prefs::onSaved = [](const std::string& path) { pt_js_store_save(path.c_str()); };
}

void webStorageKeepCorrupt(const std::string& file) {
    // Prefs moved the file to FILE.corrupt-N; find the newest and copy the stored text there.
    std::string newest;
    for (int i = 1; i < 1000; ++i) {
        std::error_code ec;
        std::string aside = file + ".corrupt-" + std::to_string(i);
        if (!std::filesystem::exists(aside, ec)) break;
        newest = aside;
    }
    if (!newest.empty()) pt_js_store_copy(file.c_str(), newest.c_str());
}

} // namespace pt
