// SoftRaster: scanline spans of affine quads, nearest texel, straight alpha over an opaque frame;
// translucent and tinted spans four pixels at a time where SSE2 is (the same sums, the same bytes).
#include "SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pt::soft {

void fill(const Frame& f, Rect r, uint32_t argb) {
    int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    int x1 = std::min(f.w, r.x + r.w), y1 = std::min(f.h, r.y + r.h);
    for (int y = y0; y < y1; ++y)
        std::fill(f.px + size_t(y) * size_t(f.pitch) + x0, f.px + size_t(y) * size_t(f.pitch) + x1, argb);
}

// s over d, both 0xAARRGGBB, with alpha a (0..255); the frame stays opaque.
static inline uint32_t over(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t na = 255 - a;
    uint32_t rb = ((s & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x800080u) >> 8;
    uint32_t g = ((s & 0x00FF00u) * a + (d & 0x00FF00u) * na + 0x008000u) >> 8;
    return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// x * y / 255 for bytes, rounded.
static inline uint32_t mul255(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

enum class Kind { Solid, Copy, Plain, Tinted };

#ifdef __SSE2__
// x / 255 in each 16-bit lane, rounded, for x up to 255 * 255.
static inline __m128i div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// A tinted texel over d: all four channels at once, one per 16-bit lane.
static inline void putTinted(uint32_t& d, uint32_t s, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    __m128i s16 = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s)), zero), tint));
    int a = _mm_extract_epi16(s16, 3);
    if (a == 0) return;
    if (a == 255) {
        d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s16, zero))) | 0xFF000000u;
        return;
    }
    __m128i a16 = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d)), zero);
    __m128i mix = _mm_add_epi16(_mm_mullo_epi16(s16, a16),
                                _mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a16)));
    d = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(div255(mix), zero))) | 0xFF000000u;
}

// Four straight-alpha texels s over four pixels: a transparent texel leaves its pixel, an opaque
// one replaces it, and the others mix, two pixels (one half) at a time, as
// round(s * a + d * (255 - a)) in each channel's 16-bit lane.
template <class Round> static inline void over4(uint32_t* d, __m128i s, Round round) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(int(0xFF000000u));
    __m128i a = _mm_srli_epi32(s, 24);
    __m128i none = _mm_cmpeq_epi32(a, zero), all = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
    if (_mm_movemask_epi8(none) == 0xFFFF) return;
    __m128i opaque = _mm_or_si128(s, full);
    if (_mm_movemask_epi8(all) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), opaque);
        return;
    }
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i c255 = _mm_set1_epi16(255);
    auto half = [&](__m128i s16, __m128i d16) {
        __m128i a16 =
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return round(
            _mm_add_epi16(_mm_mullo_epi16(s16, a16), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16))));
    };
    __m128i mixed = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(dv, zero)),
                                     half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(dv, zero)));
    mixed = _mm_or_si128(mixed, full);
    __m128i out = _mm_or_si128(_mm_and_si128(all, opaque), _mm_andnot_si128(all, mixed));
    out = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// Four straight-alpha texels over four pixels, as put<Kind::Plain> does each (the same sums, so
// the same bytes): over()'s (x + 128) >> 8.
static inline void plain4(uint32_t* d, __m128i s) {
    over4(d, s, [](__m128i x) { return _mm_srli_epi16(_mm_add_epi16(x, _mm_set1_epi16(128)), 8); });
}

// Four texels tinted and drawn over four pixels, as putTinted does each (the same sums, so the
// same bytes): div255. tint holds b, g, r, a twice.
static inline void tinted4(uint32_t* d, __m128i s, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) return;
    // The tinted texels, straight alpha (each lane at most 255, so packing loses nothing).
    __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), tint));
    __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), tint));
    over4(d, _mm_packus_epi16(lo, hi), div255);
}

// Four texels of a Plain or Tinted span over four pixels.
template <Kind K> static inline void put4(uint32_t* d, __m128i s, __m128i tint) {
    if constexpr (K == Kind::Plain) {
        (void)tint;
        plain4(d, s);
    } else {
        tinted4(d, s, tint);
    }
}
#endif

// One pixel of a textured span: s is the texel.
template <Kind K> static inline void put(uint32_t& d, uint32_t s, const Quad& q) {
#ifdef __SSE2__
    if constexpr (K == Kind::Tinted) {
        if ((s >> 24) == 0) return;
        putTinted(d, s, _mm_setr_epi16(q.b, q.g, q.r, q.a, 0, 0, 0, 0));
        return;
    }
#endif
    if constexpr (K == Kind::Copy) {
        d = s | 0xFF000000u;
    } else {
        uint32_t a = s >> 24;
        if (a == 0) return;
        if constexpr (K == Kind::Tinted) {
            a = mul255(a, q.a);
            s = mul255((s >> 16) & 255, q.r) << 16 | mul255((s >> 8) & 255, q.g) << 8 | mul255(s & 255, q.b);
        }
        if (a == 0) return;
        d = a == 255 ? (s | 0xFF000000u) : over(s, d, a);
    }
}

