// SPDX-License-Identifier: MIT
#include "window/FancyHelper.h"
#include "lang/TRelease.h"
#include "platform/Region.h"
#include "util/RectangleNM.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using window::FancyHelper;
using window::Image;

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// A heap image filled from a list of words, row by row.
Image* imageOf(int w, int h, const std::vector<uint32_t>& words, bool alpha = true) {
    Image* image = new Image(w, h, 1, false);
    std::memcpy(image->getImageBuffer(), words.data(), words.size() * 4);
    image->setHasAlpha(alpha);
    return image;
}

// The one pixel at (0, 0) of a 1 x 1 destination after one call.
enum class Op { Draw, Add, Shadow };
struct PixelCase {
    const char* name;
    Op op;
    bool dstHasAlpha;
    int alpha, red, green, blue; // balances
    uint32_t source, dest, expected;
};

uint32_t runOne(const PixelCase& c) {
    Image* src = imageOf(1, 1, {c.source});
    FancyHelper fancy;
    fancy.setColorBalance(c.alpha, c.red, c.green, c.blue);
    fancy.setImage(*src);
    uint32_t dst = c.dest;
    util::RectangleNM clip(0, 0, 1, 1);
    int* d = reinterpret_cast<int*>(&dst);
    switch (c.op) {
    case Op::Draw:
        fancy.draw(d, 4, 1, 1, 0, 0, clip, nullptr, c.dstHasAlpha);
        break;
    case Op::Add:
        fancy.drawAdd(d, 4, 1, 1, 0, 0, clip, nullptr, c.dstHasAlpha);
        break;
    case Op::Shadow:
        fancy.drawShadow(d, 1, 1, 0, 0, clip, nullptr);
        break;
    }
    src->release();
    return dst;
}

// Reference compositing written straight from the formulas, pixel by pixel,
// with floor division in place of shifts. The optimised loops must match it
// everywhere.
int floorDiv(int64_t a, int64_t b) {
    return static_cast<int>(std::floor(double(a) / double(b)));
}
int refLerp(int d, int s, int a) {
    return d + floorDiv(int64_t(a) * (s - d), 256);
}
int refClamp(int64_t v) {
    return v > 255 ? 255 : static_cast<int>(v);
}
int ch(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}
uint32_t pack(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

struct Params {
    uint32_t alpha;
    int k[3]; // red, green, blue balance
    bool balanced() const { return k[0] != 128 || k[1] != 128 || k[2] != 128; }
};

uint32_t refDraw(uint32_t d, uint32_t s, const Params& p, bool dstAlpha) {
    const uint32_t aa = ((s >> 24) * p.alpha) >> 7;
    if (aa == 0) return d;
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int sc = ch(s, shift), dc = ch(d, shift), k = p.k[i];
        if (aa >= 255) {
            if (!p.balanced()) return s;
            out[i] = refClamp(floorDiv(int64_t(sc) * k, 128));
        } else if (dstAlpha && (d >> 24) == 0) {
            return s;
        } else if (!p.balanced()) {
            out[i] = refLerp(dc, sc, static_cast<int>(aa));
        } else if (dstAlpha) {
            out[i] = refClamp(floorDiv(int64_t(refLerp(dc, sc, static_cast<int>(aa))) * k, 128));
        } else {
            out[i] = refClamp(refLerp(dc, floorDiv(int64_t(sc) * k, 128), static_cast<int>(aa)));
        }
    }
    return pack(out[0], out[1], out[2]);
}

uint32_t refAdd(uint32_t d, uint32_t s, const Params& p, bool dstAlpha) {
    if (dstAlpha && (d >> 24) == 0) return s;
    const uint32_t aa = ((s >> 24) * p.alpha) >> 7;
    if (aa == 0) return d;
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const int sc = ch(s, shift), dc = ch(d, shift);
        int64_t add = aa >= 255 ? sc : floorDiv(int64_t(sc) * aa, 256);
        if (p.balanced()) add = floorDiv(add * p.k[i], 128);
        out[i] = refClamp(dc + add);
    }
    return pack(out[0], out[1], out[2]);
}

uint32_t refShadow(uint32_t d, uint32_t s, const Params& p) {
    const int64_t f = ((s >> 24) * p.alpha) >> 8;
    if (f <= 0) return d;
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int c = ch(d, 16 - 8 * i);
        out[i] = std::max(0, c + floorDiv(f * -c, 256));
    }
    return pack(out[0], out[1], out[2]);
}

// A small deterministic generator, so that the scene is the same in every
// run.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

} // namespace

