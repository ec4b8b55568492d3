// spriteindex: the build's sprite index. For every PNG given, one line
//   NAME W H TRIMX TRIMY TRIMW TRIMH OPAQUE
// with the box of its texels that are not fully transparent and whether none is translucent,
// so the game knows every sprite's size, visible box and opacity without decoding it.
//   spriteindex OUT.list A.png B.png ...
// Exit 1 naming the file when a PNG cannot be read.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: spriteindex OUT.list PNG...\n");
        return 2;
    }
    std::string out = argv[1], tmp = out + ".tmp";
    std::ofstream idx(tmp);
    if (!idx) {
        std::fprintf(stderr, "spriteindex: cannot write %s\n", tmp.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::string file = argv[i];
        SDL_Surface* loaded = IMG_Load(file.c_str());
        SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        if (!s) {
            std::fprintf(stderr, "spriteindex: %s: cannot read the PNG (%s)\n", file.c_str(), IMG_GetError());
            return 1;
        }
        bool opaque = true;
        int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
        for (int y = 0; y < s->h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                uint32_t a = row[x] >> 24;
                if (a != 0xFF) opaque = false;
                if (a == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        size_t slash = file.find_last_of('/');
        std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
        name = name.substr(0, name.rfind(".png"));
        if (x1 < 0) x0 = y0 = 0, x1 = y1 = -1; // wholly transparent: an empty box
        idx << name << ' ' << s->w << ' ' << s->h << ' ' << x0 << ' ' << y0 << ' ' << (x1 - x0 + 1) << ' '
            << (y1 - y0 + 1) << ' ' << (opaque ? 1 : 0) << '\n';
        SDL_FreeSurface(s);
    }
    idx.close();
    if (!idx || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "spriteindex: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
