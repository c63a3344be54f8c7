// SPDX-License-Identifier: MIT
// Pictures read for a box they are shown in (the gallery's thumbnails): how
// far they are reduced and how much of them is kept, that a picture that
// fits its box comes out of every reader exactly as it does whole, and that
// a larger one is reduced while it is read rather than after.
#include "window/GifEncoder.h"
#include "window/JpegEncoder.h"
#include "window/Image.h"
#include "window/PngEncoder.h"
#include "window/decoders/JpegReader.h"
#include "window/decoders/PictureReduction.h"
#include "window/decoders/PngReader.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using pngenc::Bytes;
using pngenc::encodePng;
using pngenc::PngPicture;
using pngenc::samplesPerPixel;

constexpr int kBoxWidth = 124;
constexpr int kBoxHeight = 92;

// --- Fixtures ---------------------------------------------------------------

// A colour that changes from pixel to pixel, so that a pixel out of place
// shows.
uint32_t mixed(int x, int y, int salt = 0) {
    uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                 (static_cast<uint32_t>(salt + 1) * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return v;
}

// A PNG whose samples come from sample(x, y, channel), each within the bit
// depth.
Bytes pngPicture(int w, int h, int colorType, int bitDepth, int interlace,
                 const std::function<unsigned(int, int, int)>& sample, PngPicture extra = {}) {
    PngPicture pic = std::move(extra);
    pic.width = w;
    pic.height = h;
    pic.colorType = colorType;
    pic.bitDepth = bitDepth;
    pic.interlace = interlace;
    const int samples = samplesPerPixel(colorType);
    for (int y = 0; y < h; ++y) {
        Bytes row((static_cast<size_t>(w) * samples * bitDepth + 7) / 8, 0);
        size_t bit = 0;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < samples; ++c, bit += bitDepth) {
                const unsigned v = sample(x, y, c);
                if (bitDepth == 16) {
                    row[bit / 8] = static_cast<unsigned char>(v >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(v);
                } else {
                    row[bit / 8] |= static_cast<unsigned char>(v << (8 - bitDepth - bit % 8));
                }
            }
        }
        pic.rows.push_back(std::move(row));
    }
    Bytes out;
    EXPECT_TRUE(encodePng(pic, out));
    return out;
}

using JpegSettings = jpegenc::Settings;
using jpegenc::encodeRows;

Bytes encodeJpeg(int w, int h, int components, const std::function<unsigned(int, int, int)>& sample,
                 bool progressive = false) {
    return encodeRows(
        w, h, components,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < components; ++c)
                    row[x * components + c] = static_cast<unsigned char>(sample(x, y, c));
        },
        JpegSettings{100, 0, progressive});
}

