// Fuzz target: the preference loader. Any file loads, or is moved aside and the store is empty.
#include "engine/Prefs.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/pairtales-prefs-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    const std::string file = dir + "/prefs.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    pt::Prefs p;
    bool ok = p.open(file);
    if (!ok && !p.all().empty()) std::abort(); // a corrupt file must leave an empty store
    if (ok) p.setInt("fuzz", 1);
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path() != file) std::filesystem::remove(e.path());
    return 0;
}
