// SPDX-License-Identifier: MIT
#include "window/FancyHelper.h"

#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "window/Image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace window {

using namespace blend;

namespace {

// Two builds of the row functions: the baseline below, eight pixels at a
// time in the compiler's plain vector types (no instruction-set intrinsics,
// so any processor runs it: SSE2 on x86-64), and an AVX2 build further down.
// The rows of the best build the processor runs are chosen at the first
// draw (rows()).
//
// The baseline's blend works on two channels per 32-bit lane, each in its
// own 16-bit half: d x (256 - a) + s x a never exceeds 255 x 256, so the
// halves never carry into each other, and (d x (256 - a) + s x a) >> 8
// equals lerp(d, s, a) exactly.
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint8_t U8x32 __attribute__((vector_size(32)));

// Everything below is inlined into the row functions, the scalar tails too,
// so that each row function is one piece of straight code.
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
                              int kg, int kb, int = 0) {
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

// A rectangle of a plain fill, eight pixels a store: the fills under the
// changed areas of a frame are short rows, many of them.
void fillRect(uint32_t* d, int64_t stride, int64_t n, int64_t rows, uint32_t value) {
    const U32x8 v = U32x8{} + value;
    for (int64_t r = 0; r < rows; ++r, d += stride) {
        int64_t i = 0;
        for (; i + 8 <= n; i += 8)
            store8(d + i, v);
        for (; i < n; ++i)
            d[i] = value;
    }
}

// A rectangle's arguments: destination and its stride, source and its
// stride, width, rows, the balances, and the source column of each row's
// first pixel (which the AVX2 rows align their blocks to). A dirty area
// cuts a sprite into many short rows, so whatever a row function sets up
// is set up once for all the rows of a rectangle, and called once.
#define PEL_RECT_ARGS                                                                              \
    uint32_t *d, int64_t dStride, const uint32_t *s, int64_t sStride, int n, int rows,             \
        uint32_t alphaBalance, int kr, int kg, int kb, int column
#define PEL_EACH_ROW for (int r = 0; r < rows; ++r, d += dStride, s += sStride)

// Any row function as a rectangle function.
template <void (*Row)(uint32_t*, const uint32_t*, int, uint32_t, int, int, int, int)>
void eachRow(PEL_RECT_ARGS) {
    PEL_EACH_ROW Row(d, s, n, alphaBalance, kr, kg, kb, column);
}

void drawRectNeutralOntoOpaque(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb, (void)column;
    PEL_EACH_ROW drawRowNeutral<false>(d, s, n, alphaBalance);
}

void drawRectNeutralOntoAlpha(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb, (void)column;
    PEL_EACH_ROW drawRowNeutral<true>(d, s, n, alphaBalance);
}

template <bool DstAlpha, bool Balanced>
PEL_INLINE void addRowScalar(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance, int kr,
                             int kg, int kb, int = 0) {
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

void addRectNeutralOntoOpaque(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb, (void)column;
    PEL_EACH_ROW addRowNeutral<false>(d, s, n, alphaBalance);
}

void addRectNeutralOntoAlpha(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb, (void)column;
    PEL_EACH_ROW addRowNeutral<true>(d, s, n, alphaBalance);
}

PEL_INLINE void shadowRowScalar(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance,
                                int = 0) {
    for (int i = 0; i < n; ++i) {
        const int f = shadowFactor(s[i] >> 24, alphaBalance);
        if (f > 0) d[i] = shadowPixel(d[i], f);
    }
}

// The shadow's rectangles take the same arguments without the colour
// balances.
#define PEL_SHADOW_ARGS                                                                            \
    uint32_t *d, int64_t dStride, const uint32_t *s, int64_t sStride, int n, int rows,             \
        uint32_t alphaBalance, int column

void shadowRectScalar(PEL_SHADOW_ARGS) {
    (void)column;
    PEL_EACH_ROW shadowRowScalar(d, s, n, alphaBalance);
}

// c + ((f x -c) >> 8) is (c x (256 - f)) >> 8: the blend towards black.
PEL_INLINE void shadowRowVector(uint32_t* d, const uint32_t* s, int n, uint32_t alphaBalance) {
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

void shadowRectVector(PEL_SHADOW_ARGS) {
    (void)column;
    PEL_EACH_ROW shadowRowVector(d, s, n, alphaBalance);
}

using RectFunction = void (*)(PEL_RECT_ARGS);
using FillFunction = void (*)(uint32_t*, int64_t, int64_t, int64_t, uint32_t);
using ShadowFunction = void (*)(PEL_SHADOW_ARGS);

// One build of the vector rows, a rectangle a call: the neutral draw and
// additive draw onto destinations without and with alpha, the shadow and
// the plain fill. The tinted and the strongly faded draws are scalar in
// every build.
struct Rows {
    RectFunction drawOntoOpaque;
    RectFunction drawOntoAlpha;
    RectFunction addOntoOpaque;
    RectFunction addOntoAlpha;
    ShadowFunction shadow;
    FillFunction fill;
};

constexpr Rows kBaselineRows{drawRectNeutralOntoOpaque, drawRectNeutralOntoAlpha,
                             addRectNeutralOntoOpaque,  addRectNeutralOntoAlpha,
                             shadowRectVector,          fillRect};

#if defined(__x86_64__) && defined(__GNUC__)
#define PEL_AVX2_ROWS 1

// The AVX2 build, in intrinsics: the same arithmetic in fewer steps, and
// the last pixels of a row (fewer than eight) in one masked step instead of
// one at a time. Rows cut by a canvas's dirty area are short, so their ends
// are a large part of the work. Each of these functions ends by clearing
// the upper halves of the vector registers (vzeroupper), which GCC does
// only when it optimises: left in use, they slow every legacy SSE
// instruction the thread runs afterwards.
namespace avx2 {

#define PEL_AVX2 __attribute__((target("avx2")))
#define PEL_AVX2_INLINE inline __attribute__((target("avx2"), always_inline))

PEL_AVX2_INLINE __m256i load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
PEL_AVX2_INLINE void store(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// The lanes below n, for the last pixels of a row: masked lanes are neither
// read (no fault past the row) nor written.
PEL_AVX2_INLINE __m256i firstLanes(int n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
PEL_AVX2_INLINE __m256i loadFirst(const uint32_t* p, __m256i lanes) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lanes);
}
PEL_AVX2_INLINE void storeFirst(uint32_t* p, __m256i lanes, __m256i v) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
}
PEL_AVX2_INLINE __m256i words(uint32_t v) {
    return _mm256_set1_epi16(static_cast<short>(v));
}
PEL_AVX2_INLINE __m256i pixels(uint32_t v) {
    return _mm256_set1_epi32(static_cast<int>(v));
}
PEL_AVX2_INLINE bool allClear(__m256i s) {
    return _mm256_testz_si256(s, pixels(0xFF000000u));
}
PEL_AVX2_INLINE bool allOpaque(__m256i s) {
    return _mm256_testc_si256(s, pixels(0xFF000000u));
}
// Each lane set where the destination pixel is empty (alpha 0).
PEL_AVX2_INLINE __m256i emptyPixels(__m256i d) {
    return _mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), _mm256_setzero_si256());
}

// How many pixels the first block of a row takes: up to the next source
// column that is a multiple of eight. Every block then covers the same
// eight pixels of the source however it is cut, so that the wholly opaque
// and wholly clear blocks inside a picture take their shortcuts when a
// dirty area cuts the picture anywhere, not only when it is drawn whole.
PEL_AVX2_INLINE int headOf(int n, int column) {
    return std::min(n, (8 - (column & 7)) & 7);
}

// Each source pixel's alpha, times the balance >> shift, in both 16-bit
// halves of its lane. alpha x balance fits 16 bits for balances up to
// kMaxVectorBalance.
PEL_AVX2_INLINE __m256i alphaWords(__m256i s, uint32_t balance, int shift) {
    const __m256i toWords =
        _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1,
                         7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m256i a = _mm256_shuffle_epi8(s, toWords);
    if (balance == 128 && shift == 7) return a;
    return _mm256_srl_epi16(_mm256_mullo_epi16(a, words(balance)), _mm_cvtsi32_si128(shift));
}

// lerp(d, s, a) of every colour channel, a (at most 256) in both halves of
// each lane; the alpha byte is left for the caller. 256 x d + a x (s - d)
// lies between 0 and 255 x 256, so it comes out exact in 16 bits even
// though the product wraps, and its top byte is the lerp: one multiply for
// two channels.
PEL_AVX2_INLINE __m256i lerp(__m256i d, __m256i s, __m256i a) {
    const __m256i low = pixels(0x00FF00FFu);
    const __m256i high = pixels(0xFF00FF00u);
    const __m256i rb = _mm256_add_epi16(
        _mm256_slli_epi16(d, 8),
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(s, low), _mm256_and_si256(d, low)),
                           a));
    const __m256i ga = _mm256_add_epi16(
        _mm256_and_si256(d, high),
        _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8)), a));
    return _mm256_or_si256(_mm256_srli_epi16(rb, 8), _mm256_and_si256(ga, high));
}

