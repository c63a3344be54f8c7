// SPDX-License-Identifier: MIT
#include "window/FancyHelper.h"

#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "window/Image.h"

#include <algorithm>
#include <cstring>

namespace window {

using namespace blend;

namespace {

// Eight pixels at a time in the compiler's plain vector types (no
// instruction-set intrinsics); the row functions are built twice, for AVX2
// and for the baseline, and the loader picks one for the machine.
//
// The blend works on two channels per 32-bit lane, each in its own 16-bit
// half: d x (256 - a) + s x a never exceeds 255 x 256, so the halves never
// carry into each other, and (d x (256 - a) + s x a) >> 8 equals
// lerp(d, s, a) exactly.
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));

// The clone chooser runs while the program is being loaded, before a
// ThreadSanitizer runtime could follow it, so thread-checked builds keep one
// version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PEL_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PEL_ROW_CLONES
#endif
// Everything below is inlined into the row functions, so that each build of
// a row function gets its own instructions; no vector crosses a call, which
// is why the vector calling convention does not matter here. The scalar
// tails too: the AVX2 build would end in a jump to them that skips its
// vzeroupper, and every SSE instruction after that, anywhere, runs slowly.
#define PEL_INLINE inline __attribute__((always_inline))
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The vector paths compute aa = a x alphaBalance >> 7 in 16-bit halves,
// which holds for balances up to this; larger ones take the scalar path.
constexpr uint32_t kMaxVectorBalance = 257;

