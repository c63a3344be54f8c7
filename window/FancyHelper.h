// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace platform {
class Region;
}
namespace util {
class RectangleNM;
}

namespace window {

class Image;

// The per-pixel arithmetic of the compositor. The look of every sprite,
// shadow and glow in the game is defined by these integer formulas, shifts
// and clamps, so the fast loops must give exactly what these give.
//
// Channels are 0 to 255; aa is the effective alpha (source alpha times the
// alpha balance, >> 7); k is a channel's balance in 128ths.
namespace blend {

// d + a x (s - d) / 256, the division an arithmetic shift that rounds toward
// minus infinity.
inline int lerp(int d, int s, int a) {
    return d + ((a * (s - d)) >> 8);
}

inline int min255(int64_t v) {
    return v > 255 ? 255 : static_cast<int>(v);
}

// v scaled by k/128, 255 at most.
inline int bal(int v, int k) {
    return min255((int64_t(v) * k) >> 7);
}

inline uint32_t effectiveAlpha(uint32_t sourceAlpha, uint32_t alphaBalance) {
    return (sourceAlpha * alphaBalance) >> 7;
}

inline int alphaOf(uint32_t p) {
    return static_cast<int>(p >> 24);
}
inline int redOf(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int greenOf(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blueOf(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// An opaque pixel from three channel values. Values below 0 can only come
// from negative balances; they are held at 0 so that they cannot spill into
// the neighbouring channel.
inline uint32_t opaque(int r, int g, int b) {
    auto byte = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v); };
    return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// The pixel shown on white, opaque: each channel c x a / 255 + 255 - a,
// rounded to nearest, so that a clear pixel (whatever its colour bytes) is
// white and an opaque one keeps its colour exactly.
inline uint32_t overWhite(uint32_t p) {
    const int a = alphaOf(p);
    auto channel = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return opaque(channel(redOf(p)), channel(greenOf(p)), channel(blueOf(p)));
}

// Source over destination with 0 < aa < 255.
inline uint32_t blendPixel(uint32_t d, uint32_t s, int aa) {
    return opaque(lerp(redOf(d), redOf(s), aa), lerp(greenOf(d), greenOf(s), aa),
                  lerp(blueOf(d), blueOf(s), aa));
}

// An opaque source pixel (aa >= 255) tinted by the balances.
inline uint32_t balancePixel(uint32_t s, int kr, int kg, int kb) {
    return opaque(bal(redOf(s), kr), bal(greenOf(s), kg), bal(blueOf(s), kb));
}

// Onto a destination with alpha: blended first, the result tinted.
inline uint32_t blendThenBalancePixel(uint32_t d, uint32_t s, int aa, int kr, int kg, int kb) {
    auto channel = [aa](int dc, int sc, int k) {
        return min255((int64_t(lerp(dc, sc, aa)) * k) >> 7);
    };
    return opaque(channel(redOf(d), redOf(s), kr), channel(greenOf(d), greenOf(s), kg),
                  channel(blueOf(d), blueOf(s), kb));
}

// Onto a destination without alpha: the source tinted first (not clamped),
// then blended, then clamped.
inline uint32_t balanceThenBlendPixel(uint32_t d, uint32_t s, int aa, int kr, int kg, int kb) {
    auto channel = [aa](int dc, int sc, int k) {
        return min255(lerp(dc, static_cast<int>((int64_t(sc) * k) >> 7), aa));
    };
    return opaque(channel(redOf(d), redOf(s), kr), channel(greenOf(d), greenOf(s), kg),
                  channel(blueOf(d), blueOf(s), kb));
}

// Additive drawing with aa > 0: the source (scaled by aa below 255) added
// to the destination, each channel 255 at most.
inline int addAmount(int sc, uint32_t aa) {
    return aa >= 255 ? sc : static_cast<int>((uint32_t(sc) * aa) >> 8);
}
inline uint32_t addPixel(uint32_t d, uint32_t s, uint32_t aa) {
    return opaque(min255(redOf(d) + addAmount(redOf(s), aa)),
                  min255(greenOf(d) + addAmount(greenOf(s), aa)),
                  min255(blueOf(d) + addAmount(blueOf(s), aa)));
}
inline uint32_t addBalancedPixel(uint32_t d, uint32_t s, uint32_t aa, int kr, int kg, int kb) {
    auto channel = [aa](int dc, int sc, int k) {
        return min255(dc + ((int64_t(addAmount(sc, aa)) * k) >> 7));
    };
    return opaque(channel(redOf(d), redOf(s), kr), channel(greenOf(d), greenOf(s), kg),
                  channel(blueOf(d), blueOf(s), kb));
}

// The shadow's darkening factor: source alpha times the alpha balance, >> 8
// (one bit more than for drawing, so the neutral balance darkens by about
// half). Factors above 256 darken to black just as 256 does.
inline int shadowFactor(uint32_t sourceAlpha, uint32_t alphaBalance) {
    const uint32_t f = (sourceAlpha * alphaBalance) >> 8;
    return f > 256 ? 256 : static_cast<int>(f);
}
// c minus f x c / 256 rounded up, for f > 0.
inline int shadowChannel(int c, int f) {
    return c + ((f * -c) >> 8);
}
inline uint32_t shadowPixel(uint32_t d, int f) {
    return opaque(shadowChannel(redOf(d), f), shadowChannel(greenOf(d), f),
                  shadowChannel(blueOf(d), f));
}

} // namespace blend

// Draws 0xAARRGGBB pixels into other 0xAARRGGBB pixels in software: per-pixel
// alpha, a global alpha balance (fading), red, green and blue balances
// (tinting), a drop shadow, additive drawing and rectangle fills.
//
// Not locked: a compositor belongs to one sprite or drawing context, whose
// owner serialises its use.
class FancyHelper : public lang::Object {
public:
    FancyHelper() = default;

    // Note the order: alpha first.
    void setColorBalance(int alpha, int red, int green, int blue);
    void setAlphaBalance(int alpha) { alphaBalance = static_cast<uint32_t>(alpha); }
    int getAlphaBalance() const { return static_cast<int>(alphaBalance); }
    // Answers true.
    bool setShadowOffset(int dx, int dy, bool on);
    // Copies the balances and the shadow settings of other.
    void setParameters(FancyHelper& other);
    void resetParameters();
    // Takes the image's pixels as the source. The image is not referenced:
    // it must outlive the drawing. Answers false only for a size of -1.
    bool setImage(Image& image);

    // An opaque pixel of the colour, tinted by the colour balance.
    int getPixelValue(int r, int g, int b) const;

    // Sets every pixel of the clip, cut to the destination, to value.
    void fillRect(int* dst, int dstStridePixels, int dstHeight, int value, util::RectangleNM& clip);
    // Blends the source with its top left at (x, y), within clip; part, when
    // given, selects a rectangle of the source. Only a destination with
    // alpha treats alpha 0 as an empty pixel.
    void draw(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
              util::RectangleNM& clip, util::RectangleNM* part, bool dstHasAlpha);
    // Adds the source instead of blending it.
    void drawAdd(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                 util::RectangleNM& clip, util::RectangleNM* part, bool dstHasAlpha);
    // draw and drawAdd within box and only where area (destination
    // coordinates) lies: the same pixels as one call for each rectangle of
    // area inside box, with the source placed and its rows chosen once.
    void draw(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
              const util::RectangleNM& box, const platform::Region& area, bool dstHasAlpha);
    void drawAdd(int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x, int y,
                 const util::RectangleNM& box, const platform::Region& area, bool dstHasAlpha);
    // Darkens the destination under the source's opaque parts.
    void drawShadow(int* dst, int dstStridePixels, int dstHeight, int x, int y,
                    util::RectangleNM& clip, util::RectangleNM* part);

    bool typeof(const char* name) const override;
    static const char* type() { return "FancyHelper"; }

    // The builds of the compositor's vector rows, by the instructions they
    // need: Baseline runs on any processor. Every compositor uses the best
    // build the processor runs, chosen at the first draw.
    enum class RowSet { Baseline, Avx2 };
    // Tests: every compositor draws with this build from now on. False, and
    // nothing changes, when the processor cannot run it.
    static bool useRowSet(RowSet set);
    // The build in use.
    static RowSet rowSet();

    // Whether any colour balance differs from the neutral 128.
    bool balanceOn() const {
        return redBalance != 128 || greenBalance != 128 || blueBalance != 128;
    }

    // Balances in 128ths; 128 leaves a channel as drawn. An alpha balance
    // of 0 draws nothing at all, above 128 draws more opaque.
    int32_t redBalance = 128;
    int32_t greenBalance = 128;
    int32_t blueBalance = 128;
    uint32_t alphaBalance = 128;

private:
    struct Placement;
    enum class Blend { Over, Add };
    void composite(Blend blend, int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x,
                   int y, const util::RectangleNM& clip, const util::RectangleNM* part,
                   bool dstHasAlpha);
    void compositeIn(Blend blend, int* dst, int dstStrideBytes, int dstWidth, int dstHeight, int x,
                     int y, const util::RectangleNM& box, const platform::Region& area,
                     bool dstHasAlpha);
    bool place(int64_t dstWidth, int64_t dstHeight, int64_t x, int64_t y,
               const util::RectangleNM& clip, const util::RectangleNM* part, Placement& out) const;
    void shadow(uint32_t* dst, int64_t stridePixels, int64_t dstHeight, int64_t x, int64_t y,
                const util::RectangleNM& clip, const util::RectangleNM* part);

    uint8_t m_shadowOn = 0;
    int32_t m_shadowDx = 0;
    int32_t m_shadowDy = 0;
    const uint32_t* m_source = nullptr;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    int32_t m_sourceStride = 0;
};

} // namespace window