// Every colour channel times m >> 8, m (at most 256) in both halves of
// each lane; the alpha byte is left for the caller.
PEL_AVX2_INLINE __m256i scale(__m256i v, __m256i m) {
    const __m256i rb =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(v, pixels(0x00FF00FFu)), m), 8);
    const __m256i ga =
        _mm256_and_si256(_mm256_mullo_epi16(_mm256_srli_epi16(v, 8), m), pixels(0xFF00FF00u));
    return _mm256_or_si256(rb, ga);
}

// Eight pixels of the neutral draw: the table of draw without balances.
template <bool DstAlpha> PEL_AVX2_INLINE __m256i draw8(__m256i d, __m256i s, uint32_t balance) {
    const __m256i aa = alphaWords(s, balance, 7);
    __m256i copy = _mm256_cmpgt_epi16(aa, words(254));
    if (DstAlpha) copy = _mm256_or_si256(copy, emptyPixels(d));
    const __m256i keep = _mm256_cmpeq_epi32(aa, _mm256_setzero_si256());
    const __m256i blended = _mm256_or_si256(lerp(d, s, aa), pixels(0xFF000000u));
    return _mm256_blendv_epi8(_mm256_blendv_epi8(blended, s, copy), d, keep);
}

// The first pixels of a block (the lanes set), with the shortcuts of
// whole blocks: a dirty area cuts a sprite anywhere, often inside its solid
// part, and these ends are a large part of its rows.
template <bool DstAlpha>
PEL_AVX2_INLINE void drawPart(uint32_t* d, const uint32_t* s, __m256i lanes, uint32_t balance,
                              bool opaqueCopies) {
    const __m256i sv = loadFirst(s, lanes);
    // Lanes left out read as 0, clear.
    if (allClear(sv)) return;
    if (opaqueCopies && _mm256_testc_si256(sv, _mm256_and_si256(lanes, pixels(0xFF000000u)))) {
        storeFirst(d, lanes, sv);
        return;
    }
    storeFirst(d, lanes, draw8<DstAlpha>(loadFirst(d, lanes), sv, balance));
}