PEL_INLINE U32x8 load8(const uint32_t* p) {
    U32x8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PEL_INLINE void store8(uint32_t* p, U32x8 v) {
    std::memcpy(p, &v, sizeof v);
}

// Blocks of source pixels are tested for being wholly transparent or wholly
// opaque on their alpha bytes, two pixels per 64-bit word: plain loads do
// this in fewer steps than taking a vector apart.
constexpr uint64_t kAlphas = 0xFF000000FF000000u;
// The alpha bytes of eight pixels: all are 0 when (any & kAlphas) is 0, all
// are 255 when (all & kAlphas) is kAlphas.
struct AlphaSummary {
    uint64_t any, all;
};
PEL_INLINE uint64_t load2(const uint32_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
PEL_INLINE AlphaSummary summarise(const uint32_t* s) {
    const uint64_t w0 = load2(s), w1 = load2(s + 2), w2 = load2(s + 4), w3 = load2(s + 6);
    return {w0 | w1 | w2 | w3, w0 & w1 & w2 & w3};
}
PEL_INLINE bool allOpaque16(const uint32_t* s) {
    const uint64_t all = (load2(s) & load2(s + 2) & load2(s + 4) & load2(s + 6)) &
                         (load2(s + 8) & load2(s + 10) & load2(s + 12) & load2(s + 14));
    return (all & kAlphas) == kAlphas;
}
PEL_INLINE bool allClear16(const uint32_t* s) {
    const uint64_t any = (load2(s) | load2(s + 2) | load2(s + 4) | load2(s + 6)) |
                         (load2(s + 8) | load2(s + 10) | load2(s + 12) | load2(s + 14));
    return (any & kAlphas) == 0;
}
PEL_INLINE bool allClear(AlphaSummary a) {
    return (a.any & kAlphas) == 0;
}
PEL_INLINE bool allOpaque(AlphaSummary a) {
    return (a.all & kAlphas) == kAlphas;
}

PEL_INLINE U32x8 select(U32x8 m, U32x8 a, U32x8 b) {
    return (a & m) | (b & ~m);
}

// The effective alpha of eight source pixels, one per lane.
PEL_INLINE U32x8 effectiveAlpha8(U32x8 s, uint32_t alphaBalance) {
    const U32x8 a = s >> 24;
    if (alphaBalance == 128) return a;
    return reinterpret_cast<U32x8>(reinterpret_cast<U16x16>(a) *
                                   static_cast<uint16_t>(alphaBalance)) >>
           7;
}

// lerp of every channel of d towards s by a (a in both 16-bit halves of
// a2), alpha 255.
PEL_INLINE U32x8 blend8(U32x8 d, U32x8 s, U32x8 a2) {
    const U32x8 low = U32x8{} + 0x00FF00FFu;
    const U16x16 a = reinterpret_cast<U16x16>(a2);
    const U16x16 inv = reinterpret_cast<U16x16>(0x01000100u - a2);
    const U16x16 rb =
        (reinterpret_cast<U16x16>(d & low) * inv + reinterpret_cast<U16x16>(s & low) * a) >> 8;
    const U16x16 ga = (reinterpret_cast<U16x16>((d >> 8) & low) * inv +
                       reinterpret_cast<U16x16>((s >> 8) & low) * a) >>
                      8;
    return reinterpret_cast<U32x8>(rb) | (reinterpret_cast<U32x8>(ga) << 8) | 0xFF000000u;
}

// Each byte of d plus the same byte of add, 255 at most.
PEL_INLINE U32x8 addSaturated(U32x8 d, U32x8 add) {
    const U8x32 a = reinterpret_cast<U8x32>(d);
    const U8x32 b = reinterpret_cast<U8x32>(add);
    const U8x32 room = ~a;
    return reinterpret_cast<U32x8>(a + (b < room ? b : room));
}

// One row, any parameters, pixel by pixel: the table of draw.
template <bool DstAlpha, bool Balanced>
PEL_INLINE void drawRowScalar(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance, int kr,
                              int kg, int kb) {
    for (int i = 0; i < n; ++i) {
        const uint32_t sp = s[i];
        const uint32_t aa = effectiveAlpha(sp >> 24, alphaBalance);
        if (aa == 0) continue;
        const uint32_t dp = d[i];
        if (aa >= 255) {
            d[i] = Balanced ? balancePixel(sp, kr, kg, kb) : sp;
        } else if (DstAlpha && (dp >> 24) == 0) {
            d[i] = sp;
        } else if (!Balanced) {
            d[i] = blendPixel(dp, sp, static_cast<int>(aa));
        } else if (DstAlpha) {
            d[i] = blendThenBalancePixel(dp, sp, static_cast<int>(aa), kr, kg, kb);
        } else {
            d[i] = balanceThenBlendPixel(dp, sp, static_cast<int>(aa), kr, kg, kb);
        }
    }
}

// Eight pixels of the neutral draw (no colour balance, alpha balance up to
// kMaxVectorBalance). Blocks wholly transparent or wholly opaque, the bulk
// of most sprites, skip the arithmetic; an opaque pixel is copied whenever
// the balance is 128 or more.
template <bool DstAlpha>
PEL_INLINE void drawBlock(uint32_t* d, const uint32_t* s, AlphaSummary alpha,
                          uint32_t alphaBalance) {
    if (allClear(alpha)) return;
    const U32x8 sv = load8(s);
    if (alphaBalance >= 128 && allOpaque(alpha)) {
        store8(d, sv);
        return;
    }
    const U32x8 dv = load8(d);
    const U32x8 aa = effectiveAlpha8(sv, alphaBalance);
    U32x8 copy = reinterpret_cast<U32x8>(aa >= 255u);
    if (DstAlpha) copy |= reinterpret_cast<U32x8>((dv >> 24) == 0u);
    const U32x8 keep = reinterpret_cast<U32x8>(aa == 0u);
    const U32x8 blended = blend8(dv, sv, aa | (aa << 16));
    store8(d, select(keep, dv, select(copy, sv, blended)));
}

// One row of the neutral draw. Sixteen pixels are tested at once first:
// fewer, longer steps over the solid and the empty parts of a sprite, in
// that order, since most sprites are mostly solid.
template <bool DstAlpha>
PEL_INLINE void drawRowNeutral(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance) {
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        if (alphaBalance >= 128 && allOpaque16(s + i)) {
            std::memcpy(d + i, s + i, 16 * sizeof(uint32_t));
            continue;
        }
        if (allClear16(s + i)) continue;
        drawBlock<DstAlpha>(d + i, s + i, summarise(s + i), alphaBalance);
        drawBlock<DstAlpha>(d + i + 8, s + i + 8, summarise(s + i + 8), alphaBalance);
    }
    for (; i + 8 <= n; i += 8)
        drawBlock<DstAlpha>(d + i, s + i, summarise(s + i), alphaBalance);
    drawRowScalar<DstAlpha, false>(d + i, s + i, n - i, alphaBalance, 128, 128, 128);
}

// One row of a plain fill, eight pixels a store: the fills under the
// changed areas of a frame are short rows, many of them.
PEL_ROW_CLONES void fillRow(uint32_t* d, int64_t n, uint32_t value) {
    const U32x8 v = U32x8{} + value;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8)
        store8(d + i, v);
    for (; i < n; ++i)
        d[i] = value;
}

