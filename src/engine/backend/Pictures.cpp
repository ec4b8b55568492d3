// Pictures: sprites decoded, texts rendered, both cached for a sink.
#include "Pictures.h"

#include "engine/Journal.h"
#include "engine/World.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <set>
#include <vector>

namespace pt {

// The one typeface of the game, shipped in the data folder.
constexpr const char* kFontFile = "fonts/DejaVuSans-Bold.ttf";

PictureStore::PictureStore() {
#ifdef __GLIBC__
    // Pictures come and go with scenes: a fixed threshold keeps every large one in memory of its
    // own, given back when it is freed (glibc's moving threshold put them in the heap after the
    // first free, where a tour of the levels left a third more memory behind).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    ttf_ = TTF_Init() == 0;
    if (!ttf_) logError(std::string("cannot start the font renderer: ") + TTF_GetError());
}

PictureStore::~PictureStore() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttf_) TTF_Quit();
}

// Frees the decoded sprites, all of them or those not in keep.
void PictureStore::releaseSprites(const std::set<std::string>* keep) {
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        if (keep && keep->count(it->first)) {
            ++it;
            continue;
        }
        if (it->second.ok) release(it->second.p);
        it = sprites_.erase(it);
    }
}

void PictureStore::prepare(const World& w, float scale) {
    scale = std::clamp(scale, 1.f / 16, 1.f);
    if (scale > scale_ * 1.5f || scale < scale_ / 1.5f) {
        releaseSprites(nullptr);
        scale_ = scale;
    }
    if (w.activeSceneName() != scene_) {
        scene_ = w.activeSceneName();
        std::set<std::string> keep;
        spritesInUse(w, keep);
        releaseSprites(&keep);
        dropUnusedTexts();
#ifdef __GLIBC__
        malloc_trim(0); // the small pictures' memory back to the system, not kept for later
#endif
    }
}

void PictureStore::releaseAll() {
    releaseSprites(nullptr);
    for (auto& [key, t] : texts_)
        if (t.ok) release(t.p);
    texts_.clear();
}

// True the first time a sprite fails to decode in this run: one warning, however many frames.
static bool reportBroken(const std::string& sprite) {
    static std::set<std::string> reported;
    return reported.insert(sprite).second;
}

const PictureStore::Picture* PictureStore::sprite(const SpriteUse& use) {
    auto [it, fresh] = sprites_.try_emplace(use.name);
    SpritePicture& sp = it->second;
    if (!fresh) return sp.ok ? &sp.p : nullptr;
    std::string file = assetPath("sprites/" + use.name + ".png");
    SDL_Surface* loaded = IMG_Load(file.c_str());
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (s && scale_ < 0.999f) { // smaller, filtered, once, rather than sampled down every frame
        int dw = std::max(1, int(std::ceil(float(s->w) * scale_))), dh = std::max(1, int(std::ceil(float(s->h) * scale_)));
        SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (d && SDL_SoftStretchLinear(s, nullptr, d, nullptr) == 0) {
            SDL_FreeSurface(s);
            s = d;
        } else if (d) {
            SDL_FreeSurface(d);
        }
    }
    if (!s) {
        if (reportBroken(use.name))
            logWarning("sprite '" + use.name + "' cannot be loaded from " + file + " (" + IMG_GetError() +
                       "); drawing a magenta box instead");
        return nullptr;
    }
    sp.p.opaque = use.opaque;
    sp.ok = adopt(s, sp.p);
    if (!sp.ok && reportBroken(use.name))
        logWarning("sprite '" + use.name + "': cannot make a texture (" + SDL_GetError() + ")");
    return sp.ok ? &sp.p : nullptr;
}

const PictureStore::Picture* PictureStore::text(const TextRun& t) {
    TextKey key{t.text, t.px, t.fill, t.outline, t.wrap, t.align};
    auto [it, fresh] = texts_.try_emplace(key);
    TextPicture& tp = it->second;
    tp.usedAt = frame_;
    if (!fresh) return tp.ok ? &tp.p : nullptr;
    SDL_Surface* s = render(key);
    tp.ok = s && adopt(s, tp.p);
    return tp.ok ? &tp.p : nullptr;
}

bool PictureStore::piece(const DrawList& l, const DrawCommand& c, Piece& out) {
    out = {nullptr, 0, 0, 1, 1, c.p0, c.p1, c.p2, c.color};
    if (c.kind == DrawCommand::Sprite) {
        const SpriteUse& use = l.sprites[c.ref];
        out.p = sprite(use);
        if (!out.p) {
            out.color = {1, 0, 1, c.color.a};
            return true;
        }
        float kx = float(out.p->w) / float(use.w), ky = float(out.p->h) / float(use.h);
        out.sx = c.sx * kx, out.sy = c.sy * ky, out.sw = c.sw * kx, out.sh = c.sh * ky;
    } else if (c.kind == DrawCommand::Text) {
        const TextRun& run = l.texts[c.ref];
        out.p = text(run);
        if (!out.p) return false;
        placeText(run, out.p->w, out.p->h, out.p0, out.p1, out.p2);
        out.sw = float(out.p->w), out.sh = float(out.p->h);
    }
    return true;
}