template <bool DstAlpha>
PEL_AVX2_INLINE void drawRow(uint32_t* d, const uint32_t* s, int n, uint32_t balance, int column) {
    // From a balance of 128 an opaque pixel is copied whatever lies below.
    const bool opaqueCopies = balance >= 128;
    int i = headOf(n, column);
    if (i > 0) drawPart<DstAlpha>(d, s, firstLanes(i), balance, opaqueCopies);
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = load(s + i);
        if (allClear(sv)) continue;
        if (opaqueCopies && allOpaque(sv)) {
            store(d + i, sv);
            continue;
        }
        store(d + i, draw8<DstAlpha>(load(d + i), sv, balance));
    }
    if (i < n) drawPart<DstAlpha>(d + i, s + i, firstLanes(n - i), balance, opaqueCopies);
}

// Eight pixels of the neutral additive draw.
template <bool DstAlpha> PEL_AVX2_INLINE __m256i add8(__m256i d, __m256i s, uint32_t balance) {
    const __m256i aa = alphaWords(s, balance, 7);
    // Below 255 each channel adds channel x aa >> 8 (at most 255 x 254, so
    // the product fits); from 255 on the whole channel.
    const __m256i amount = _mm256_blendv_epi8(scale(s, aa), s, _mm256_cmpgt_epi16(aa, words(254)));
    __m256i result = _mm256_or_si256(_mm256_adds_epu8(d, amount), pixels(0xFF000000u));
    result = _mm256_blendv_epi8(result, d, _mm256_cmpeq_epi32(aa, _mm256_setzero_si256()));
    // An empty destination pixel takes the source, even a transparent one.
    if (DstAlpha) result = _mm256_blendv_epi8(result, s, emptyPixels(d));
    return result;
}

