// Offscreen frames: an ARGB surface and its software sink, made on the first draw.
#include "Offscreen.h"

#include "SoftSink.h"

#include "engine/Checked.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace pt {

// Holds what a frame builds up lazily: the sink appears at the first measuring or drawing, the
// surface at the first draw. Both then stay for later calls, except that resize drops the surface.
struct OffscreenFrame::Impl {
    int w, h, threads;
    SDL_Surface* surface = nullptr;
    std::unique_ptr<SoftSink> sink;
    DrawList list;
    SoftSink& sinkOnce() {
        if (!sink) sink = std::make_unique<SoftSink>(threads);
        return *sink;
    }
    ~Impl() {
        // Reset by hand because members are destroyed only after this body, which would leave the
        // sink alive after its surface is freed.
        sink.reset();
        if (surface) SDL_FreeSurface(surface);
    }
};

OffscreenFrame::OffscreenFrame(int width, int height, int threads) : impl_(std::make_unique<Impl>()) {
    impl_->w = width;
    impl_->h = height;
    // hardware_concurrency may return 0 when the count is unknown, so the clamp gives at least one
    // band; a machine with 16 threads gets 8.
    impl_->threads = threads > 0 ? threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
OffscreenFrame::~OffscreenFrame() = default;

std::vector<uint32_t> OffscreenFrame::missingGlyphs(const std::string& text) {
    return impl_->sinkOnce().missingGlyphs(text);
}

// Measuring needs only the sink's fonts, not the surface.
Vec2 OffscreenFrame::measureText(const std::string& text, int fontSize, bool outlined, float boxWidth,
                                 int& lineCount) {
    lineCount = 0;
    return impl_->sinkOnce().measureText(text, fontSize, outlined, int(std::lround(boxWidth)), lineCount);
}

void OffscreenFrame::resize(int width, int height) {
    Impl& m = *impl_;
    // The same size keeps the surface, and with it the pixels of the last draw.
    if (width == m.w && height == m.h) return;
    if (m.surface) SDL_FreeSurface(m.surface);
    // A null surface makes the next draw create one of the new size; until then picture() is empty
    // and savePng fails.
    m.surface = nullptr;
    m.w = width;
    m.h = height;
}

bool OffscreenFrame::draw(const World& w, std::string& err) {
    Impl& m = *impl_;
    if (!m.surface) m.surface = SDL_CreateRGBSurfaceWithFormat(0, m.w, m.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!m.surface) {
        err = std::string("cannot make a surface to draw into: ") + SDL_GetError();
        return false;
    }
    m.sinkOnce();
    // The world's own layout when it is laid out at this size, else this size without insets.
    Viewport vp = w.screen.targetW == m.w && w.screen.targetH == m.h ? w.screen : Viewport::fit(m.w, m.h);
    // The list is built first, as the sink is prepared at the scale of the viewport stored in it.
    buildDrawList(w, vp, SpriteCatalog::shared(), m.list);
    m.sink->prepare(w, m.list.viewport.scale);
    m.sink->draw(m.list, {static_cast<uint32_t*>(m.surface->pixels), m.surface->w, m.surface->h,
                          m.surface->pitch / 4});
    return true;
}

bool OffscreenFrame::savePng(const std::string& file, std::string& err) const {
    if (!impl_->surface) {
        err = "nothing drawn yet";
        return false;
    }
    return writePng(impl_->surface, file, err);
}

bool writePng(SDL_Surface* surface, const std::string& file, std::string& err) {
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        err = std::string("cannot encode the PNG: ") + SDL_GetError();
        return false;
    }
    // A write-only stream that appends to bytes.
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    // Answers only the question of the current position (offset 0 from RW_SEEK_CUR), which is the
    // number of bytes written so far; a real seek fails.
    rw->seek = [](SDL_RWops* c, Sint64 offset, int whence) -> Sint64 {
        if (offset != 0 || whence != RW_SEEK_CUR) return -1;
        return Sint64(static_cast<std::string*>(c->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t n) -> size_t {
        static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(p), size * n);
        return n;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    // The last argument hands the stream over: the library closes it, which runs the close
    // callback above and frees it, on failure too.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) {
        err = std::string("cannot encode the PNG: ") + IMG_GetError();
        return false;
    }
    std::string why;
    // The file is touched only once the whole PNG is encoded, so a failed encoding leaves an
    // existing file as it was.
    if (!writeWholeFile(file, bytes, why)) {
        err = "cannot write " + file + ": " + why;
        return false;
    }
    return true;
}

static void copyPixels(SDL_Surface* s, Picture& out) {
    out.width = s->w;
    out.height = s->h;
    out.pixels.resize(size_t(s->w) * size_t(s->h));
    SDL_LockSurface(s);
    // Copied row by row, since a surface's pitch may be wider than its 4 bytes per pixel times the
    // width.
    for (int y = 0; y < s->h; ++y)
        SDL_memcpy(&out.pixels[size_t(y) * size_t(s->w)], static_cast<const Uint8*>(s->pixels) + y * s->pitch,
                   size_t(s->w) * 4);
    SDL_UnlockSurface(s);
}

Picture OffscreenFrame::picture() const {
    Picture p;
    if (impl_->surface) copyPixels(impl_->surface, p);
    return p;
}

bool loadPng(const std::string& file, Picture& out, std::string& err) {
    std::string why;
    SDL_Surface* s = decodePng(file, why);
    if (!s) {
        err = "cannot read " + file + ": " + why;
        return false;
    }
    copyPixels(s, out);
    SDL_FreeSurface(s);
    return true;
}

} // namespace pt