TEST(CompositorArithmetic, RoundsAndClampsAsTheFormulasSay) {
    using namespace window::blend;
    // lerp shifts a negative product arithmetically: towards minus infinity.
    EXPECT_EQ(lerp(255, 0, 254), 1);
    EXPECT_EQ(lerp(0, 255, 254), 253);
    EXPECT_EQ(lerp(48, 25, 128), 36); // -11.5 becomes -12
    EXPECT_EQ(bal(200, 256), 255);
    EXPECT_EQ(bal(100, 128), 100);
    EXPECT_EQ(bal(50, 64), 25);
    EXPECT_EQ(min255(300), 255);
    EXPECT_EQ(min255(17), 17);
    EXPECT_EQ(effectiveAlpha(128, 255), 255u);
    // The shadow's factor shifts by 8: an opaque source at the neutral
    // balance darkens by 127/256, at 64 by 63/256.
    EXPECT_EQ(shadowFactor(255, 128), 127);
    EXPECT_EQ(shadowFactor(255, 64), 63);
    EXPECT_EQ(shadowChannel(255, 128), 127);
    EXPECT_EQ(shadowChannel(1, 128), 0);
    EXPECT_EQ(shadowChannel(255, 127), 128);

    FancyHelper fancy;
    fancy.setColorBalance(128, 256, 128, 64);
    EXPECT_EQ(static_cast<uint32_t>(fancy.getPixelValue(200, 100, 50)), 0xFFFF6419u);
    fancy.resetParameters();
    EXPECT_EQ(static_cast<uint32_t>(fancy.getPixelValue(200, 100, 50)), 0xFFC86432u);
}

// A picture with transparency is shown on white for good: each channel
// c x a / 255 + 255 - a, rounded to nearest. Only an image flagged as having
// alpha is touched; one without keeps its words, alpha bytes and all.
TEST(CompositorArithmetic, OverWhiteRoundsToNearest) {
    struct Case {
        uint32_t pixel;
        uint32_t onWhite;
    };
    const Case cases[] = {
        {0x00000000u, 0xFFFFFFFFu}, // clear, stored as transparent black
        {0x00123456u, 0xFFFFFFFFu}, // clear, whatever its colour bytes
        {0xFF123456u, 0xFF123456u}, // opaque keeps its colour
        {0x99C81E1Eu, 0xFFDE7878u}, // red at 60%: 222 and 120
        {0x80000000u, 0xFF7F7F7Fu}, // black at half: 127
        {0x80010101u, 0xFF808080u}, // 127.502 rounds up
        {0x40646464u, 0xFFD8D8D8u}, // 216.1 rounds down
        {0x01FF0000u, 0xFFFFFEFEu}, // barely there: 255 and 254
    };
    std::vector<uint32_t> words;
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.pixel));
        EXPECT_EQ(hex(window::blend::overWhite(c.pixel)), hex(c.onWhite));
        words.push_back(c.pixel);
    }
    const int n = static_cast<int>(words.size());
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        lang::TRelease<Image> image(imageOf(n, 1, words, alpha));
        image->composeOnWhite();
        EXPECT_FALSE(image->hasAlpha());
        const auto* pixels = reinterpret_cast<const uint32_t*>(image->getImageBuffer());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(hex(pixels[i]), hex(alpha ? cases[i].onWhite : cases[i].pixel));
    }
}

