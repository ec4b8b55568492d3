// Pictures: sprites decoded, texts rendered, both cached for a sink.
#include "Pictures.h"

#include "engine/DataFolder.h"
#include "engine/Journal.h"
#include "engine/World.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <set>
#include <vector>

namespace pt {

PictureStore::PictureStore() {
    ttf_ = TTF_Init() == 0;
    if (!ttf_) logError(std::string("cannot start the font renderer: ") + TTF_GetError());
}

PictureStore::~PictureStore() {
    for (auto& sf : stack_)
        if (sf.face) TTF_CloseFont(sf.face);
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

SDL_Surface* decodePng(const std::string& file, std::string& err) {
    ReadResult r = readRegular(file, kMaxPictureBytes);
    if (r.status != ReadStatus::Ok) {
        err = r.status == ReadStatus::Missing ? "there is no such file" : r.why;
        return nullptr;
    }
    int w = 0, h = 0;
    if (!pngSize(r.text, w, h)) {
        err = "it is not a PNG";
        return nullptr;
    }
    if (err = pictureSizeProblem(w, h); !err.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(r.text.data(), int(r.text.size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!s) err = printable(IMG_GetError());
    return s;
}

// A copy of s (freed) at w x h, filtered; s itself when that cannot be made.
static SDL_Surface* shrunk(SDL_Surface* s, int w, int h) {
    SDL_Surface* d = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (d && SDL_SoftStretchLinear(s, nullptr, d, nullptr) == 0) {
        SDL_FreeSurface(s);
        return d;
    }
    if (d) SDL_FreeSurface(d);
    return s;
}

// The sprite sets made at build time besides the reference one (PT_SPRITE_SCALES in
// cmake/DataFolder.cmake): sprites/<scale>x/NAME.png, rasterised from the drawing at that scale.
static constexpr float kSpriteSets[] = {0.5f};

// The set a target scale decodes from: the smallest that is at least as large (a picture is
// shrunk, never enlarged), the reference set when none is.
static float spriteSetFor(float scale) {
    float best = 1;
    for (float set : kSpriteSets)
        if (set >= scale - 1e-3f && set < best) best = set;
    return best;
}

static std::string setFolder(float set) {
    char name[32];
    std::snprintf(name, sizeof name, "sprites/%gx", double(set));
    return name;
}

PictureStore::Decoded PictureStore::decodeSprite(const std::string& name, float scale, bool sets) {
    Decoded d;
    try {
        d.file = namedAsset("sprites", name, ".png");
    } catch (const std::invalid_argument& e) {
        d.err = e.what();
        d.badName = true;
        return d;
    }
    float set = sets ? spriteSetFor(scale) : 1.f;
    if (set < 1) { // the smaller set's file, when this data folder has it
        std::string small = namedAsset(setFolder(set).c_str(), name, ".png"), err;
        if (SDL_Surface* s = decodePng(small, err)) {
            d.surface = s;
            d.fromScale = set;
        }
    }
    if (!d.surface) {
        d.surface = decodePng(d.file, d.err);
        // A data folder whose pictures are smaller than the index's reference sizes (the web's
        // half-size set) says so by their width: shrunk from what they are, not from the reference.
        const SpriteInfo& info = SpriteCatalog::shared().find(name);
        if (d.surface && info.ok() && d.surface->w < info.w)
            d.fromScale = float(d.surface->w) / float(info.w);
    }
    // Smaller still, filtered, once, rather than sampled down every frame.
    if (SDL_Surface* s = d.surface; s && scale < d.fromScale - 1e-3f) {
        float k = scale / d.fromScale;
        d.surface = shrunk(s, std::max(1, int(std::ceil(float(s->w) * k))),
                           std::max(1, int(std::ceil(float(s->h) * k))));
    }
    return d;
}

void PictureStore::decodeAhead(const DrawList& l) {
    std::vector<const SpriteUse*> todo;
    std::set<std::string> seen;
    for (const SpriteUse& use : l.sprites)
        if (!sprites_.count(use.name) && seen.insert(use.name).second) todo.push_back(&use);
    if (todo.size() < 2) return; // one is decoded where it is drawn
    // The decoder's own set-up and the sprite index are not for several threads at once: made
    // here, once.
    static const bool pngReady = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)pngReady;
    (void)SpriteCatalog::shared();
    std::vector<Decoded> out(todo.size());
    std::atomic<size_t> next{0};
    float scale = scale_;
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < todo.size();)
            out[i] = decodeSprite(todo[i]->name, scale, sets_);
    };
    size_t n = std::min<size_t>(todo.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < n; ++i)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < todo.size(); ++i)
        finishSprite(*todo[i], std::move(out[i]));
}