template <bool DstAlpha>
PEL_AVX2_INLINE void addRow(uint32_t* d, const uint32_t* s, int n, uint32_t balance, int column) {
    // From a balance of 128 an opaque pixel adds its whole channels.
    const bool opaqueAddsWhole = balance >= 128;
    int i = headOf(n, column);
    if (i > 0) {
        const __m256i lanes = firstLanes(i);
        storeFirst(d, lanes, add8<DstAlpha>(loadFirst(d, lanes), loadFirst(s, lanes), balance));
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = load(s + i);
        if (!DstAlpha && allClear(sv)) continue;
        const __m256i dv = load(d + i);
        if (opaqueAddsWhole && allOpaque(sv)) {
            __m256i result = _mm256_or_si256(_mm256_adds_epu8(dv, sv), pixels(0xFF000000u));
            if (DstAlpha) result = _mm256_blendv_epi8(result, sv, emptyPixels(dv));
            store(d + i, result);
            continue;
        }
        store(d + i, add8<DstAlpha>(dv, sv, balance));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        storeFirst(d + i, lanes,
                   add8<DstAlpha>(loadFirst(d + i, lanes), loadFirst(s + i, lanes), balance));
    }
}

// Eight pixels of the shadow: c + ((f x -c) >> 8) is (c x (256 - f)) >> 8.
PEL_AVX2_INLINE __m256i shadow8(__m256i d, __m256i s, uint32_t balance) {
    const __m256i f = alphaWords(s, balance, 8);
    const __m256i darkened =
        _mm256_or_si256(scale(d, _mm256_sub_epi16(words(256), f)), pixels(0xFF000000u));
    return _mm256_blendv_epi8(darkened, d, _mm256_cmpeq_epi32(f, _mm256_setzero_si256()));
}

PEL_AVX2 void drawRectOntoOpaque(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb;
    // The neutral balance, by far the most common, gets a loop of its own
    // without the multiply.
    if (alphaBalance == 128)
        PEL_EACH_ROW drawRow<false>(d, s, n, 128, column);
    else
        PEL_EACH_ROW drawRow<false>(d, s, n, alphaBalance, column);
    _mm256_zeroupper();
}

PEL_AVX2 void drawRectOntoAlpha(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb;
    // The neutral balance, by far the most common, gets a loop of its own
    // without the multiply.
    if (alphaBalance == 128)
        PEL_EACH_ROW drawRow<true>(d, s, n, 128, column);
    else
        PEL_EACH_ROW drawRow<true>(d, s, n, alphaBalance, column);
    _mm256_zeroupper();
}

PEL_AVX2 void addRectOntoOpaque(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb;
    // The neutral balance, by far the most common, gets a loop of its own
    // without the multiply.
    if (alphaBalance == 128)
        PEL_EACH_ROW addRow<false>(d, s, n, 128, column);
    else
        PEL_EACH_ROW addRow<false>(d, s, n, alphaBalance, column);
    _mm256_zeroupper();
}

PEL_AVX2 void addRectOntoAlpha(PEL_RECT_ARGS) {
    (void)kr, (void)kg, (void)kb;
    // The neutral balance, by far the most common, gets a loop of its own
    // without the multiply.
    if (alphaBalance == 128)
        PEL_EACH_ROW addRow<true>(d, s, n, 128, column);
    else
        PEL_EACH_ROW addRow<true>(d, s, n, alphaBalance, column);
    _mm256_zeroupper();
}