// Every cell of the draw table, the three rules of additive drawing and the
// shadow, on one pixel. Source S = (a 128, 200, 100, 50) unless said; D has
// alpha 64 (or 0 for an empty pixel) and colour (16, 32, 48). Tinted cases
// use red 256, green 128, blue 64.
TEST(Compositor, OnePixelFollowsTheTable) {
    const uint32_t S = 0x80C86432, Sopaque = 0xFFC86432, Sclear = 0x00C86432;
    const uint32_t D = 0x40102030, Dempty = 0x00102030;
    // clang-format off
    const PixelCase cases[] = {
        // dstHasAlpha, balance off
        {"alpha/off opaque source is copied", Op::Draw, true, 128, 128, 128, 128, Sopaque, D, Sopaque},
        {"alpha/off onto empty is copied", Op::Draw, true, 128, 128, 128, 128, S, Dempty, S},
        {"alpha/off blends", Op::Draw, true, 128, 128, 128, 128, S, D, 0xFF6C4231},
        // dstHasAlpha, balance on
        {"alpha/on opaque source is tinted", Op::Draw, true, 128, 256, 128, 64, Sopaque, D, 0xFFFF6419},
        {"alpha/on onto empty is copied untinted", Op::Draw, true, 128, 256, 128, 64, S, Dempty, S},
        {"alpha/on blends then tints", Op::Draw, true, 128, 256, 128, 64, S, D, 0xFFD84218},
        // no dstHasAlpha, balance off
        {"opaque/off opaque source is copied", Op::Draw, false, 128, 128, 128, 128, Sopaque, D, Sopaque},
        {"opaque/off blends onto alpha 0 too", Op::Draw, false, 128, 128, 128, 128, S, Dempty, 0xFF6C4231},
        {"opaque/off blends", Op::Draw, false, 128, 128, 128, 128, S, D, 0xFF6C4231},
        // no dstHasAlpha, balance on: the source is tinted (400, not 255)
        // before the blend and clamped only after it.
        {"opaque/on opaque source is tinted", Op::Draw, false, 128, 256, 128, 64, Sopaque, D, 0xFFFF6419},
        {"opaque/on tints then blends", Op::Draw, false, 128, 256, 128, 64, S, D, 0xFFD04224},
        {"opaque/on onto alpha 0 the same", Op::Draw, false, 128, 256, 128, 64, S, Dempty, 0xFFD04224},
        {"opaque/on clamps after the blend", Op::Draw, false, 128, 256, 128, 128, 0xFEC86432, 0xFFC82030, 0xFFFF6331},
        // aa 0 leaves the destination alone, whatever the balances.
        {"clear source, alpha dst", Op::Draw, true, 128, 256, 128, 64, Sclear, D, D},
        {"clear source onto empty", Op::Draw, true, 128, 128, 128, 128, Sclear, Dempty, Dempty},
        {"clear source, opaque dst", Op::Draw, false, 128, 256, 128, 64, Sclear, D, D},
        {"alpha balance 1 rounds to nothing", Op::Draw, false, 1, 128, 128, 128, 0x7FC86432, D, D},
        // aa = 128 x 255 >> 7 = 255: copied as if opaque, keeping S.a.
        {"balance 255 copies alpha 128", Op::Draw, true, 255, 128, 128, 128, S, D, S},
        {"balance 255 copies alpha 128 (opaque dst)", Op::Draw, false, 255, 128, 128, 128, S, D, S},
        {"balance 255 tints alpha 128", Op::Draw, false, 255, 256, 128, 64, S, D, 0xFFFF6419},
        // drawAdd
        {"add onto empty copies even a clear source", Op::Add, true, 128, 128, 128, 128, Sclear, Dempty, Sclear},
        {"add onto empty copies untinted", Op::Add, true, 128, 256, 128, 64, S, Dempty, S},
        {"add of a clear source changes nothing", Op::Add, true, 128, 128, 128, 128, Sclear, D, D},
        {"add of a clear source, opaque dst", Op::Add, false, 128, 128, 128, 128, Sclear, Dempty, Dempty},
        {"add opaque source", Op::Add, false, 128, 128, 128, 128, Sopaque, D, 0xFFD88462},
        {"add clamps at 255", Op::Add, true, 128, 128, 128, 128, Sopaque, 0x40642030, 0xFFFF8462},
        {"add scaled by aa", Op::Add, false, 128, 128, 128, 128, S, D, 0xFF745249},
        {"add opaque tinted", Op::Add, true, 128, 256, 128, 64, Sopaque, D, 0xFFFF8449},
        {"add scaled then tinted", Op::Add, false, 128, 256, 128, 64, S, D, 0xFFD8523C},
        // drawShadow: f = S.a x balance >> 8
        {"shadow f 127", Op::Shadow, false, 128, 128, 128, 128, Sopaque, 0x00FF0180, 0xFF800040},
        {"shadow f 128", Op::Shadow, false, 129, 128, 128, 128, Sopaque, 0x00FF0180, 0xFF7F0040},
        {"shadow ignores the colour balance", Op::Shadow, false, 129, 256, 0, 64, Sopaque, 0x00FF0180, 0xFF7F0040},
        {"shadow f 0 leaves alpha too", Op::Shadow, false, 128, 128, 128, 128, 0x01000000, 0x00FF0180, 0x00FF0180},
        {"shadow f 256 and above is black", Op::Shadow, false, 600, 128, 128, 128, Sopaque, 0x00FF0180, 0xFF000000},
    };
    // clang-format on
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(runOne(c)), hex(c.expected));
    }
}

TEST(Compositor, AlphaBalanceZeroDrawsNothingNotEvenTheShadow) {
    Image* src = imageOf(2, 2, {0xFFFFFFFF, 0x80FFFFFF, 0xFF000000, 0x40123456});
    FancyHelper fancy;
    fancy.setImage(*src);
    fancy.setShadowOffset(1, 1, true);
    fancy.setAlphaBalance(0);
    EXPECT_EQ(fancy.getAlphaBalance(), 0);
    std::vector<uint32_t> dst(16, 0x00808080);
    util::RectangleNM clip(0, 0, 4, 4);
    int* d = reinterpret_cast<int*>(dst.data());
    fancy.draw(d, 16, 4, 4, 0, 0, clip, nullptr, true);
    fancy.drawAdd(d, 16, 4, 4, 0, 0, clip, nullptr, true);
    fancy.drawShadow(d, 4, 4, 0, 0, clip, nullptr);
    EXPECT_EQ(dst, std::vector<uint32_t>(16, 0x00808080));
    src->release();
}