const PictureStore::Picture* PictureStore::sprite(const SpriteUse& use) {
    if (auto it = sprites_.find(use.name); it != sprites_.end())
        return it->second.ok ? &it->second.p : nullptr;
    return finishSprite(use, decodeSprite(use.name, scale_, sets_));
}

const PictureStore::Picture* PictureStore::finishSprite(const SpriteUse& use, Decoded d) {
    SpritePicture& sp = sprites_[use.name];
    SDL_Surface* s = d.surface;
    if (d.badName) {
        if (reportBroken(use.name))
            logWarning(std::string("sprite ") + d.err + "; drawing a magenta box instead");
        return nullptr;
    }
    if (!s) {
        if (reportBroken(use.name))
            logWarning("sprite '" + printable(use.name) + "' cannot be loaded from " + d.file + " (" + d.err +
                       "); drawing a magenta box instead");
        return nullptr;
    }
    if (int most = maxSide(); s->w > most || s->h > most) { // what fits is drawn, and said
        float k = float(most) / float(std::max(s->w, s->h));
        int w0 = s->w, h0 = s->h;
        s = shrunk(s, std::max(1, int(float(s->w) * k)), std::max(1, int(float(s->h) * k)));
        if (reportBroken(use.name))
            logWarning("sprite '" + use.name + "' is " + std::to_string(w0) + " x " + std::to_string(h0) +
                       " pixels, more than the largest picture here (" + std::to_string(most) +
                       " a side); drawn from a copy of " + std::to_string(s->w) + " x " +
                       std::to_string(s->h));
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

// ---- texts: the font stack, right-to-left runs, line breaks ----

namespace {

// One character of a UTF-8 text and where it starts; bytes that do not decode read as U+FFFD.
struct Char {
    char32_t c;
    size_t at, len;
};

std::vector<Char> decode(const std::string& s) {
    std::vector<Char> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char x = static_cast<unsigned char>(s[i + k]);
            ok = (x >> 6) == 2;
            c = (c << 6) | (x & 0x3f);
        }
        if (!ok) {
            out.push_back({0xFFFD, i, 1});
            ++i;
            continue;
        }
        out.push_back({c, i, n});
        i += n;
    }
    return out;
}

bool rightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Letters and digits that keep their left-to-right order inside a right-to-left line (numbers,
// a Latin name).
bool leftToRight(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0x24F) || (c >= 0x0400 && c <= 0x04FF) || (c >= 0x0660 && c <= 0x0669);
}

// Scripts written without spaces: a line may break between any two of their characters.
bool unspaced(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// What may not begin a line (closing marks, small kana, the long vowel) or end one (openings).
bool noLineStart(char32_t c) {
    static const std::u32string marks =
        U"、。，．！？）」』】〕〉》ー・：；ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ!?.,:;)";
    return marks.find(c) != std::u32string::npos;
}
bool noLineEnd(char32_t c) {
    static const std::u32string marks = U"「『（【〔〈《(";
    return marks.find(c) != std::u32string::npos;
}

// The characters of a UTF-8 text the other way round.
std::string reversed(const std::string& s) {
    std::string out;
    auto chars = decode(s);
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out += s.substr(it->at, it->len);
    return out;
}

} // namespace

// The stack of fonts, read once from fonts/stack.list: a text is drawn by the first that has every
// one of its characters, at its size scaled by the font's own factor.
// A font problem is said once a run, however many sinks (a window, a screenshot, a measure) meet it.
static void fontError(const std::string& text) {
    static std::set<std::string> told;
    if (told.insert(text).second) logError(text);
}

// Each font file is read once, through the checked reader (a FIFO in its place must not hang the
// game); every size is opened from those bytes.
void PictureStore::lookForFonts() {
    if (fontLooked_) return;
    fontLooked_ = true;
    std::string list = assetPath("fonts/stack.list");
    ReadResult listed = readRegular(list, kMaxDataJsonBytes);
    std::istringstream in(listed.status == ReadStatus::Ok ? listed.text : std::string());
    // "FILE SCALE" a line: the font, and its size against the nominal one.
    std::string name;
    float scale = 1;
    while (in >> name >> scale) {
        try {
            stack_.push_back({namedAsset("fonts", name, ""), std::clamp(scale, 0.25f, 4.f), {}, false});
        } catch (const std::invalid_argument& e) {
            fontError(list + ": font " + e.what() + "; texts are not drawn");
            stack_.clear();
            return;
        }
    }
    if (stack_.empty()) {
        fontError("no fonts listed in " + list +
                  (listed.status == ReadStatus::Ok || listed.status == ReadStatus::Missing
                       ? ""
                       : " (" + listed.why + ")") +
                  "; texts are not drawn");
        return;
    }
    for (auto& f : stack_) {
        ReadResult r = readRegular(f.file, kMaxFontBytes);
        if (r.status != ReadStatus::Ok) {
            fontError("no font at " + f.file + " (" +
                      (r.status == ReadStatus::Missing ? std::string("there is no such file") : r.why) +
                      "); texts are not drawn");
            stack_.clear();
            return;
        }
        f.bytes = std::move(r.text);
    }
}

size_t PictureStore::fontFor(const std::string& text) {
    lookForFonts();
    auto chars = decode(text);
    for (size_t i = 0; i < stack_.size(); ++i) {
        TTF_Font* probe = face(i);
        bool all = probe != nullptr;
        for (size_t k = 0; all && k < chars.size(); ++k)
            all = chars[k].c == '\n' || TTF_GlyphIsProvided32(probe, Uint32(chars[k].c));
        if (all) return i;
    }
    return 0;
}

std::vector<uint32_t> PictureStore::missingGlyphs(const std::string& text) {
    std::vector<uint32_t> out;
    lookForFonts();
    if (stack_.empty()) return out;
    TTF_Font* f = face(fontFor(text));
    if (!f) return out;
    for (auto& ch : decode(text))
        if (ch.c != '\n' && !TTF_GlyphIsProvided32(f, Uint32(ch.c)) &&
            std::find(out.begin(), out.end(), uint32_t(ch.c)) == out.end())
            out.push_back(uint32_t(ch.c));
    return out;
}

// Each file is opened once (SDL_ttf sets a font's size after it is opened, from 2.0.18, which
// the build asks for); a use sets its size, outline and direction, and only what differs,
// since changing one empties SDL_ttf's glyph cache.
// A font of the stack opened from its bytes at a size; null when it is no font (said once, and
// not tried again).
static TTF_Font* openFont(const std::string& bytes, const std::string& file, int size, bool& broken) {
    if (broken) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!f) {
        broken = true;
        fontError("cannot open the font " + file + ": " + printable(TTF_GetError()) +
                  "; its texts are not drawn");
    }
    return f;
}

