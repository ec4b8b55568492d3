// pt_empty_window: the smallest SDL program that shows a frame, as a yardstick for the game's
// start: opens a window of the game's size, clears it, presents once, prints "presented NS"
// (steady clock) and exits. PAIRTALES_PRESENT=software presents through the window surface
// instead of a renderer.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    if (!w) return 1;
    const char* how = std::getenv("PAIRTALES_PRESENT");
    if (how && std::strcmp(how, "software") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (!s) return 1;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_UpdateWindowSurface(w);
    } else {
        SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!r) r = SDL_CreateRenderer(w, -1, 0);
        if (!r) return 1;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
    }
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("presented %lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::fflush(stdout);
    std::_Exit(0);
}