TEST(Compositor, ParametersCopyAndReset) {
    FancyHelper a, b;
    a.setColorBalance(64, 1, 2, 3);
    EXPECT_TRUE(a.setShadowOffset(4, 5, true));
    EXPECT_TRUE(a.balanceOn());
    b.setParameters(a);
    EXPECT_EQ(b.getAlphaBalance(), 64);
    EXPECT_EQ(b.redBalance, 1);
    EXPECT_EQ(b.greenBalance, 2);
    EXPECT_EQ(b.blueBalance, 3);
    // The copied shadow shows in b's drawing: offset (4, 5) darkens there.
    Image* src = imageOf(1, 1, {0xFF000000});
    b.setColorBalance(128, 128, 128, 128);
    b.setImage(*src);
    std::vector<uint32_t> dst(100, 0xFFFFFFFF);
    util::RectangleNM clip(0, 0, 10, 10);
    b.draw(reinterpret_cast<int*>(dst.data()), 40, 10, 10, 0, 0, clip, nullptr, false);
    EXPECT_EQ(hex(dst[0]), "FF000000");
    EXPECT_EQ(hex(dst[5 * 10 + 4]), "FF808080");
    b.resetParameters();
    EXPECT_FALSE(b.balanceOn());
    EXPECT_EQ(b.getAlphaBalance(), 128);
    std::vector<uint32_t> dst2(100, 0xFFFFFFFF);
    b.draw(reinterpret_cast<int*>(dst2.data()), 40, 10, 10, 0, 0, clip, nullptr, false);
    EXPECT_EQ(hex(dst2[5 * 10 + 4]), "FFFFFFFF");
    EXPECT_TRUE(b.typeof("fancyhelper"));
    src->release();
}