TTF_Font* PictureStore::face(size_t which) {
    lookForFonts();
    if (which >= stack_.size() || !ttf_) return nullptr;
    StackFont& sf = stack_[which];
    if (!sf.face) {
        sf.size = 16;
        sf.face = openFont(sf.bytes, sf.file, sf.size, sf.broken);
    }
    return sf.face;
}

// Shaping by HarfBuzz, which joins Arabic letters and lays a run out right to left.
void PictureStore::setDirection(TTF_Font* f, bool rtl, bool wasRtl) {
    bool shaped = TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR) == 0;
    // Back from Arabic: the script is HarfBuzz's guess again, as for a font never set to one.
    if (rtl || wasRtl) shaped = TTF_SetFontScriptName(f, rtl ? "Arab" : "Zzzz") == 0 && shaped;
    if (!shaped && rtl && !unshapedSaid_) {
        unshapedSaid_ = true;
        logWarning("the font renderer has no text shaping (SDL_ttf without HarfBuzz): "
                   "right-to-left texts are drawn unjoined");
    }
}

TTF_Font* PictureStore::font(size_t which, int px, int outline, bool rtl) {
    lookForFonts();
    if (which >= stack_.size()) return nullptr;
    int size = std::max(1, int(std::lround(float(px) * stack_[which].scale)));
    TTF_Font* f = face(which);
    if (!f) return nullptr;
    StackFont& sf = stack_[which];
    if (sf.size != size) {
        if (TTF_SetFontSize(f, size) != 0) return nullptr;
        sf.size = size;
    }
    if (sf.outline != outline) {
        TTF_SetFontOutline(f, outline);
        sf.outline = outline;
    }
    if (sf.rtl != int(rtl)) {
        setDirection(f, rtl, sf.rtl == 1);
        sf.rtl = int(rtl);
    }
    return f;
}