PEL_AVX2_INLINE void shadowRow(uint32_t* d, const uint32_t* s, int n, uint32_t balance,
                               int column) {
    int i = headOf(n, column);
    if (i > 0) {
        const __m256i lanes = firstLanes(i);
        storeFirst(d, lanes, shadow8(loadFirst(d, lanes), loadFirst(s, lanes), balance));
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = load(s + i);
        if (allClear(sv)) continue;
        store(d + i, shadow8(load(d + i), sv, balance));
    }
    if (i < n) {
        const __m256i lanes = firstLanes(n - i);
        storeFirst(d + i, lanes,
                   shadow8(loadFirst(d + i, lanes), loadFirst(s + i, lanes), balance));
    }
}

PEL_AVX2 void shadowRect(PEL_SHADOW_ARGS) {
    PEL_EACH_ROW shadowRow(d, s, n, alphaBalance, column);
    _mm256_zeroupper();
}

PEL_AVX2 void fillRect(uint32_t* d, int64_t stride, int64_t n, int64_t rows, uint32_t value) {
    const __m256i v = pixels(value);
    const __m256i lanes = firstLanes(static_cast<int>(n & 7));
    for (int64_t r = 0; r < rows; ++r, d += stride) {
        int64_t i = 0;
        for (; i + 8 <= n; i += 8)
            store(d + i, v);
        if (i < n) storeFirst(d + i, lanes, v);
    }
    _mm256_zeroupper();
}

} // namespace avx2

constexpr Rows kAvx2Rows{avx2::drawRectOntoOpaque, avx2::drawRectOntoAlpha, avx2::addRectOntoOpaque,
                         avx2::addRectOntoAlpha,   avx2::shadowRect,        avx2::fillRect};
#endif

const Rows* rowsOf(FancyHelper::RowSet set) {
    switch (set) {
    case FancyHelper::RowSet::Baseline:
        return &kBaselineRows;
    case FancyHelper::RowSet::Avx2:
#if PEL_AVX2_ROWS
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return &kAvx2Rows;
#endif
        return nullptr;
    }
    return nullptr;
}

// The rows in use: chosen at the first draw, or by a test. Threads that
// race to choose choose the same.
std::atomic<const Rows*> gRows{nullptr};
std::atomic<FancyHelper::RowSet> gRowSet{FancyHelper::RowSet::Baseline};

const Rows& rows() {
    if (const Rows* r = gRows.load(std::memory_order_acquire)) return *r;
    for (FancyHelper::RowSet set : {FancyHelper::RowSet::Avx2, FancyHelper::RowSet::Baseline}) {
        if (const Rows* r = rowsOf(set)) {
            gRowSet.store(set, std::memory_order_relaxed);
            gRows.store(r, std::memory_order_release);
            return *r;
        }
    }
    return kBaselineRows;
}

// The rows for a draw: specialised by destination alpha and balance, so
// that the common neutral case does no balance arithmetic at all.
RectFunction rectFor(bool add, bool dstHasAlpha, bool balanced, uint32_t alphaBalance) {
    if (!balanced && alphaBalance <= kMaxVectorBalance) {
        const Rows& vectorRows = rows();
        return add ? (dstHasAlpha ? vectorRows.addOntoAlpha : vectorRows.addOntoOpaque)
                   : (dstHasAlpha ? vectorRows.drawOntoAlpha : vectorRows.drawOntoOpaque);
    }
    if (dstHasAlpha)
        return add ? (balanced ? eachRow<addRowScalar<true, true>>
                               : eachRow<addRowScalar<true, false>>)
                   : (balanced ? eachRow<drawRowScalar<true, true>>
                               : eachRow<drawRowScalar<true, false>>);
    return add ? (balanced ? eachRow<addRowScalar<false, true>>
                           : eachRow<addRowScalar<false, false>>)
               : (balanced ? eachRow<drawRowScalar<false, true>>
                           : eachRow<drawRowScalar<false, false>>);
}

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
    rows().fill(target + static_cast<size_t>(top) * static_cast<size_t>(dstStridePixels) + left,
                dstStridePixels, right - left, bottom - top, static_cast<uint32_t>(value));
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

    const RectFunction rect = rectFor(blend == Blend::Add, dstHasAlpha, balanceOn(), alphaBalance);
    rect(target + static_cast<size_t>(p.y) * stride + p.x, stride,
         m_source + static_cast<size_t>(p.sy) * m_sourceStride + p.sx, m_sourceStride,
         static_cast<int>(p.width), static_cast<int>(p.height), alphaBalance, redBalance,
         greenBalance, blueBalance, static_cast<int>(p.sx));
}

