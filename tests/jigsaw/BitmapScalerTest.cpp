// SPDX-License-Identifier: MIT
#include "jigsaw/BitmapScaler.h"
#include "lang/Math.h"
#include "lang/TRelease.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<std::vector<uint32_t>>;

// A new image holding rows (the caller's reference).
window::Image* makeImage(const Pixels& rows) {
    // Rows must be non-empty, and every row at least as long as the first. The row stride in
    // pixels is the buffer width divided by four, so a row may be padded past w, and those padding
    // pixels are left unset.
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    auto* image = new window::Image(w, h, 1, false);
    auto* p = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    const int stride = image->getImageBufferWidth() / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * stride + x] = rows[y][x];
    return image;
}

// Reads back with the same stride that makeImage writes with. It does not release the image: the
// scaler's results stay the scaler's until detached.
Pixels pixelsOf(window::Image* image) {
    auto* p = reinterpret_cast<const uint32_t*>(image->getImageBuffer());
    const int stride = image->getImageBufferWidth() / 4;
    Pixels rows(image->getHeight(), std::vector<uint32_t>(image->getWidth()));
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x)
            rows[y][x] = p[y * stride + x];
    return rows;
}

// Every pixel distinct, every channel used.
Pixels numbered(int w, int h) {
    Pixels rows(h, std::vector<uint32_t>(w));
    // A linear congruential step modulo 2^32, through unsigned wraparound, so every pixel gets its
    // own value with all four bytes varied.
    uint32_t seed = 0x9E3779B9u;
    for (auto& row : rows)
        for (auto& p : row) {
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
    return rows;
}

// The plain clockwise quarter turn: the top row becomes the right column.
Pixels turnedClockwise(const Pixels& src) {
    // The result is w rows of h. Source (y, x) goes to row x, column h - 1 - y. In a 2-row source,
    // src[0][0] lands at out[0][1], the top right.
    const size_t h = src.size(), w = src[0].size();
    Pixels out(w, std::vector<uint32_t>(h));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            out[x][h - 1 - y] = src[y][x];
    return out;
}

} // namespace

// Weights are 16.16 fractions, where 0x10000 is one whole pixel. When one side is whole the other
// passes through unchanged, as 0x7FFF does, and two halves give a quarter, 0x4000.
TEST(BitmapScaler, CoverWeightRoundsOnlyPixelsCutBothWays) {
    struct Case {
        int32_t wx, wy, weight;
    };
    const Case cases[] = {
        {0x10000, 0x10000, 0x10000}, {0x8000, 0x10000, 0x8000}, {0x10000, 0x7FFF, 0x7FFF},
        {0x8000, 0x8000, 0x4000},    {0x5555, 0xAAAB, 0x38E2},  {1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.wx << " x " << c.wy);
        EXPECT_EQ(BitmapScaler::coverWeight(c.wx, c.wy), c.weight);
    }
}

// Six by nine down to two by three puts each output pixel over a whole 3x3 block. out[1][0], for
// example, averages rows 3 to 5 and columns 0 to 2. Each channel is summed over nine values and
// then divided, and nine times 255 fits easily.
TEST(BitmapScaler, AreaAverageOfWholeBlocksIsTheirTruncatedMean) {
    const Pixels src = numbered(6, 9);
    lang::TRelease<window::Image> image(makeImage(src));
    BitmapScaler scaler(image);
    const Pixels out = pixelsOf(scaler.scale(2, 3, nullptr, BitmapScaler::kAreaAverage));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            uint32_t expected = 0;
            for (int shift : {24, 16, 8, 0}) {
                uint32_t sum = 0;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        sum += (src[i * 3 + y][j * 3 + x] >> shift) & 0xFF;
                expected |= (sum / 9) << shift;
            }
            EXPECT_EQ(out[i][j], expected) << "at " << j << "," << i;
        }
}