// A line in drawing order, left to right: one run, or for a right-to-left line its runs of
// either direction, the left-to-right ones (numbers, Latin names) kept in their own order.
std::vector<PictureStore::Run> PictureStore::runsOf(const std::string& line) {
    auto chars = decode(line);
    bool rtl = false;
    for (auto& c : chars)
        rtl = rtl || rightToLeft(c.c);
    if (!rtl) return {{line, false}};
    // Each character's direction; a space or a mark between two left-to-right ones joins them.
    std::vector<int> dir(chars.size(), 0); // 1 left to right, -1 right to left, 0 either
    for (size_t i = 0; i < chars.size(); ++i)
        dir[i] = leftToRight(chars[i].c) ? 1 : rightToLeft(chars[i].c) ? -1 : 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (dir[i] != 0) continue;
        size_t j = i;
        while (j < chars.size() && dir[j] == 0)
            ++j;
        int d = i > 0 && j < chars.size() && dir[i - 1] == 1 && dir[j] == 1 ? 1 : -1;
        for (size_t k = i; k < j; ++k)
            dir[k] = d;
        i = j - 1;
    }
    std::vector<Run> logical;
    for (size_t i = 0; i < chars.size();) {
        size_t j = i;
        while (j < chars.size() && dir[j] == dir[i])
            ++j;
        size_t to = j < chars.size() ? chars[j].at : line.size();
        logical.push_back({line.substr(chars[i].at, to - chars[i].at), dir[i] < 0});
        i = j;
    }
    return {logical.rbegin(), logical.rend()};
}

int PictureStore::lineWidth(size_t which, int px, const std::string& line) {
    int width = 0;
    for (auto& r : runsOf(line)) {
        int w = 0, h = 0;
        if (TTF_Font* f = font(which, px, 0, r.rtl); f && !r.text.empty())
            TTF_SizeUTF8(f, r.text.c_str(), &w, &h);
        width += w;
    }
    return width;
}

// Line breaks of one paragraph: after spaces, and between characters of scripts written without
// them (not before a closing mark, not after an opening one); greedy, to at most wrap pixels a
// line. Spaces at a break are dropped.
std::vector<std::string> PictureStore::wrapLine(size_t which, int px, const std::string& para, int wrap) {
    auto chars = decode(para);
    std::vector<std::string> pieces; // the smallest parts a line is made of
    size_t from = 0;
    for (size_t i = 0; i + 1 < chars.size(); ++i) {
        char32_t a = chars[i].c, b = chars[i + 1].c;
        bool cut = (a == ' ' && b != ' ') ||
                   ((unspaced(a) || unspaced(b)) && a != ' ' && b != ' ' && !noLineStart(b) && !noLineEnd(a));
        if (cut) {
            pieces.push_back(para.substr(from, chars[i + 1].at - from));
            from = chars[i + 1].at;
        }
    }
    pieces.push_back(para.substr(from));
    auto trimEnd = [](std::string s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    };
    std::vector<std::string> out;
    std::string line;
    for (auto& piece : pieces) {
        std::string tryLine = line + piece;
        if (!line.empty() && lineWidth(which, px, trimEnd(tryLine)) > wrap) {
            out.push_back(trimEnd(line));
            line = piece;
        } else {
            line = tryLine;
        }
    }
    out.push_back(trimEnd(line));
    return out;
}