struct Walk {
    int32_t tu, tv, du, dv; // 16.16 texel position and step
    int umin, umax, vmin, vmax;
    // The walk is straight, so both ends inside the texels means every step is.
    bool inside(int n) const {
        auto in = [](int32_t t, int lo, int hi) { return (t >> 16) >= lo && (t >> 16) <= hi; };
        int32_t k = n - 1;
        return in(tu, umin, umax) && in(tv, vmin, vmax) && in(tu + du * k, umin, umax) &&
               in(tv + dv * k, vmin, vmax);
    }
};

template <Kind K> static void span(uint32_t* d, int n, const Quad& q, Walk w) {
    if constexpr (K == Kind::Solid) {
        uint32_t s = uint32_t(q.r) << 16 | uint32_t(q.g) << 8 | q.b;
        if (q.a == 255)
            std::fill(d, d + n, 0xFF000000u | s);
        else
            for (int i = 0; i < n; ++i)
                d[i] = over(s, d[i], q.a);
    } else {
        const Image& im = *q.img;
#ifdef __SSE2__
        // Four pixels at a time where a texel's alpha decides per pixel.
        constexpr bool kFour = K == Kind::Plain || K == Kind::Tinted;
        const __m128i tint = _mm_setr_epi16(q.b, q.g, q.r, q.a, q.b, q.g, q.r, q.a);
#endif
        if (w.dv == 0) {
            // Upright: one texel row for the whole span.
            const uint32_t* row = im.px + size_t(std::clamp(w.tv >> 16, w.vmin, w.vmax)) * size_t(im.pitch);
            if (w.du == 65536) { // and unscaled: texels in step with pixels
                int u = std::clamp(w.tu >> 16, w.umin, w.umax);
                n = std::min(n, w.umax - u + 1);
                int i = 0;
#ifdef __SSE2__
                if constexpr (kFour)
                    for (; i + 4 <= n; i += 4)
                        put4<K>(d + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + u + i)), tint);
#endif
                for (; i < n; ++i)
                    put<K>(d[i], row[u + i], q);
                return;
            }
            if (w.inside(n)) {
                int i = 0;
#ifdef __SSE2__
                if constexpr (kFour)
                    for (; i + 4 <= n; i += 4, w.tu += 4 * w.du)
                        put4<K>(d + i,
                                _mm_setr_epi32(int(row[w.tu >> 16]), int(row[(w.tu + w.du) >> 16]),
                                               int(row[(w.tu + 2 * w.du) >> 16]),
                                               int(row[(w.tu + 3 * w.du) >> 16])),
                                tint);
#endif
                for (; i < n; ++i, w.tu += w.du)
                    put<K>(d[i], row[w.tu >> 16], q);
            } else
                for (int i = 0; i < n; ++i, w.tu += w.du)
                    put<K>(d[i], row[std::clamp(w.tu >> 16, w.umin, w.umax)], q);
            return;
        }
        if (w.inside(n)) {
            auto at = [&](int32_t tu, int32_t tv) {
                return im.px[size_t(tv >> 16) * size_t(im.pitch) + size_t(tu >> 16)];
            };
            int i = 0;
#ifdef __SSE2__
            if constexpr (kFour)
                for (; i + 4 <= n; i += 4, w.tu += 4 * w.du, w.tv += 4 * w.dv)
                    put4<K>(d + i,
                            _mm_setr_epi32(int(at(w.tu, w.tv)), int(at(w.tu + w.du, w.tv + w.dv)),
                                           int(at(w.tu + 2 * w.du, w.tv + 2 * w.dv)),
                                           int(at(w.tu + 3 * w.du, w.tv + 3 * w.dv))),
                            tint);
#endif
            for (; i < n; ++i, w.tu += w.du, w.tv += w.dv)
                put<K>(d[i], at(w.tu, w.tv), q);
            return;
        }
        for (int i = 0; i < n; ++i, w.tu += w.du, w.tv += w.dv) {
            int u = std::clamp(w.tu >> 16, w.umin, w.umax), v = std::clamp(w.tv >> 16, w.vmin, w.vmax);
            put<K>(d[i], im.px[size_t(v) * size_t(im.pitch) + size_t(u)], q);
        }
    }
}

// Pixel-centre range [lo, hi) of x where lo <= k x + c < hi... for the unit interval of one
// quad coordinate; narrows [xa, xb).
static void narrow(double k, double c, double& xa, double& xb) {
    if (std::fabs(k) < 1e-12) {
        if (c < 0 || c >= 1) xb = xa; // never inside
        return;
    }
    double e0 = (0 - c) / k, e1 = (1 - c) / k;
    if (e0 > e1) std::swap(e0, e1);
    xa = std::max(xa, e0);
    xb = std::min(xb, e1);
}

