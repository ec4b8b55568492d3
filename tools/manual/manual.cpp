// manual: writes the game's manual page, from the options table and the script language that
// --help prints, so the page and --help never differ.
//   manual VERSION DATE OUT.6      (DATE as YYYY-MM-DD)
// Exit 1 naming the file when it cannot be written.
#include "app/Options.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: manual VERSION DATE OUT.6\n");
        return 2;
    }
    const std::string out = argv[3], tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        pt::printManual(f, argv[1], argv[2]);
        f.close();
        if (!f) {
            std::fprintf(stderr, "manual: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::fprintf(stderr, "manual: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
