// Stores mirrored into localStorage; see WebStorage.h.
#include "WebStorage.h"

#include "engine/Prefs.h"

#include <filesystem>

extern "C" {
// Provided by web/src/pairtales.js.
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
    // A corrupt store moved aside keeps its stored text under the new name too.
    Prefs::onMovedAside = [](const std::string& from, const std::string& to) {
        pt_js_store_copy(from.c_str(), to.c_str());
    };
}

} // namespace pt