// Worked values, from the 16.16 box filter by hand: 2 -> 3 steps by 0xAAAA,
// so the middle pixel takes 0x5556 of the first source pixel and 0x5554 of
// the second; each product is shifted down before it is summed.
TEST(BitmapScaler, AreaAverageWorkedValues) {
    struct Case {
        const char* what;
        Pixels src;
        int w, h;
        Pixels expected;
    };
    // Alpha is weighted just like a colour channel here. 0xFF alpha becomes 0xFD exactly as red
    // does, and 0x80 alpha becomes 0x7F.
    const Case cases[] = {
        {"enlarge 2 -> 3 across",
         {{0xFFFF0000, 0x800000FF}},
         3,
         1,
         {{0xFDFD0000, 0xBE7F007E, 0x7F0000FD}}},
        {"enlarge 2x2 -> 3x3, corners cut both ways",
         {{0xFF102030, 0xFF405060}, {0x80FFFFFF, 0x00000000}},
         3,
         3,
         {{0xFE0F1F2F, 0xFC263645, 0xFE3F4E5E},
          {0xBD848D94, 0x9D515760, 0x7E1F262F},
          {0x7EFEFEFE, 0x3F7E7E7E, 0x00000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lang::TRelease<window::Image> image(makeImage(c.src));
        BitmapScaler scaler(image);
        window::Image* out = scaler.scale(c.w, c.h, nullptr, BitmapScaler::kAreaAverage);
        ASSERT_NE(out, nullptr);
        // The source was made without alpha, yet the area-averaged result must report alpha.
        EXPECT_TRUE(out->hasAlpha());
        EXPECT_EQ(pixelsOf(out), c.expected);
    }
}

TEST(BitmapScaler, NearestTruncatesAndReadsTheRect) {
    const Pixels src = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}};
    lang::TRelease<window::Image> image(makeImage(src));
    BitmapScaler scaler(image);
    struct Case {
        const char* what;
        int w, h;
        // The rect is x, y, width, height in source pixels. It is ignored when whole is set, and
        // then the scale call passes nullptr for the whole picture.
        util::RectangleNM rect;
        bool whole;
        Pixels expected;
    };
    const Case cases[] = {
        // Steps 0x28000 and 0x18000: columns 0 and 2, rows 0 and 1.
        {"5x3 -> 2x2", 2, 2, {}, true, {{1, 3}, {6, 8}}},
        // Step 0x8000 from (1, 1): each source pixel twice.
        {"magnified rect", 4, 2, {1, 1, 2, 1}, false, {{7, 7, 8, 8}, {7, 7, 8, 8}}},
        // Columns past the source read as transparent black.
        {"rect past the right edge", 4, 1, {3, 0, 4, 1}, false, {{4, 5, 0, 0}}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        window::Image* out =
            scaler.scale(c.w, c.h, c.whole ? nullptr : &c.rect, BitmapScaler::kNearest);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(pixelsOf(out), c.expected);
    }
}

// An unrecognised mode still gives an image of the asked size, but all zero. A zero or negative
// size gives null, and so does rotate with a zero last argument.
TEST(BitmapScaler, OtherModesAndImpossibleSizesDoNoResampling) {
    lang::TRelease<window::Image> image(makeImage(numbered(4, 4)));
    BitmapScaler scaler(image);
    window::Image* cleared = scaler.scale(3, 2, nullptr, 2);
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(pixelsOf(cleared), Pixels(2, std::vector<uint32_t>(3, 0)));
    EXPECT_EQ(scaler.scale(0, 5, nullptr, BitmapScaler::kAreaAverage), nullptr);
    EXPECT_EQ(scaler.scale(5, -1, nullptr, BitmapScaler::kNearest), nullptr);
    EXPECT_EQ(scaler.rotate(0.3, nullptr, BitmapScaler::kAreaAverage, 0.0), nullptr);

    // An image built from no buffer yields null from both scale and rotate.
    lang::TRelease<window::Image> invalid(new window::Image(nullptr, 0));
    BitmapScaler empty(invalid);
    EXPECT_EQ(empty.scale(2, 2, nullptr, BitmapScaler::kNearest), nullptr);
    EXPECT_EQ(empty.rotate(lang::Math::PI / 2, nullptr, BitmapScaler::kNearest, 1.0), nullptr);
}

// A picture far larger than its destination: the sums pass 32 bits (2048 x
// 2048 pixels of 255 weigh 2^44 in all) and must still give the exact mean.
TEST(BitmapScaler, LargePictureFittedSmallDoesNotOverflow) {
    const int side = 2048;
    auto* big = new window::Image(side, side, 1, false);
    lang::TRelease<window::Image> holder(big);
    auto* p = reinterpret_cast<uint32_t*>(big->getImageBuffer());
    // The top half is white and the bottom half 0xFF80C020, so two output rows must each reproduce
    // one half exactly.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p[static_cast<size_t>(y) * side + x] = y < side / 2 ? 0xFFFFFFFF : 0xFF80C020;
    BitmapScaler scaler(big);
    EXPECT_EQ(pixelsOf(scaler.scale(1, 2, nullptr, BitmapScaler::kAreaAverage)),
              (Pixels{{0xFFFFFFFF}, {0xFF80C020}}));
    // Both halves in one pixel: each channel the truncated mean of the two.
    EXPECT_EQ(pixelsOf(scaler.scale(1, 1, nullptr, BitmapScaler::kAreaAverage)),
              (Pixels{{0xFFBFDF8F}}));
}

TEST(BitmapScaler, QuarterTurnsAreExactCopies) {
    // Sizes that leave part tiles at the right and the bottom.
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {37, 70}, {70, 45}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Pixels src = numbered(w, h);
        lang::TRelease<window::Image> image(makeImage(src));
        BitmapScaler scaler(image);
        const double pi = lang::Math::PI;

        // A positive angle turns clockwise. pi and -pi both give the half turn, -pi/2 and 3pi/2
        // give three clockwise quarters, and -3pi/2 gives one.
        const Pixels once =
            pixelsOf(scaler.rotate(pi / 2, nullptr, BitmapScaler::kAreaAverage, 1.0));
        EXPECT_EQ(once, turnedClockwise(src));
        const Pixels twice = turnedClockwise(turnedClockwise(src));
        EXPECT_EQ(pixelsOf(scaler.rotate(pi, nullptr, BitmapScaler::kNearest, 1.0)), twice);
        EXPECT_EQ(pixelsOf(scaler.rotate(-pi, nullptr, BitmapScaler::kNearest, 1.0)), twice);
        const Pixels thrice = turnedClockwise(twice);
        EXPECT_EQ(pixelsOf(scaler.rotate(-pi / 2, nullptr, BitmapScaler::kNearest, 1.0)), thrice);
        EXPECT_EQ(pixelsOf(scaler.rotate(3 * pi / 2, nullptr, BitmapScaler::kNearest, 1.0)),
                  thrice);
        EXPECT_EQ(pixelsOf(scaler.rotate(-3 * pi / 2, nullptr, BitmapScaler::kNearest, 1.0)), once);

        // Four turns, each on the last one's result, give the source back.
        window::Image* turned = image;
        // The extra reference lets the loop release turned on its first pass without taking the
        // holder's own reference.
        turned->addRef();
        for (int i = 0; i < 4; ++i) {
            // Each step's scaler reads the previous result. The caller drops its reference, and
            // detach hands the new image over, so exactly one reference is held between steps.
            BitmapScaler step(turned);
            step.rotate(pi / 2, nullptr, BitmapScaler::kNearest, 1.0);
            turned->release();
            turned = step.detach();
        }
        EXPECT_EQ(pixelsOf(turned), src);
        // A count of one shows that nothing but the loop still holds the last turned image.
        EXPECT_EQ(turned->refCount(), 1);
        turned->release();
    }
}

TEST(BitmapScaler, NearestEighthTurnSizeAndTransparentCorners) {
    lang::TRelease<window::Image> image(
        makeImage(Pixels(10, std::vector<uint32_t>(10, 0xFF336699))));
    BitmapScaler scaler(image);
    // A 10x10 square turned an eighth must grow its bounding box to 16 by 15.
    window::Image* out = scaler.rotate(lang::Math::PI / 4, nullptr, BitmapScaler::kNearest, 1.0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getWidth(), 16);
    EXPECT_EQ(out->getHeight(), 15);
    const Pixels p = pixelsOf(out);
    // The box's corners lie outside the turned square and so stay transparent black, while the
    // centre keeps the source colour.
    EXPECT_EQ(p[0][0], 0u);
    EXPECT_EQ(p[0][15], 0u);
    EXPECT_EQ(p[14][0], 0u);
    EXPECT_EQ(p[14][15], 0u);
    EXPECT_EQ(p[7][8], 0xFF336699u);
}

// Colours are averaged over opaque pixels only, so an edge fades in alpha
// without darkening; a pixel of alpha 128 or more is opaque too.
TEST(BitmapScaler, AreaRotationKeepsColourAtFadingEdges) {
    // Alphas 0xFF, 0x80 and 0x01 are tried. 0x80 counts as opaque, and 0x01 is the faintest alpha
    // that still covers.
    for (uint32_t colour : {0xFFC04020u, 0x80C04020u, 0x01C04020u}) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        lang::TRelease<window::Image> image(
            makeImage(Pixels(12, std::vector<uint32_t>(9, colour))));
        BitmapScaler scaler(image);
        const Pixels out = pixelsOf(scaler.rotate(0.5, nullptr, BitmapScaler::kAreaAverage, 1.3));
        int partial = 0, covered = 0;
        for (const auto& row : out)
            for (uint32_t p : row) {
                // Fully transparent pixels carry no colour to check. Every covered pixel must keep
                // the source colour exactly and never exceed its alpha.
                if (p >> 24 == 0) continue;
                ++covered;
                if (p >> 24 < colour >> 24) ++partial;
                EXPECT_EQ(p & 0xFFFFFF, colour & 0xFFFFFF);
                EXPECT_LE(p >> 24, colour >> 24);
            }
        EXPECT_GT(covered, 100);
        // An alpha of 1 cannot fade any further without reaching zero, so only brighter sources
        // must show partly covered edge pixels.
        if (colour >> 24 > 1) {
            EXPECT_GT(partial, 0);
        }
    }
}