// A 1 x 1 JPEG whose block has detail. libjpeg fills a block past the
// picture's edge with the edge pixel, so a 1 x 1 picture it writes has a
// flat block that every scale decodes alike; other writers leave what they
// like there. Written 8 x 8 in squares of two colours, then given a frame
// of 1 x 1: the whole decode is the first square's colour, the block's
// average another.
Bytes detailedSinglePixelJpeg() {
    Bytes bytes = encodeRows(
        8, 8, 3,
        [](int y, unsigned char* row) {
            for (int x = 0; x < 8; ++x) {
                const bool first = (x < 4) == (y < 4);
                row[x * 3] = first ? 20 : 230;
                row[x * 3 + 1] = first ? 200 : 40;
                row[x * 3 + 2] = first ? 160 : 90;
            }
        },
        JpegSettings{90, 1, false});
    // The frame header: FF C0, its length (2), the precision (1), then the
    // height and width (2 each, big-endian).
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            const unsigned char oneByOne[4] = {0, 1, 0, 1};
            std::memcpy(&bytes[i + 5], oneByOne, sizeof oneByOne);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

// A large picture of one colour.
Bytes flatJpeg(int w, int h, int lumaSampling, bool progressive) {
    return encodeRows(
        w, h, 3,
        [w](int, unsigned char* row) {
            for (int i = 0; i < w * 3; ++i)
                row[i] = static_cast<unsigned char>(60 + 50 * (i % 3));
        },
        JpegSettings{0, lumaSampling, progressive});
}

void appendPng(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void flushNothing(png_structp) {}

// The same for PNG: every row alike, and libpng picks each pass's pixels
// of an interlaced picture from the rows it is given.
Bytes flatPng(int w, int h, int colorType, int bitDepth, int interlace) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes row(static_cast<size_t>(w) * samplesPerPixel(colorType) * bitDepth / 8);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(0x35 + i % 7);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG encoding failed";
        return {};
    }
    png_set_write_fn(png, &out, appendPng, flushNothing);
    // Such rows compress well at the quickest level, without filters.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A GIF whose pixel (x, y) has colour index index(x, y), below 16.
Bytes gifPicture(int w, int h, const std::function<int(int, int)>& index, bool interlaced = false,
                 int transparent = -1) {
    gifenc::Palette palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(mixed(i, 0, 7) & 0xFFFFFF);
    // An interlaced raster holds its rows in the order of the four passes.
    std::vector<int> order;
    if (interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < h; y += step)
                order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y)
            order.push_back(y);
    }
    gifenc::Bytes indices;
    for (int y : order)
        for (int x = 0; x < w; ++x)
            indices.push_back(static_cast<uint8_t>(index(x, y)));
    gifenc::ImageBlock block(w, h, 4, gifenc::encodeLzw(indices, 4));
    if (interlaced) block.interlace();
    gifenc::Builder builder;
    builder.header(w, h, palette);
    if (transparent >= 0) builder.graphicControl(transparent);
    builder.image(block).trailer();
    return Bytes(builder.bytes().begin(), builder.bytes().end());
}

// The pixels of an image, 0xAARRGGBB, row after row; empty when invalid.
struct Pixels {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<uint32_t> words;
    uint32_t at(int x, int y) const { return words[static_cast<size_t>(y) * width + x]; }
};

Pixels pixelsOf(window::Image& image) {
    Pixels p;
    if (!image.valid()) return p;
    p.width = image.getWidth();
    p.height = image.getHeight();
    p.hasAlpha = image.hasAlpha();
    const unsigned char* base = image.getImageBuffer();
    for (int y = 0; y < p.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            base + static_cast<size_t>(y) * static_cast<size_t>(image.getImageBufferWidth()));
        p.words.insert(p.words.end(), row, row + p.width);
    }
    return p;
}

Pixels whole(Bytes bytes) {
    window::Image image(bytes.data(), static_cast<int>(bytes.size()));
    return pixelsOf(image);
}

Pixels forBox(Bytes bytes, int boxWidth = kBoxWidth, int boxHeight = kBoxHeight) {
    window::Image image(bytes.data(), static_cast<int>(bytes.size()), boxWidth, boxHeight);
    return pixelsOf(image);
}

Pixels forBoxUnless(Bytes bytes, const std::function<bool()>& abandon) {
    window::Image image(bytes.data(), static_cast<int>(bytes.size()), kBoxWidth, kBoxHeight,
                        abandon);
    return pixelsOf(image);
}

// The top left w x h of a picture.
Pixels topLeft(const Pixels& p, int w, int h) {
    Pixels cut;
    cut.width = std::min(w, p.width);
    cut.height = std::min(h, p.height);
    cut.hasAlpha = p.hasAlpha;
    for (int y = 0; y < cut.height; ++y)
        for (int x = 0; x < cut.width; ++x)
            cut.words.push_back(p.at(x, y));
    return cut;
}

} // namespace

// --- How far a picture is reduced ----------------------------------------------------------------