PEL_ROW_CLONES void drawRowNeutralOntoOpaque(uint32_t* d, const uint32_t* s, int n,
                                             uint32_t alphaBalance, int, int, int) {
    drawRowNeutral<false>(d, s, n, alphaBalance);
}

PEL_ROW_CLONES void drawRowNeutralOntoAlpha(uint32_t* d, const uint32_t* s, int n,
                                            uint32_t alphaBalance, int, int, int) {
    drawRowNeutral<true>(d, s, n, alphaBalance);
}

template <bool DstAlpha, bool Balanced>
PEL_INLINE void addRowScalar(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance, int kr,
                             int kg, int kb) {
    for (int i = 0; i < n; ++i) {
        const uint32_t sp = s[i];
        const uint32_t dp = d[i];
        if (DstAlpha && (dp >> 24) == 0) {
            d[i] = sp;
            continue;
        }
        const uint32_t aa = effectiveAlpha(sp >> 24, alphaBalance);
        if (aa == 0) continue;
        d[i] = Balanced ? addBalancedPixel(dp, sp, aa, kr, kg, kb) : addPixel(dp, sp, aa);
    }
}

// One row of the neutral additive draw.
template <bool DstAlpha>
PEL_INLINE void addRowNeutral(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance) {
    const bool opaqueAddsWhole = alphaBalance >= 128;
    const U32x8 low = U32x8{} + 0x00FF00FFu;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const AlphaSummary alpha = summarise(s + i);
        // With a destination alpha, empty destination pixels take even a
        // transparent source.
        if (!DstAlpha && allClear(alpha)) continue;
        const U32x8 sv = load8(s + i);
        const U32x8 dv = load8(d + i);
        U32x8 result;
        if (opaqueAddsWhole && allOpaque(alpha)) {
            result = addSaturated(dv, sv) | 0xFF000000u;
        } else {
            const U32x8 aa = effectiveAlpha8(sv, alphaBalance);
            const U32x8 full = reinterpret_cast<U32x8>(aa >= 255u);
            // Below 255 each channel adds channel x aa >> 8.
            const U16x16 aa2 = reinterpret_cast<U16x16>(aa | (aa << 16));
            const U32x8 rb =
                reinterpret_cast<U32x8>((reinterpret_cast<U16x16>(sv & low) * aa2) >> 8);
            const U32x8 ga =
                reinterpret_cast<U32x8>((reinterpret_cast<U16x16>((sv >> 8) & low) * aa2) >> 8);
            const U32x8 add = select(full, sv, rb | (ga << 8));
            result =
                select(reinterpret_cast<U32x8>(aa == 0u), dv, addSaturated(dv, add) | 0xFF000000u);
        }
        if (DstAlpha) result = select(reinterpret_cast<U32x8>((dv >> 24) == 0u), sv, result);
        store8(d + i, result);
    }
    addRowScalar<DstAlpha, false>(d + i, s + i, n - i, alphaBalance, 128, 128, 128);
}

PEL_ROW_CLONES void addRowNeutralOntoOpaque(uint32_t* d, const uint32_t* s, int n,
                                            uint32_t alphaBalance, int, int, int) {
    addRowNeutral<false>(d, s, n, alphaBalance);
}

PEL_ROW_CLONES void addRowNeutralOntoAlpha(uint32_t* d, const uint32_t* s, int n,
                                           uint32_t alphaBalance, int, int, int) {
    addRowNeutral<true>(d, s, n, alphaBalance);
}

PEL_INLINE void shadowRowScalar(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance) {
    for (int i = 0; i < n; ++i) {
        const int f = shadowFactor(s[i] >> 24, alphaBalance);
        if (f > 0) d[i] = shadowPixel(d[i], f);
    }
}

// c + ((f x -c) >> 8) is (c x (256 - f)) >> 8: the blend towards black.
PEL_ROW_CLONES void shadowRowVector(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if (allClear(summarise(s + i))) continue;
        const U32x8 sv = load8(s + i);
        const U32x8 f = reinterpret_cast<U32x8>(reinterpret_cast<U16x16>(sv >> 24) *
                                                static_cast<uint16_t>(alphaBalance)) >>
                        8;
        const U32x8 dv = load8(d + i);
        const U32x8 darkened = blend8(dv, U32x8{}, f | (f << 16));
        store8(d + i, select(reinterpret_cast<U32x8>(f == 0u), dv, darkened));
    }
    shadowRowScalar(d + i, s + i, n - i, alphaBalance);
}

using RowFunction = void (*)(uint32_t*, const uint32_t*, int, uint32_t, int, int, int);