static void drawQuad(const Frame& f, const Quad& q, int band0, int band1) {
    double ex = q.x1 - q.x0, ey = q.y1 - q.y0, fx = q.x2 - q.x0, fy = q.y2 - q.y0;
    double det = ex * fy - ey * fx;
    if (std::fabs(det) < 1e-6) return;
    float xs[4] = {q.x0, q.x1, q.x2, q.x1 + q.x2 - q.x0}, ys[4] = {q.y0, q.y1, q.y2, q.y1 + q.y2 - q.y0};
    int bx0 = int(std::floor(*std::min_element(xs, xs + 4))),
        bx1 = int(std::ceil(*std::max_element(xs, xs + 4)));
    int by0 = int(std::floor(*std::min_element(ys, ys + 4))),
        by1 = int(std::ceil(*std::max_element(ys, ys + 4)));
    bx0 = std::max({bx0, q.clip.x, 0});
    bx1 = std::min({bx1, q.clip.x + q.clip.w, f.w});
    by0 = std::max({by0, q.clip.y, band0, 0});
    by1 = std::min({by1, q.clip.y + q.clip.h, band1, f.h});
    if (bx0 >= bx1 || by0 >= by1) return;

    // Quad coordinates (s, t) in [0, 1)^2 of a target point: s = sB x + sC(y), t = tB x + tC(y).
    double sB = fy / det, tB = -ey / det;
    Kind kind = Kind::Solid;
    int umin = 0, umax = 0, vmin = 0, vmax = 0;
    if (q.img) {
        bool tinted = q.r != 255 || q.g != 255 || q.b != 255 || q.a != 255;
        kind = tinted ? Kind::Tinted : q.img->opaque ? Kind::Copy : Kind::Plain;
        umin = std::clamp(int(std::floor(q.sx)), 0, q.img->w - 1);
        umax = std::clamp(int(std::ceil(q.sx + q.sw)) - 1, umin, q.img->w - 1);
        vmin = std::clamp(int(std::floor(q.sy)), 0, q.img->h - 1);
        vmax = std::clamp(int(std::ceil(q.sy + q.sh)) - 1, vmin, q.img->h - 1);
    }
    for (int y = by0; y < by1; ++y) {
        double cy = y + 0.5 - q.y0;
        double sC = (-fx * cy - fy * q.x0) / det, tC = (ex * cy + ey * q.x0) / det;
        double xa = bx0 + 0.5, xb = bx1 + 0.5;
        narrow(sB, sC, xa, xb);
        narrow(tB, tC, xa, xb);
        int x0 = std::max(bx0, int(std::ceil(xa - 0.5))), x1 = std::min(bx1, int(std::ceil(xb - 0.5)));
        if (x0 >= x1) continue;
        uint32_t* d = f.px + size_t(y) * size_t(f.pitch) + x0;
        double cx = x0 + 0.5;
        double s = sB * cx + sC, t = tB * cx + tC;
        auto fixed = [](double v) { return int32_t(std::lround(v * 65536.0)); };
        Walk walk{fixed(q.sx + s * q.sw),
                  fixed(q.sy + t * q.sh),
                  fixed(sB * q.sw),
                  fixed(tB * q.sh),
                  umin,
                  umax,
                  vmin,
                  vmax};
        int n = x1 - x0;
        switch (kind) {
        case Kind::Solid:
            span<Kind::Solid>(d, n, q, walk);
            break;
        case Kind::Copy:
            span<Kind::Copy>(d, n, q, walk);
            break;
        case Kind::Plain:
            span<Kind::Plain>(d, n, q, walk);
            break;
        case Kind::Tinted:
            span<Kind::Tinted>(d, n, q, walk);
            break;
        }
    }
}

void draw(const Frame& f, const std::vector<Quad>& quads, int threads) {
    threads = std::clamp(threads, 1, std::max(1, f.h / 64));
    if (threads == 1) {
        for (const Quad& q : quads)
            drawQuad(f, q, 0, f.h);
        return;
    }
    // Thread i takes strips i, i + n, ... of 32 rows: the busy middle of a picture (a fire, a
    // panel) is shared out, and no two threads ever touch the same pixel.
    constexpr int kStrip = 32;
    auto work = [&](int first) {
        for (int y = first * kStrip; y < f.h; y += threads * kStrip)
            for (const Quad& q : quads)
                drawQuad(f, q, y, std::min(f.h, y + kStrip));
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work, i);
    work(0);
    for (auto& t : pool)
        t.join();
}

} // namespace pt::soft