// The lines a text is drawn in: its own line breaks, then wrapped to wrap pixels.
std::vector<std::string> PictureStore::layoutLines(size_t which, int px, const std::string& text, int wrap) {
    std::vector<std::string> lines;
    for (size_t i = 0; i <= text.size();) {
        size_t j = text.find('\n', i);
        if (j == std::string::npos) j = text.size();
        for (auto& l : wrapLine(which, px, text.substr(i, j - i), wrap))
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
    size_t which = fontFor(text);
    TTF_Font* fill = font(which, px, 0, false);
    if (!fill) return {-1, -1};
    auto lines = layoutLines(which, px, text, std::max(1, wrap));
    int width = 0;
    for (auto& l : lines)
        width = std::max(width, (l.empty() ? 0 : lineWidth(which, px, l)) + 2 * outline);
    lineCount = int(lines.size());
    fill = font(which, px, 0, false); // the measures above may have set it right to left
    int height = TTF_FontLineSkip(fill) * (lineCount - 1) + TTF_FontHeight(fill) + 2 * outline;
    // The height its ink needs, centred in a box as it is drawn: a font's line leaves room for
    // marks and letters this text may not have (Arabic's stacked vowels), which draw nothing.
    int top = 0, bottom = 0; // the ink's highest and lowest point above the baseline
    bool ink = false;
    for (auto& ch : decode(text)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (ch.c == '\n' || ch.c == ' ' ||
            TTF_GlyphMetrics32(fill, Uint32(ch.c), &minx, &maxx, &miny, &maxy, &advance) != 0)
            continue;
        top = ink ? std::max(top, maxy) : maxy;
        bottom = ink ? std::min(bottom, miny) : miny;
        ink = true;
    }
    if (ink) {
        float centre = float(height) / 2, ascent = float(TTF_FontAscent(fill) + outline);
        float inkTop = ascent - float(top + outline);
        float inkBottom = ascent + float(TTF_FontLineSkip(fill) * (lineCount - 1) - bottom + outline);
        height = int(std::ceil(2 * std::max(centre - inkTop, inkBottom - centre)));
    }
    return {float(width), float(height)};
}

// One line drawn: its runs side by side, each filled and outlined; null for an empty line.
SDL_Surface* PictureStore::renderLine(size_t which, int px, int outline, const std::string& line,
                                      SDL_Color fillColor, SDL_Color edgeColor) {
    std::vector<SDL_Surface*> parts;
    int width = 0, height = 0;
    for (auto& r : runsOf(line)) {
        if (r.text.empty()) continue;
        // The fill, then the outline: one font set for each in turn.
        TTF_Font* fill = font(which, px, 0, r.rtl);
        if (!fill) continue;
        // Without shaping, a right-to-left run at least reads in its order (its letters unjoined).
        std::string text = r.rtl && unshapedSaid_ ? reversed(r.text) : r.text;
        SDL_Surface* f = TTF_RenderUTF8_Blended(fill, text.c_str(), fillColor);
        TTF_Font* edge = outline && f ? font(which, px, outline, r.rtl) : nullptr;
        SDL_Surface* s = edge ? TTF_RenderUTF8_Blended(edge, text.c_str(), edgeColor) : f;
        if (s && s != f) {
            SDL_Rect at{outline, outline, f->w, f->h};
            SDL_SetSurfaceBlendMode(f, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(f, nullptr, s, &at);
            SDL_FreeSurface(f);
        } else if (!s && f) {
            SDL_FreeSurface(f);
        }
        if (!s) continue;
        parts.push_back(s);
        width += s->w - (parts.size() > 1 ? 2 * outline : 0); // the outline's margin once
        height = std::max(height, s->h);
    }
    if (parts.size() == 1) return parts[0];
    SDL_Surface* all = parts.empty()
                           ? nullptr
                           : SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (all) {
        SDL_FillRect(all, nullptr, 0);
        int x = 0;
        for (SDL_Surface* p : parts) {
            SDL_Rect at{x, 0, p->w, p->h};
            SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(p, nullptr, all, &at);
            x += p->w - 2 * outline;
        }
    }
    for (SDL_Surface* p : parts)
        SDL_FreeSurface(p);
    return all;
}

// The run's lines, wrapped and aligned, outlined when it has an outline; null without a font.
SDL_Surface* PictureStore::render(const TextKey& key) {
    int outline = key.outline ? outlinePx(key.px) : 0;
    size_t which = fontFor(key.text);
    if (outline && !font(which, key.px, outline, false)) return nullptr;
    TTF_Font* fill = font(which, key.px, 0, false);
    if (!fill) return nullptr;
    int skip = TTF_FontLineSkip(fill), lineH = TTF_FontHeight(fill) + 2 * outline;

    std::vector<std::string> lines = layoutLines(which, key.px, key.text, key.wrap);
    auto unpack = [](uint32_t c) {
        return SDL_Color{Uint8(c >> 24), Uint8(c >> 16), Uint8(c >> 8), Uint8(c)};
    };
    std::vector<SDL_Surface*> rendered;
    int width = 1;
    for (auto& l : lines) {
        SDL_Surface* s = l.empty()
                             ? nullptr
                             : renderLine(which, key.px, outline, l, unpack(key.fill), unpack(key.outline));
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