// The AVX2 builds of the row functions return with the upper halves of the
// vector registers still in use: GCC 12 emits no vzeroupper in them. Every
// legacy SSE instruction the thread runs afterwards (the C library's pow,
// the float maths of outlines and masks) then pays for that state, which
// made cutting a puzzle on a thread that had just drawn half as slow again.
// The state is cleared once the rows of a draw are done, on machines with
// AVX only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target("avx"))) void clearUpperHalves() {
    __builtin_ia32_vzeroupper();
}
void leaveVectorRows() {
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (avx) clearUpperHalves();
}
#else
void leaveVectorRows() {}
#endif

} // namespace

// Where the source lands: destination rows and columns from (x, y), the
// source walked from (sx, sy), width x height pixels.
struct FancyHelper::Placement {
    int64_t x, y, sx, sy, width, height;
};

void FancyHelper::setColorBalance(int alpha, int red, int green, int blue) {
    alphaBalance = static_cast<uint32_t>(alpha);
    redBalance = red;
    greenBalance = green;
    blueBalance = blue;
}

bool FancyHelper::setShadowOffset(int dx, int dy, bool on) {
    m_shadowDx = dx;
    m_shadowDy = dy;
    m_shadowOn = on ? 1 : 0;
    return true;
}

void FancyHelper::setParameters(FancyHelper& other) {
    alphaBalance = other.alphaBalance;
    redBalance = other.redBalance;
    greenBalance = other.greenBalance;
    blueBalance = other.blueBalance;
    m_shadowOn = other.m_shadowOn;
    m_shadowDx = other.m_shadowDx;
    m_shadowDy = other.m_shadowDy;
}

void FancyHelper::resetParameters() {
    setColorBalance(128, 128, 128, 128);
    setShadowOffset(0, 0, false);
}

bool FancyHelper::setImage(Image& image) {
    m_source = reinterpret_cast<const uint32_t*>(image.getImageBuffer());
    // An image without pixels draws nothing.
    m_sourceWidth = m_source ? image.getWidth() : 0;
    m_sourceHeight = m_source ? image.getHeight() : 0;
    m_sourceStride = image.getImageBufferWidth() / 4;
    return !(image.getWidth() == -1 && image.getHeight() == -1);
}

int FancyHelper::getPixelValue(int r, int g, int b) const {
    return static_cast<int>(opaque(bal(r, redBalance), bal(g, greenBalance), bal(b, blueBalance)));
}

bool FancyHelper::place(int64_t dstWidth, int64_t dstHeight, int64_t x, int64_t y,
                        const util::RectangleNM& clip, const util::RectangleNM* part,
                        Placement& out) const {
    if (!m_source) return false;
    const int64_t left = std::max<int64_t>(clip.x, 0);
    const int64_t top = std::max<int64_t>(clip.y, 0);
    int64_t right = std::min<int64_t>(int64_t(clip.x) + clip.width, dstWidth);
    int64_t bottom = std::min<int64_t>(int64_t(clip.y) + clip.height, dstHeight);

    int64_t sx = 0, sy = 0, width = m_sourceWidth, height = m_sourceHeight;
    if (part) {
        sx = part->x;
        sy = part->y;
        width = part->width;
        height = part->height;
        // A part reaching outside the source keeps only what lies inside;
        // what is left lands where it would have landed.
        if (sx < 0) {
            x -= sx;
            width += sx;
            sx = 0;
        }
        if (sy < 0) {
            y -= sy;
            height += sy;
            sy = 0;
        }
        width = std::min<int64_t>(width, m_sourceWidth - sx);
        height = std::min<int64_t>(height, m_sourceHeight - sy);
    }
    if (width <= 0 || height <= 0) return false;
    if (x >= right || y >= bottom || x + width <= left || y + height <= top) return false;
    right = std::min(right, x + width);
    bottom = std::min(bottom, y + height);
    if (y < top) {
        sy += top - y;
        y = top;
    }
    if (x < left) {
        sx += left - x;
        x = left;
    }
    if (x >= right || y >= bottom) return false;
    out = Placement{x, y, sx, sy, right - x, bottom - y};
    return true;
}