void FancyHelper::draw(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                       const util::RectangleNM& box, const platform::Region& area,
                       bool dstHasAlpha) {
    compositeIn(Blend::Over, dst, dstStrideBytes, dstWidth, dstHeight, x, y, box, area,
                dstHasAlpha);
}

void FancyHelper::drawAdd(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                          const util::RectangleNM& box, const platform::Region& area,
                          bool dstHasAlpha) {
    compositeIn(Blend::Add, dst, dstStrideBytes, dstWidth, dstHeight, x, y, box, area, dstHasAlpha);
}

void FancyHelper::compositeIn(Blend blend, int* dst, int dstStrideBytes, int dstWidth,
                              int dstHeight, int x, int y, const util::RectangleNM& box,
                              const platform::Region& area, bool dstHasAlpha) {
    if (alphaBalance == 0 || !dst) return;
    const int64_t stride = dstStrideBytes / 4;
    auto* target = reinterpret_cast<uint32_t*>(dst);
    // Each part of the area that the placed source covers, once. The parts
    // are disjoint, so drawing all the shadow's parts before all the
    // source's gives what a shadow and a draw part by part give.
    auto forEachPart = [&](const Placement& p, auto&& drawPart) {
        const platform::Box placed{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                   static_cast<int32_t>(p.x + p.width),
                                   static_cast<int32_t>(p.y + p.height)};
        area.forEachRectIn(placed, [&](const platform::Box& b) {
            const int width = b.right - b.left;
            const int column = static_cast<int>(p.sx + (b.left - p.x));
            const uint32_t* from = m_source +
                                   static_cast<size_t>(p.sy + (b.top - p.y)) * m_sourceStride +
                                   static_cast<size_t>(p.sx + (b.left - p.x));
            uint32_t* to = target + static_cast<size_t>(b.top) * stride + b.left;
            drawPart(to, from, width, b.bottom - b.top, column);
        });
    };
    Placement p;
    if (m_shadowOn && place(stride, dstHeight, int64_t(x) + m_shadowDx, int64_t(y) + m_shadowDy,
                            box, nullptr, p)) {
        const ShadowFunction shadowRect =
            alphaBalance <= kMaxVectorBalance ? rows().shadow : shadowRectScalar;
        forEachPart(p, [&](uint32_t* to, const uint32_t* from, int width, int height, int column) {
            shadowRect(to, stride, from, m_sourceStride, width, height, alphaBalance, column);
        });
    }
    if (!place(std::min<int64_t>(dstWidth, stride), dstHeight, x, y, box, nullptr, p)) return;
    const RectFunction rect = rectFor(blend == Blend::Add, dstHasAlpha, balanceOn(), alphaBalance);
    forEachPart(p, [&](uint32_t* to, const uint32_t* from, int width, int height, int column) {
        rect(to, stride, from, m_sourceStride, width, height, alphaBalance, redBalance,
             greenBalance, blueBalance, column);
    });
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
    const ShadowFunction rect =
        alphaBalance <= kMaxVectorBalance ? rows().shadow : shadowRectScalar;
    rect(dst + static_cast<size_t>(p.y) * stridePixels + p.x, stridePixels,
         m_source + static_cast<size_t>(p.sy) * m_sourceStride + p.sx, m_sourceStride,
         static_cast<int>(p.width), static_cast<int>(p.height), alphaBalance,
         static_cast<int>(p.sx));
}

bool FancyHelper::useRowSet(RowSet set) {
    const Rows* r = rowsOf(set);
    if (!r) return false;
    gRowSet.store(set, std::memory_order_relaxed);
    gRows.store(r, std::memory_order_release);
    return true;
}

FancyHelper::RowSet FancyHelper::rowSet() {
    rows();
    return gRowSet.load(std::memory_order_relaxed);
}

bool FancyHelper::typeof(const char* name) const {
    return strcmpi(name, "FancyHelper") == 0 || Object::typeof(name);
}

} // namespace window