// Frees the rendered texts the last frame drawn did not show.
void PictureStore::dropUnusedTexts() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.usedAt >= frame_ - 1) {
            ++it;
            continue;
        }
        if (it->second.ok) release(it->second.p);
        it = texts_.erase(it);
    }
}

// Rendered texts not shown this frame go once the cache grows (a counting label makes many).
void PictureStore::endFrame() {
    ++frame_;
    if (texts_.size() > 128) dropUnusedTexts();
}

TTF_Font* PictureStore::font(int px, int outline) {
    auto key = std::pair{px, outline};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!fontLooked_) {
        fontLooked_ = true;
        fontFile_ = assetPath(kFontFile);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fontFile_, ec)) {
            logError("no font at " + fontFile_ + "; texts are not drawn");
            fontFile_.clear();
        }
    }
    TTF_Font* f = ttf_ && !fontFile_.empty() ? TTF_OpenFont(fontFile_.c_str(), px) : nullptr;
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    if (!f && ttf_ && !fontFile_.empty()) logError("cannot open the font " + fontFile_ + ": " + TTF_GetError());
    fonts_[key] = f;
    return f;
}

// Greedy word wrap of one paragraph to at most wrap pixels a line.
static std::vector<std::string> wrapLine(TTF_Font* f, const std::string& para, int wrap) {
    std::vector<std::string> out;
    std::string line;
    size_t i = 0;
    while (i <= para.size()) {
        size_t j = para.find(' ', i);
        if (j == std::string::npos) j = para.size();
        std::string word = para.substr(i, j - i);
        std::string tryLine = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        TTF_SizeUTF8(f, tryLine.c_str(), &w, &h);
        if (w > wrap && !line.empty()) {
            out.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        i = j + 1;
    }
    out.push_back(line);
    return out;
}

// The lines a text is drawn in: its own line breaks, then word wrap to wrap pixels.
static std::vector<std::string> layoutLines(TTF_Font* f, const std::string& text, int wrap) {
    std::vector<std::string> lines;
    for (size_t i = 0; i <= text.size();) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        for (auto& l : wrapLine(f, text.substr(i, j - i), wrap))
            lines.push_back(l);
        i = j + 1;
    }
    return lines;
}

// The width of a text's outline at a font size: measured and drawn alike.
static int outlinePx(int px) {
    return std::max(1, px / 14);
}

Vec2 PictureStore::measureText(const std::string& text, int px, bool outlined, int wrap, int& lineCount) {
    lineCount = 0;
    px = std::max(1, px);
    int outline = outlined ? outlinePx(px) : 0;
    TTF_Font* fill = font(px, 0);
    if (!fill) return {-1, -1};
    auto lines = layoutLines(fill, text, std::max(1, wrap));
    int width = 0;
    for (auto& l : lines) {
        int w = 0, h = 0;
        if (!l.empty()) TTF_SizeUTF8(fill, l.c_str(), &w, &h);
        width = std::max(width, w + 2 * outline);
    }
    lineCount = int(lines.size());
    int height = TTF_FontLineSkip(fill) * (lineCount - 1) + TTF_FontHeight(fill) + 2 * outline;
    return {float(width), float(height)};
}

// The run's lines, wrapped and aligned, outlined when it has an outline; null without a font.
SDL_Surface* PictureStore::render(const TextKey& key) {
    int outline = key.outline ? outlinePx(key.px) : 0;
    TTF_Font* fill = font(key.px, 0);
    TTF_Font* edge = outline ? font(key.px, outline) : nullptr;
    if (!fill || (outline && !edge)) return nullptr;

    std::vector<std::string> lines = layoutLines(fill, key.text, key.wrap);
    auto unpack = [](uint32_t c) { return SDL_Color{Uint8(c >> 24), Uint8(c >> 16), Uint8(c >> 8), Uint8(c)}; };
    std::vector<SDL_Surface*> rendered;
    int width = 1, skip = TTF_FontLineSkip(fill), lineH = TTF_FontHeight(fill) + 2 * outline;
    for (auto& l : lines) {
        SDL_Surface* s = nullptr;
        if (!l.empty()) {
            SDL_Surface* f = TTF_RenderUTF8_Blended(fill, l.c_str(), unpack(key.fill));
            s = edge && f ? TTF_RenderUTF8_Blended(edge, l.c_str(), unpack(key.outline)) : f;
            if (s && s != f) {
                SDL_Rect at{outline, outline, f->w, f->h};
                SDL_SetSurfaceBlendMode(f, SDL_BLENDMODE_BLEND);
                SDL_BlitSurface(f, nullptr, s, &at);
                SDL_FreeSurface(f);
            }
        }
        rendered.push_back(s);
        if (s) width = std::max(width, s->w);
    }
    int height = skip * int(lines.size() - 1) + lineH;
    SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (all) {
        SDL_FillRect(all, nullptr, 0);
        for (size_t i = 0; i < rendered.size(); ++i) {
            SDL_Surface* s = rendered[i];
            if (!s) continue;
            int x = key.align == 0 ? 0 : key.align == 2 ? width - s->w : (width - s->w) / 2;
            SDL_Rect at{x, int(i) * skip, s->w, s->h};
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE); // straight copy: no dark fringe
            SDL_BlitSurface(s, nullptr, all, &at);
        }
    }
    for (SDL_Surface* s : rendered)
        if (s) SDL_FreeSurface(s);
    return all;
}

} // namespace pt