TEST(BitmapScaler, DestinationBelongsToTheScalerUntilDetached) {
    lang::TRelease<window::Image> image(makeImage(numbered(4, 4)));
    window::Image* kept;
    {
        BitmapScaler scaler(image);
        // Constructing the scaler takes a reference to the source.
        EXPECT_EQ(image->refCount(), 2);
        scaler.scale(2, 2, nullptr, BitmapScaler::kAreaAverage);
        // Detach hands the destination over once, and a second detach finds nothing. The 3x3
        // result made afterwards stays with the scaler and goes when the scaler does, leaving the
        // source and kept with one reference each.
        kept = scaler.detach();
        EXPECT_EQ(scaler.detach(), nullptr);
        scaler.scale(3, 3, nullptr, BitmapScaler::kNearest);
    }
    EXPECT_EQ(image->refCount(), 1);
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(kept->getWidth(), 2);
    kept->release();
}

TEST(BitmapScaler, AnswersToItsClassName) {
    lang::TRelease<window::Image> image(makeImage(numbered(1, 1)));
    BitmapScaler scaler(image);
    // The scaler matches its own lower-case class name and the base Object, but not an unrelated
    // class such as Image.
    EXPECT_TRUE(scaler.typeof("bitmapscaler"));
    EXPECT_TRUE(scaler.typeof("Object"));
    EXPECT_FALSE(scaler.typeof("Image"));
}