void FancyHelper::fillRect(int* dst, int dstStridePixels, int dstHeight, int value,
                           util::RectangleNM& clip) {
    if (!dst) return;
    const int64_t left = std::max<int64_t>(clip.x, 0);
    const int64_t top = std::max<int64_t>(clip.y, 0);
    const int64_t right = std::min<int64_t>(int64_t(clip.x) + clip.width, dstStridePixels);
    const int64_t bottom = std::min<int64_t>(int64_t(clip.y) + clip.height, dstHeight);
    if (left >= right || top >= bottom) return;
    auto* target = reinterpret_cast<uint32_t*>(dst);
    for (int64_t y = top; y < bottom; ++y)
        fillRow(target + static_cast<size_t>(y) * static_cast<size_t>(dstStridePixels) + left,
                right - left, static_cast<uint32_t>(value));
    leaveVectorRows();
}

void FancyHelper::draw(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                       util::RectangleNM& clip, util::RectangleNM* part, bool dstHasAlpha) {
    composite(Blend::Over, dst, dstStrideBytes, dstWidth, dstHeight, x, y, clip, part, dstHasAlpha);
}

void FancyHelper::drawAdd(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                          util::RectangleNM& clip, util::RectangleNM* part, bool dstHasAlpha) {
    composite(Blend::Add, dst, dstStrideBytes, dstWidth, dstHeight, x, y, clip, part, dstHasAlpha);
}

void FancyHelper::composite(Blend blend, int* dst, int dstStrideBytes, int dstWidth, int dstHeight,
                            int x, int y, const util::RectangleNM& clip,
                            const util::RectangleNM* part, bool dstHasAlpha) {
    if (alphaBalance == 0 || !dst) return;
    const int64_t stride = dstStrideBytes / 4;
    auto* target = reinterpret_cast<uint32_t*>(dst);
    if (m_shadowOn)
        shadow(target, stride, dstHeight, int64_t(x) + m_shadowDx, int64_t(y) + m_shadowDy, clip,
               part);
    Placement p;
    if (!place(std::min<int64_t>(dstWidth, stride), dstHeight, x, y, clip, part, p)) return;

    // The rows are specialised by destination alpha and balance, so the
    // common neutral case does no balance arithmetic at all.
    const bool balanced = balanceOn();
    const bool vector = !balanced && alphaBalance <= kMaxVectorBalance;
    const bool add = blend == Blend::Add;
    RowFunction row;
    if (vector)
        row = add ? (dstHasAlpha ? addRowNeutralOntoAlpha : addRowNeutralOntoOpaque)
                  : (dstHasAlpha ? drawRowNeutralOntoAlpha : drawRowNeutralOntoOpaque);
    else if (dstHasAlpha)
        row = add ? (balanced ? addRowScalar<true, true> : addRowScalar<true, false>)
                  : (balanced ? drawRowScalar<true, true> : drawRowScalar<true, false>);
    else
        row = add ? (balanced ? addRowScalar<false, true> : addRowScalar<false, false>)
                  : (balanced ? drawRowScalar<false, true> : drawRowScalar<false, false>);

    for (int64_t r = 0; r < p.height; ++r)
        row(target + static_cast<size_t>(p.y + r) * stride + p.x,
            m_source + static_cast<size_t>(p.sy + r) * m_sourceStride + p.sx,
            static_cast<int>(p.width), alphaBalance, redBalance, greenBalance, blueBalance);
    if (vector) leaveVectorRows();
}

void FancyHelper::drawShadow(int* dst, int dstStridePixels, int dstHeight, int x, int y,
                             util::RectangleNM& clip, util::RectangleNM* part) {
    if (alphaBalance == 0 || !dst) return;
    shadow(reinterpret_cast<uint32_t*>(dst), dstStridePixels, dstHeight, x, y, clip, part);
}

void FancyHelper::shadow(uint32_t* dst, int64_t stridePixels, int64_t dstHeight, int64_t x,
                         int64_t y, const util::RectangleNM& clip, const util::RectangleNM* part) {
    Placement p;
    if (!place(stridePixels, dstHeight, x, y, clip, part, p)) return;
    const bool vector = alphaBalance <= kMaxVectorBalance;
    for (int64_t r = 0; r < p.height; ++r) {
        uint32_t* d = dst + static_cast<size_t>(p.y + r) * stridePixels + p.x;
        const uint32_t* s = m_source + static_cast<size_t>(p.sy + r) * m_sourceStride + p.sx;
        if (vector)
            shadowRowVector(d, s, static_cast<int>(p.width), alphaBalance);
        else
            shadowRowScalar(d, s, static_cast<int>(p.width), alphaBalance);
    }
    if (vector) leaveVectorRows();
}

bool FancyHelper::typeof(const char* name) const {
    return strcmpi(name, "FancyHelper") == 0 || Object::typeof(name);
}

} // namespace window