// Placement and clipping: every destination pixel is either untouched or
// the source pixel that lands on it, and exactly those inside the clip (cut
// to the destination), the placed source and the part are written.
TEST(Compositor, PlacesAndClipsTheSource) {
    const int sw = 5, sh = 4, dw = 8, dh = 6;
    std::vector<uint32_t> words;
    for (int i = 0; i < sw * sh; ++i)
        words.push_back(0xFF000000u | uint32_t(i + 1));
    Image* src = imageOf(sw, sh, words);
    struct Case {
        const char* name;
        int x, y;
        util::RectangleNM clip;
        bool hasPart;
        util::RectangleNM part;
    };
    const Case cases[] = {
        {"inside", 1, 1, {0, 0, dw, dh}, false, {}},
        {"negative x and y", -2, -3, {0, 0, dw, dh}, false, {}},
        {"past the right and bottom", 6, 4, {0, 0, dw, dh}, false, {}},
        {"clip larger than the destination", -1, 3, {-5, -5, 100, 100}, false, {}},
        {"clip inside", 0, 0, {2, 1, 2, 2}, false, {}},
        {"clip left of the source", 4, 0, {0, 0, 3, dh}, false, {}},
        {"clip empty", 0, 0, {3, 3, 0, 5}, false, {}},
        {"wholly left", -5, 0, {0, 0, dw, dh}, false, {}},
        {"wholly below", 0, 6, {0, 0, dw, dh}, false, {}},
        {"part", 2, 1, {0, 0, dw, dh}, true, {1, 1, 3, 2}},
        {"part wider than the source", -1, 0, {0, 0, dw, dh}, true, {2, 0, 50, 50}},
        {"part outside the source", 0, 0, {0, 0, dw, dh}, true, {6, 0, 2, 2}},
        {"part with negative origin", 1, 1, {0, 0, dw, dh}, true, {-1, -2, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where source (sx, sy) would land, and which source pixels count.
        const int px = c.hasPart ? c.part.x : 0, py = c.hasPart ? c.part.y : 0;
        const int pw = c.hasPart ? c.part.width : sw, ph = c.hasPart ? c.part.height : sh;
        auto expected = [&](int x, int y) -> uint32_t {
            const int sx = x - c.x + px, sy = y - c.y + py;
            const bool inClip = x >= c.clip.x && x < c.clip.x + c.clip.width && y >= c.clip.y &&
                                y < c.clip.y + c.clip.height;
            const bool inPart = sx >= px && sx < px + pw && sy >= py && sy < py + ph;
            const bool inSource = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
            return inClip && inPart && inSource ? words[sy * sw + sx] : 0x11111111u;
        };
        for (Op op : {Op::Draw, Op::Shadow}) {
            std::vector<uint32_t> dst(dw * dh, 0x11111111u);
            FancyHelper fancy;
            fancy.setImage(*src);
            util::RectangleNM clip(c.clip);
            util::RectangleNM part(c.part);
            util::RectangleNM* partArg = c.hasPart ? &part : nullptr;
            int* d = reinterpret_cast<int*>(dst.data());
            if (op == Op::Draw)
                fancy.draw(d, dw * 4, dw, dh, c.x, c.y, clip, partArg, false);
            else
                fancy.drawShadow(d, dw, dh, c.x, c.y, clip, partArg);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x) {
                    SCOPED_TRACE(testing::Message() << (op == Op::Draw ? "draw" : "shadow")
                                                    << " at " << x << "," << y);
                    const uint32_t want = expected(x, y);
                    const uint32_t got = dst[y * dw + x];
                    if (op == Op::Draw)
                        EXPECT_EQ(hex(got), hex(want));
                    else // an opaque source halves 0x11 to 0x08 where it lands
                        EXPECT_EQ(hex(got), want == 0x11111111u ? "11111111" : "FF080808");
                }
        }
    }
    src->release();
}

TEST(Compositor, ShadowIsDrawnFirstAtItsOffset) {
    Image* src = imageOf(2, 1, {0xFF0000FF, 0xFF00FF00});
    FancyHelper fancy;
    fancy.setImage(*src);
    fancy.setShadowOffset(1, 0, true);
    std::vector<uint32_t> dst(4, 0xFFFFFFFF);
    util::RectangleNM clip(0, 0, 4, 1);
    fancy.draw(reinterpret_cast<int*>(dst.data()), 16, 4, 1, 0, 0, clip, nullptr, false);
    // The image covers its own shadow at x 1; the shadow shows at x 2.
    EXPECT_EQ(hex(dst[0]), "FF0000FF");
    EXPECT_EQ(hex(dst[1]), "FF00FF00");
    EXPECT_EQ(hex(dst[2]), "FF808080");
    EXPECT_EQ(hex(dst[3]), "FFFFFFFF");
    fancy.drawAdd(reinterpret_cast<int*>(dst.data()), 16, 4, 1, 2, 0, clip, nullptr, false);
    EXPECT_EQ(hex(dst[2]), "FF8080FF"); // added onto the grey
    EXPECT_EQ(hex(dst[3]), "FF80FF80"); // its own shadow first: 0xFF -> 0x80, then added
    src->release();
}

TEST(Compositor, FillRectCutsTheClipToTheDestination) {
    // Rows long enough for the fill's blocks of eight, and ends off them.
    constexpr int kW = 20;
    constexpr int kH = 3;
    struct Case {
        util::RectangleNM clip;
        int filled; // how many pixels get the value
    };
    const Case cases[] = {
        {{0, 0, kW, kH}, kW * kH}, {{-2, -1, 3, 3}, 2}, {{kW - 1, 2, 10, 10}, 1}, {{1, 1, 0, 2}, 0},
        {{kW + 1, 0, 2, 2}, 0},    {{0, kH, 2, 2}, 0},  {{1, 0, 17, 2}, 34},      {{3, 1, 8, 1}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clip.x << "," << c.clip.y << " " << c.clip.width << "x" << c.clip.height);
        std::vector<uint32_t> dst(kW * kH, 0);
        util::RectangleNM clip(c.clip);
        FancyHelper fancy;
        fancy.fillRect(reinterpret_cast<int*>(dst.data()), kW, kH, static_cast<int>(0xFF123456u),
                       clip);
        int filled = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= c.clip.x && x < c.clip.x + c.clip.width && y >= c.clip.y &&
                                    y < c.clip.y + c.clip.height;
                EXPECT_EQ(dst[y * kW + x], inside ? 0xFF123456u : 0u) << x << "," << y;
                filled += inside;
            }
        EXPECT_EQ(filled, c.filled);
    }
}

TEST(Compositor, InvalidSourceDrawsNothing) {
    Image invalid(0, 0, 1, false);
    FancyHelper fancy;
    EXPECT_TRUE(fancy.setImage(invalid));
    std::vector<uint32_t> dst(4, 7);
    util::RectangleNM clip(0, 0, 2, 2);
    fancy.draw(reinterpret_cast<int*>(dst.data()), 8, 2, 2, 0, 0, clip, nullptr, true);
    fancy.drawShadow(reinterpret_cast<int*>(dst.data()), 2, 2, 0, 0, clip, nullptr);
    EXPECT_EQ(dst, std::vector<uint32_t>(4, 7));
}