TEST(PictureReduction, ReducesByTheLargestStepThatStillFillsTheBox) {
    struct Case {
        int w, h;
        int factor;
        int keptW, keptH;     // in reduced pixels
        int sourceW, sourceH; // full-size pixels they are made of
    };
    const Case cases[] = {
        {100, 75, 1, 100, 75, 100, 75},
        {124, 92, 1, 124, 92, 124, 92},
        // As high as the box: nothing to reduce, the width is cut.
        {200, 92, 1, 124, 92, 124, 92},
        {100, 150, 1, 100, 92, 100, 92},
        // Narrower than the box: the width must stay whole.
        {100, 5000, 1, 100, 92, 100, 92},
        {248, 184, 2, 124, 92, 248, 184},
        {247, 183, 2, 124, 92, 247, 183},
        {246, 183, 1, 124, 92, 124, 92},
        {992, 736, 8, 124, 92, 992, 736},
        {993, 737, 8, 124, 92, 992, 736},
        {600, 400, 4, 124, 92, 496, 368},
        // A photograph's size and the largest a picture may be.
        {4000, 3000, 8, 124, 92, 992, 736},
        {16384, 4096, 8, 124, 92, 992, 736},
        // One pixel, or one row or column, is one at any step: it fits, so
        // it is not reduced; longer than the box, the length is.
        {1, 1, 1, 1, 1, 1, 1},
        {1, 92, 1, 1, 92, 1, 92},
        {1, 2000, 8, 1, 92, 1, 736},
        {2000, 1, 8, 124, 1, 992, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const PictureReduction r(c.w, c.h, kBoxWidth, kBoxHeight);
        EXPECT_EQ(r.factor(), c.factor);
        EXPECT_EQ(r.width(), c.keptW);
        EXPECT_EQ(r.height(), c.keptH);
        EXPECT_EQ(r.sourceWidth(), c.sourceW);
        EXPECT_EQ(r.sourceHeight(), c.sourceH);
    }
    // Without a box the picture is kept whole.
    const PictureReduction unboxed(4000, 3000, 0, 0);
    EXPECT_EQ(unboxed.factor(), 1);
    EXPECT_EQ(unboxed.width(), 4000);
    EXPECT_EQ(unboxed.height(), 3000);
}

// Each reduced pixel averages its square, colours weighted by alpha; the
// squares along the far edges hold what is left of the picture there.
TEST(PictureReduction, AveragesEachSquareWeightingColoursByAlpha) {
    // 3 x 3 into a 2 x 2 box: squares of 2 x 2, 1 x 2, 2 x 1 and 1 x 1.
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, black = 0xFF000000u, white = 0xFFFFFFFFu,
                   clearGreen = 0x0000FF00u;
    const uint32_t picture[3][3] = {
        {red, red, blue},
        {red, red, clearGreen},
        {black, white, 0x40102030u},
    };
    PictureReduction r(3, 3, 2, 2);
    ASSERT_EQ(r.factor(), 2);
    ASSERT_EQ(r.width(), 2);
    ASSERT_EQ(r.height(), 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            r.add(x, y, picture[y][x]);
    unsigned char* block = r.finish();
    ASSERT_NE(block, nullptr);
    const auto* out = reinterpret_cast<const uint32_t*>(block);
    EXPECT_EQ(out[0], red);
    // Opaque blue beside transparent green: half as opaque, and blue.
    EXPECT_EQ(out[1], 0x800000FFu);
    // Black and white: the grey between.
    EXPECT_EQ(out[2], 0xFF808080u);
    // One pixel alone stays as it was.
    EXPECT_EQ(out[3], 0x40102030u);
    std::free(block);
}

// --- The readers ---------------------------------------------------------------------------------

// A picture that fits its box, or that is cut without being reduced, comes
// out exactly as the whole picture's top left corner, whatever its format.
TEST(ReducedReaders, APictureThatFitsItsBoxIsTheWholePictureBitForBit) {
    auto rgba = [](int x, int y, int c) { return (mixed(x, y) >> (8 * c)) & 0xFF; };
    auto sixteen = [](int x, int y, int c) { return mixed(x, y, c) & 0xFFFF; };
    auto bit = [](int x, int y, int) { return mixed(x, y) & 1; };
    PngPicture palette;
    for (int i = 0; i < 16; ++i)
        palette.palette.push_back({static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i),
                                   static_cast<png_byte>(i * 7)});
    palette.paletteAlpha = {0, 128, 255, 64};
    auto index = [](int x, int y, int) { return mixed(x, y) & 15; };
    auto gifIndex = [](int x, int y) { return static_cast<int>(mixed(x, y, 3) & 15); };

    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"PNG, RGB", pngPicture(100, 75, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, RGBA", pngPicture(124, 92, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, grey", pngPicture(60, 40, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, grey and alpha",
         pngPicture(60, 40, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, 1-bit grey", pngPicture(61, 33, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, bit)},
        {"PNG, 16-bit RGB",
         pngPicture(50, 50, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, sixteen)},
        {"PNG, palette with transparency",
         pngPicture(100, 75, PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_NONE, index, palette)},
        {"PNG, interlaced RGBA",
         pngPicture(123, 91, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7, rgba)},
        {"PNG, interlaced, 3 x 2",
         pngPicture(3, 2, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, rgba)},
        {"PNG, wider than the box, cut",
         pngPicture(200, 92, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, interlaced, taller than the box, cut",
         pngPicture(100, 150, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, rgba)},
        {"GIF", gifPicture(100, 75, gifIndex)},
        {"GIF, transparent", gifPicture(100, 75, gifIndex, false, 3)},
        {"GIF, interlaced", gifPicture(77, 90, gifIndex, true)},
        {"GIF, wider than the box, cut", gifPicture(200, 92, gifIndex)},
        {"JPEG, colour", encodeJpeg(100, 75, 3, rgba)},
        {"JPEG, progressive", encodeJpeg(124, 92, 3, rgba, true)},
        {"JPEG, grey", encodeJpeg(100, 75, 1, rgba)},
        {"JPEG, taller than the box, cut", encodeJpeg(100, 150, 3, rgba)},
        // A single pixel fits any box: it is never averaged with what its
        // block or square holds beyond it.
        {"JPEG, 1 x 1, its block with detail", detailedSinglePixelJpeg()},
        {"PNG, 1 x 1, a colour under alpha 0",
         pngPicture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE,
                    [](int, int, int c) { return c == 3 ? 0u : 0x40u * (c + 1); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels all = whole(c.bytes);
        ASSERT_GT(all.width, 0);
        const Pixels boxed = forBox(c.bytes);
        const Pixels expected = topLeft(all, kBoxWidth, kBoxHeight);
        EXPECT_EQ(boxed.width, expected.width);
        EXPECT_EQ(boxed.height, expected.height);
        EXPECT_EQ(boxed.hasAlpha, expected.hasAlpha);
        EXPECT_TRUE(boxed.words == expected.words);
    }
}

// A larger picture comes out as its squares' averages: pictures made of
// squares of one colour each give those colours, at the box's size.
TEST(ReducedReaders, ALargerPictureIsReducedToTheBoxAndCut) {
    // Squares of 8 x 8 pixels, each of its own colour; 8 is the step for
    // all these sizes.
    auto square = [](int x, int y) { return mixed(x / 8, y / 8); };
    auto rgba = [&](int x, int y, int c) { return (square(x, y) >> (8 * c)) & 0xFF; };
    auto opaque = [&](int x, int y, int c) { return c == 3 ? 255u : rgba(x, y, c); };
    struct Case {
        const char* what;
        Bytes bytes;
        // The colour of reduced pixel (x, y).
        std::function<uint32_t(int, int)> expected;
    };
    // The file's samples are red, green, blue: the low bytes of the colour
    // first.
    auto pngColour = [&](int x, int y) {
        const uint32_t v = square(x * 8, y * 8);
        const uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
        return 0xFF000000u | r << 16 | g << 8 | b;
    };
    auto gifColour = [](int x, int y) {
        return 0xFF000000u | (mixed(static_cast<int>(mixed(x, y) & 15), 0, 7) & 0xFFFFFF);
    };
    const Case cases[] = {
        {"PNG, 992 x 736",
         pngPicture(992, 736, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, opaque), pngColour},
        {"PNG, 2000 x 1500, interlaced",
         pngPicture(2000, 1500, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7, opaque),
         pngColour},
        {"GIF, 1200 x 800",
         gifPicture(1200, 800,
                    [](int x, int y) { return static_cast<int>(mixed(x / 8, y / 8) & 15); }),
         gifColour},
        {"GIF, 992 x 736, interlaced",
         gifPicture(
             992, 736, [](int x, int y) { return static_cast<int>(mixed(x / 8, y / 8) & 15); },
             true),
         gifColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels boxed = forBox(c.bytes);
        ASSERT_EQ(boxed.width, kBoxWidth);
        ASSERT_EQ(boxed.height, kBoxHeight);
        int wrong = 0;
        for (int y = 0; y < kBoxHeight; ++y)
            for (int x = 0; x < kBoxWidth; ++x)
                wrong += boxed.at(x, y) != c.expected(x, y) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

// libjpeg reduces by its scaled decoding: a square of 8 x 8 becomes one
// pixel holding about its average.
TEST(ReducedReaders, ALargerJpegIsDecodedAtAnEighth) {
    auto grey = [](int x, int y, int) { return 40 + (mixed(x / 8, y / 8) & 0x7F); };
    const Bytes bytes = encodeJpeg(1600, 1200, 1, grey);
    const Pixels boxed = forBox(bytes);
    ASSERT_EQ(boxed.width, kBoxWidth);
    ASSERT_EQ(boxed.height, kBoxHeight);
    int far = 0;
    for (int y = 0; y < kBoxHeight; ++y) {
        for (int x = 0; x < kBoxWidth; ++x) {
            const int expected = static_cast<int>(grey(x * 8, y * 8, 0));
            const uint32_t word = boxed.at(x, y);
            const int got = static_cast<int>(word & 0xFF);
            far += std::abs(got - expected) > 2 || (word >> 24) != 255 ? 1 : 0;
        }
    }
    EXPECT_EQ(far, 0);
    // A colour picture of one colour stays that colour.
    const Bytes flat = encodeJpeg(4000, 3000, 3, [](int, int, int c) { return 60u + 50u * c; });
    const Pixels photo = forBox(flat);
    ASSERT_EQ(photo.width, kBoxWidth);
    ASSERT_EQ(photo.height, kBoxHeight);
    const uint32_t centre = photo.at(60, 45);
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 60, 2);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 110, 2);
    EXPECT_NEAR(static_cast<int>(centre & 0xFF), 160, 2);
}

// The rows below the kept part are never read: a picture whose end is
// missing still gives its box, which it could not whole.
TEST(ReducedReaders, RowsBelowTheKeptPartAreNotRead) {
    auto noise = [](int x, int y, int c) { return (mixed(x, y, c) >> 3) & 0xFF; };
    Bytes bytes = pngPicture(300, 4000, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, noise);
    // 300 x 4000 is reduced by 2: the box's 92 rows are the first 184.
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(whole(bytes).width, 0);
    const Pixels boxed = forBox(bytes);
    EXPECT_EQ(boxed.width, kBoxWidth);
    EXPECT_EQ(boxed.height, kBoxHeight);
}

// Bytes that are no picture, or a picture beyond what may be made, give
// an invalid image, as they do whole.
TEST(ReducedReaders, WhatCannotBeReadWholeCannotBeReadForABoxEither) {
    // A picture's header claiming 16384 x 4097, past the largest picture.
    Bytes huge = pngPicture(4, 4, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE,
                            [](int, int, int) { return 0u; });
    const unsigned char size[8] = {0, 0, 0x40, 0x00, 0, 0, 0x10, 0x01};
    std::memcpy(huge.data() + 16, size, sizeof size);
    // A GIF whose screen is 16384 x 16384, holding a small image.
    gifenc::Builder screen;
    screen.header(16384, 16384, {0x102030, 0x405060})
        .image(gifenc::ImageBlock(2, 2, 2, gifenc::encodeLzw({0, 1, 1, 0}, 2)))
        .trailer();
    const std::vector<Bytes> refused = {
        Bytes{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
        huge,
        Bytes(screen.bytes().begin(), screen.bytes().end()),
    };
    for (const Bytes& bytes : refused) {
        EXPECT_EQ(whole(bytes).width, 0);
        EXPECT_EQ(forBox(bytes).width, 0);
    }
}

// What a picture costs when it is read for a box is bounded, whatever the
// picture: one that would cost more is refused like a broken one, so that
// the gallery shows the placeholder in its place.
TEST(ReducedReaders, APictureThatWouldCostTooMuchForItsBoxIsRefused) {
    // libjpeg keeps every coefficient of a progressive picture until its
    // last scan: two bytes a sample, three samples a pixel at 4:4:4 and one
    // and a half at 4:2:0. This side needs more than the bound at 4:4:4
    // and less at 4:2:0.
    const int side = static_cast<int>(std::sqrt(double(kMaxReducedJpegMemory) / 4.5)) / 16 * 16;
    // A PNG reduction inflates the rows down to the kept part's last, and
    // all of an interlaced picture, whose last pass holds every other row.
    // The bound lets every plain picture of 8 bits a sample through, even
    // one as wide as a picture may be at four samples a pixel.
    ASSERT_GE(kMaxReducedPngBytes, uint64_t(16384) * 4 * 8 * kBoxHeight);
    const int interlacedSide = static_cast<int>(std::sqrt(double(kMaxReducedPngBytes) / 4)) + 256;
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
    };
    const Case cases[] = {
        {"JPEG, progressive, 4:4:4", flatJpeg(side, side, 1, true), false},
        {"JPEG, progressive, 4:2:0", flatJpeg(side, side, 2, true), true},
        {"JPEG, baseline, 4:4:4", flatJpeg(side, side, 1, false), true},
        {"PNG, interlaced", flatPng(interlacedSide, interlacedSide, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                    PNG_INTERLACE_ADAM7),
         false},
        {"PNG, not interlaced", flatPng(interlacedSide, interlacedSide, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                        PNG_INTERLACE_NONE),
         true},
        {"PNG, 16 bits, as wide as may be",
         flatPng(16384, 8 * kBoxHeight, PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE), false},
        {"PNG, 8 bits, as wide as may be",
         flatPng(16384, 8 * kBoxHeight, PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE), true},
        {"PNG, 16 bits, half as wide",
         flatPng(8192, 8 * kBoxHeight, PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const Pixels boxed = forBox(c.bytes);
        EXPECT_EQ(boxed.width, c.read ? kBoxWidth : 0);
        EXPECT_EQ(boxed.height, c.read ? kBoxHeight : 0);
    }
}

// A reading asked to stop (the game quits, another category is chosen)
// stops at the next row or scan, fails like a broken picture and makes
// nothing; one never asked gives the same pixels as without the question.
TEST(ReducedReaders, AReadingAskedToStopStopsAtOnce) {
    auto rgba = [](int x, int y, int c) { return (mixed(x / 4, y / 4) >> (8 * c)) & 0xFF; };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"JPEG, progressive", encodeJpeg(1200, 900, 3, rgba, true)},
        {"JPEG, baseline", encodeJpeg(1200, 900, 3, rgba)},
        {"PNG", pngPicture(600, 400, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, rgba)},
        {"PNG, interlaced", pngPicture(600, 400, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, rgba)},
        {"PNG, fits the box", pngPicture(100, 75, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, rgba)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        const Pixels read = forBoxUnless(c.bytes, [&] {
            ++asked;
            return false;
        });
        const Pixels plain = forBox(c.bytes);
        ASSERT_GT(plain.width, 0);
        EXPECT_EQ(read.width, plain.width);
        EXPECT_TRUE(read.words == plain.words);
        // Asked as the rows come, not once or twice for the whole picture.
        ASSERT_GE(asked, 20);
        const int stopAt = asked / 2;
        int askedAgain = 0;
        const Pixels stopped = forBoxUnless(c.bytes, [&] { return ++askedAgain >= stopAt; });
        EXPECT_EQ(stopped.width, 0);
        EXPECT_EQ(askedAgain, stopAt);
    }
}
