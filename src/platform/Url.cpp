// Opening web addresses safely.
#include "Url.h"

#include "engine/Journal.h"
#include "engine/World.h"

#ifdef __EMSCRIPTEN__
extern "C" int pt_js_open_url(const char* url); // web/src/pairtales.js: a new tab, noopener
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace pt {

bool isOpenableUrl(const std::string& url) {
    auto starts = [&](const char* p) {
        std::string s(p);
        if (url.size() <= s.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    // Bytes are read as unsigned, so those of 0x80 and above, as in UTF-8 text, are not mistaken
    // for control characters.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f || c == ' ') return false;
    return true;
}

bool openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logError("refused to open '" + url + "': only http and https addresses are opened");
        return false;
    }
    // Written before the backend is looked at, so a headless run leaves the same record as one
    // that opens the browser.
    journal().write("url.open", {{"url", url}});
    Backend* be = World::current().backend;
    if (!be || be->headless()) return true;
#ifdef __EMSCRIPTEN__
    if (!pt_js_open_url(url.c_str())) logError("the browser did not open " + url);
#else
    // Reap any opener that finished since the last call; it never blocks the game.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        logError("could not start xdg-open to open " + url);
#endif
    // True means the address was accepted; a failed opener is only logged.
    return true;
}

} // namespace pt