// A fixed pseudo-random scene drawn with every kind of parameters by the
// optimised loops, against the reference above. The source's width takes
// every step of the loops (sixteen, eight and single pixels), and its rows
// land unaligned. Alpha balance 127 is the first below which an opaque
// pixel is blended rather than copied.
TEST(Compositor, FastLoopsMatchTheReferenceBitForBit) {
    const int sw = 45, sh = 23, dw = 61, dh = 40; // 45 = 16 + 16 + 8 + 5
    Lcg rng{12345};
    auto randomPixel = [&](bool dst) {
        uint32_t a;
        switch (rng.next() % 5) {
        case 0:
            a = 0;
            break;
        case 1:
            a = 255;
            break;
        case 2:
            a = dst ? 0 : 1 + rng.next() % 3;
            break;
        default:
            a = rng.next() & 0xFF;
            break;
        }
        return (a << 24) | (rng.next() & 0xFFFFFF);
    };
    std::vector<uint32_t> source(sw * sh);
    for (uint32_t& p : source)
        p = randomPixel(false);
    // Runs of equal alpha, as real sprites have, reach the whole-group
    // shortcuts.
    for (int x = 0; x < 16; ++x) {
        source[2 * sw + x] &= 0x00FFFFFF;
        source[3 * sw + x] |= 0xFF000000;
    }
    std::vector<uint32_t> background(dw * dh);
    for (uint32_t& p : background)
        p = randomPixel(true);
    Image* src = imageOf(sw, sh, source);

    const Params params[] = {
        {128, {128, 128, 128}}, {64, {128, 128, 128}},  {200, {128, 128, 128}},
        {255, {128, 128, 128}}, {257, {128, 128, 128}}, {258, {128, 128, 128}},
        {600, {128, 128, 128}}, {24, {128, 128, 128}},  {127, {128, 128, 128}},
        {128, {256, 128, 64}},  {90, {0, 300, 127}},    {300, {129, 128, 128}},
    };
    const int x = 7, y = 5; // unaligned start, rows cut at the right
    util::RectangleNM clip(3, 2, 50, 30);
    for (const Params& p : params) {
        for (bool dstAlpha : {false, true}) {
            for (Op op : {Op::Draw, Op::Add, Op::Shadow}) {
                SCOPED_TRACE(testing::Message()
                             << "alpha " << p.alpha << " balance " << p.k[0] << "/" << p.k[1] << "/"
                             << p.k[2] << (dstAlpha ? " dst alpha" : "") << " op "
                             << static_cast<int>(op));
                std::vector<uint32_t> dst = background;
                FancyHelper fancy;
                fancy.setColorBalance(static_cast<int>(p.alpha), p.k[0], p.k[1], p.k[2]);
                fancy.setImage(*src);
                int* d = reinterpret_cast<int*>(dst.data());
                if (op == Op::Draw)
                    fancy.draw(d, dw * 4, dw, dh, x, y, clip, nullptr, dstAlpha);
                else if (op == Op::Add)
                    fancy.drawAdd(d, dw * 4, dw, dh, x, y, clip, nullptr, dstAlpha);
                else
                    fancy.drawShadow(d, dw, dh, x, y, clip, nullptr);
                int mismatches = 0;
                for (int py = 0; py < dh; ++py)
                    for (int px = 0; px < dw; ++px) {
                        const uint32_t before = background[py * dw + px];
                        uint32_t want = before;
                        const int sx = px - x, sy = py - y;
                        if (sx >= 0 && sx < sw && sy >= 0 && sy < sh && px >= clip.x &&
                            px < clip.x + clip.width && py >= clip.y && py < clip.y + clip.height) {
                            const uint32_t s = source[sy * sw + sx];
                            want = op == Op::Draw  ? refDraw(before, s, p, dstAlpha)
                                   : op == Op::Add ? refAdd(before, s, p, dstAlpha)
                                                   : refShadow(before, s, p);
                        }
                        const uint32_t got = dst[py * dw + px];
                        if (got != want && ++mismatches <= 5)
                            ADD_FAILURE() << "at " << px << "," << py << " source "
                                          << hex(sx >= 0 && sy >= 0 && sx < sw && sy < sh
                                                     ? source[sy * sw + sx]
                                                     : 0)
                                          << " dest " << hex(before) << ": got " << hex(got)
                                          << ", want " << hex(want);
                    }
                EXPECT_EQ(mismatches, 0);
            }
        }
    }
    src->release();
}

// Every build of the vector rows this processor runs, each chosen through
// the test hook, so that the baseline that processors without AVX2 use is
// checked here too: rows of every length from 1 to 40 pixels (the ends of
// rows, done apart from the blocks of eight, and up to five blocks) at
// unaligned places, with random alphas and runs of equal alpha, against the
// reference. The source is exactly one row, so that a read past its end
// shows under the address sanitiser, and the clip cuts it at any column, as
// a dirty area does: the AVX2 rows start their blocks at the source's
// columns that are multiples of eight.
TEST(Compositor, EveryRowBuildMatchesTheReferenceBitForBit) {
    // The build the processor chose is put back however the test ends.
    struct Restore {
        FancyHelper::RowSet set = FancyHelper::rowSet();
        ~Restore() { FancyHelper::useRowSet(set); }
    } restore;
    const FancyHelper::RowSet sets[] = {FancyHelper::RowSet::Baseline, FancyHelper::RowSet::Avx2};
    const Params params[] = {
        {128, {128, 128, 128}}, {64, {128, 128, 128}},  {127, {128, 128, 128}},
        {200, {128, 128, 128}}, {255, {128, 128, 128}}, {257, {128, 128, 128}},
        {258, {128, 128, 128}}, {128, {256, 128, 64}},  {90, {0, 300, 127}},
    };
    Lcg rng{777};
    auto randomAlpha = [&](bool dst) -> uint32_t {
        switch (rng.next() % 6) {
        case 0:
            return 0;
        case 1:
        case 2:
            return 255;
        case 3:
            return dst ? 0 : 1 + rng.next() % 3;
        default:
            return rng.next() & 0xFF;
        }
    };
    int built = 0;
    for (FancyHelper::RowSet set : sets) {
        if (!FancyHelper::useRowSet(set)) {
            EXPECT_NE(set, FancyHelper::RowSet::Baseline) << "every processor runs the baseline";
            continue;
        }
        ++built;
        EXPECT_EQ(FancyHelper::rowSet(), set);
        for (int w = 1; w <= 40; ++w) {
            for (int round = 0; round < 3; ++round) {
                // Runs of one alpha, as sprites have, reach the shortcuts
                // for wholly clear and wholly opaque blocks.
                std::vector<uint32_t> source(static_cast<size_t>(w));
                uint32_t alpha = randomAlpha(false);
                for (uint32_t& p : source) {
                    if (rng.next() % 4 == 0) alpha = randomAlpha(false);
                    p = (alpha << 24) | (rng.next() & 0xFFFFFF);
                }
                lang::TRelease<Image> src(imageOf(w, 1, source));
                const int dw = w + 20;
                const int x = static_cast<int>(rng.next() % 20);
                std::vector<uint32_t> background(static_cast<size_t>(dw));
                for (uint32_t& p : background)
                    p = (randomAlpha(true) << 24) | (rng.next() & 0xFFFFFF);
                const int cut = static_cast<int>(rng.next() % 10);
                util::RectangleNM clip(x + cut, 0, dw, 1);
                for (const Params& p : params) {
                    for (bool dstAlpha : {false, true}) {
                        for (Op op : {Op::Draw, Op::Add, Op::Shadow}) {
                            if (op == Op::Shadow && dstAlpha) continue;
                            std::vector<uint32_t> dst = background;
                            FancyHelper fancy;
                            fancy.setColorBalance(static_cast<int>(p.alpha), p.k[0], p.k[1],
                                                  p.k[2]);
                            fancy.setImage(*src);
                            int* d = reinterpret_cast<int*>(dst.data());
                            if (op == Op::Draw)
                                fancy.draw(d, dw * 4, dw, 1, x, 0, clip, nullptr, dstAlpha);
                            else if (op == Op::Add)
                                fancy.drawAdd(d, dw * 4, dw, 1, x, 0, clip, nullptr, dstAlpha);
                            else
                                fancy.drawShadow(d, dw, 1, x, 0, clip, nullptr);
                            for (int px = 0; px < dw; ++px) {
                                const uint32_t before = background[static_cast<size_t>(px)];
                                uint32_t want = before;
                                if (px >= x + cut && px < x + w) {
                                    const uint32_t s = source[static_cast<size_t>(px - x)];
                                    want = op == Op::Draw  ? refDraw(before, s, p, dstAlpha)
                                           : op == Op::Add ? refAdd(before, s, p, dstAlpha)
                                                           : refShadow(before, s, p);
                                }
                                ASSERT_EQ(hex(dst[static_cast<size_t>(px)]), hex(want))
                                    << "build " << static_cast<int>(set) << " op "
                                    << static_cast<int>(op) << " alpha " << p.alpha << " balance "
                                    << p.k[0] << "/" << p.k[1] << "/" << p.k[2]
                                    << (dstAlpha ? " dst alpha" : "") << " width " << w << " cut "
                                    << cut << " at " << px << ", source "
                                    << (px >= x && px < x + w
                                            ? hex(source[static_cast<size_t>(px - x)])
                                            : "none")
                                    << ", dest " << hex(before);
                            }
                        }
                    }
                }
                // The fill writes exactly its columns.
                std::vector<uint32_t> dst = background;
                const uint32_t value = 0xFF000000u | (rng.next() & 0xFFFFFF);
                util::RectangleNM span(x, 0, w, 1);
                FancyHelper().fillRect(reinterpret_cast<int*>(dst.data()), dw, 1,
                                       static_cast<int>(value), span);
                for (int px = 0; px < dw; ++px)
                    ASSERT_EQ(dst[static_cast<size_t>(px)],
                              px >= x && px < x + w ? value : background[static_cast<size_t>(px)])
                        << "build " << static_cast<int>(set) << " fill width " << w << " at " << px;
            }
        }
    }
    EXPECT_GE(built, 1);
    if (built < 2) std::printf("Only the baseline rows were checked: no AVX2 here.\n");
}

// Every build again, now a rectangle of many rows a call, as a sprite is
// drawn through a canvas's dirty area: the area's parts cut the picture
// into rectangles that start at any column, over sources whose rows are
// wholly clear, wholly opaque or mixed in runs, so that the first and last
// pixels of a part take the shortcuts of whole blocks too. The shadow
// comes first, over the parts it reaches.
TEST(Compositor, EveryRowBuildDrawsThroughAnAreaBitForBit) {
    struct Restore {
        FancyHelper::RowSet set = FancyHelper::rowSet();
        ~Restore() { FancyHelper::useRowSet(set); }
    } restore;
    const Params params[] = {
        {128, {128, 128, 128}}, {64, {128, 128, 128}}, {255, {128, 128, 128}},
        {300, {128, 128, 128}}, {128, {256, 128, 64}},
    };
    const int sw = 45, sh = 14, dw = 80, dh = 30;
    Lcg rng{4242};
    std::vector<uint32_t> source(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; ++y) {
        uint32_t alpha = 0;
        for (int x = 0; x < sw; ++x) {
            // Rows 0 to 3 one alpha throughout; the others in runs.
            if (y < 4 ? x == 0 : rng.next() % 11 == 0) {
                const uint32_t kinds[] = {0, 255, 255, 1 + rng.next() % 254};
                alpha = y < 4 ? kinds[y] : kinds[rng.next() % 4];
            }
            source[static_cast<size_t>(y * sw + x)] = (alpha << 24) | (rng.next() & 0xFFFFFF);
        }
    }
    lang::TRelease<Image> src(imageOf(sw, sh, source));
    // Parts that band each other, reaching in and out of the picture.
    const platform::Box parts[] = {
        {9, 2, 23, 11}, {30, 6, 41, 19}, {14, 15, 60, 17}, {50, 1, 53, 25}, {0, 22, 80, 23}};
    const platform::Region area(parts, static_cast<int>(std::size(parts)));
    const int x = 11, y = 3, shadowDx = 2, shadowDy = 1;
    const util::RectangleNM box(x, y, sw, sh);
    auto sourceAt = [&](int px, int py, int dx, int dy, uint32_t& s) {
        const int sx = px - x - dx, sy = py - y - dy;
        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh || px < box.x || py < box.y ||
            px >= box.x + box.width || py >= box.y + box.height || !area.containsPoint(px, py))
            return false;
        s = source[static_cast<size_t>(sy * sw + sx)];
        return true;
    };
    int built = 0;
    for (FancyHelper::RowSet set : {FancyHelper::RowSet::Baseline, FancyHelper::RowSet::Avx2}) {
        if (!FancyHelper::useRowSet(set)) continue;
        ++built;
        for (const Params& p : params) {
            for (bool dstAlpha : {false, true}) {
                for (bool add : {false, true}) {
                    for (bool shadow : {false, true}) {
                        std::vector<uint32_t> background(static_cast<size_t>(dw * dh));
                        for (uint32_t& b : background)
                            b = ((rng.next() % 3 == 0 ? 0u : 255u) << 24) | (rng.next() & 0xFFFFFF);
                        std::vector<uint32_t> dst = background;
                        FancyHelper fancy;
                        fancy.setColorBalance(static_cast<int>(p.alpha), p.k[0], p.k[1], p.k[2]);
                        fancy.setShadowOffset(shadowDx, shadowDy, shadow);
                        fancy.setImage(*src);
                        int* d = reinterpret_cast<int*>(dst.data());
                        if (add)
                            fancy.drawAdd(d, dw * 4, dw, dh, x, y, box, area, dstAlpha);
                        else
                            fancy.draw(d, dw * 4, dw, dh, x, y, box, area, dstAlpha);
                        int mismatches = 0;
                        for (int py = 0; py < dh; ++py)
                            for (int px = 0; px < dw; ++px) {
                                uint32_t want = background[static_cast<size_t>(py * dw + px)];
                                uint32_t s = 0;
                                if (shadow && sourceAt(px, py, shadowDx, shadowDy, s))
                                    want = refShadow(want, s, p);
                                if (sourceAt(px, py, 0, 0, s))
                                    want = add ? refAdd(want, s, p, dstAlpha)
                                               : refDraw(want, s, p, dstAlpha);
                                const uint32_t got = dst[static_cast<size_t>(py * dw + px)];
                                if (got != want && ++mismatches <= 3)
                                    ADD_FAILURE()
                                        << "build " << static_cast<int>(set) << " alpha " << p.alpha
                                        << " balance " << p.k[0] << "/" << p.k[1] << "/" << p.k[2]
                                        << (dstAlpha ? " dst alpha" : "")
                                        << (add ? " add" : " draw") << (shadow ? " shadow" : "")
                                        << " at " << px << "," << py << ": got " << hex(got)
                                        << ", want " << hex(want);
                            }
                        EXPECT_EQ(mismatches, 0);
                    }
                }
            }
        }
    }
    EXPECT_GE(built, 1);
}
