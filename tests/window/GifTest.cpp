// SPDX-License-Identifier: MIT
#include "GifEncoder.h"
#include "base/PlatformTestSupport.h"
#include "lang/Exception.h"
#include "platform/Surface.h"
#include "window/decoders/GifReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using gifenc::Builder;
using gifenc::Bytes;
using gifenc::CodeWriter;
using gifenc::FullTable;
using gifenc::ImageBlock;
using gifenc::Palette;

// Alpha 0xFF over colour 0: what indices past the colour table decode to.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

struct Decoded {
    bool ok = false;
    bool transparency = false;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Runs ReadGIF on the bytes and checks its outputs: after a failure, the surface and the pixel
// pointer must both be null; after a success, the pointer must be the surface's own pixels. Copies
// the pixels and deletes the surface, since the caller owns it.
Decoded decode(const Bytes& gif) {
    Decoded d;
    // Poisoned, so that a failure that leaves them alone shows.
    platform::Surface* world = reinterpret_cast<platform::Surface*>(uintptr_t(16));
    unsigned char* pixels = reinterpret_cast<unsigned char*>(uintptr_t(16));
    // Any value other than 0 or 1 left here shows that ReadGIF never wrote the flag.
    unsigned char transparency = 2;
    d.ok = ReadGIF(reinterpret_cast<const char*>(gif.data()), static_cast<int>(gif.size()), world,
                   pixels, transparency);
    EXPECT_LE(transparency, 1);
    d.transparency = transparency != 0;
    if (!d.ok) {
        EXPECT_EQ(world, nullptr);
        EXPECT_EQ(pixels, nullptr);
        return d;
    }
    EXPECT_NE(world, nullptr);
    if (!world) return d;
    EXPECT_EQ(pixels, reinterpret_cast<unsigned char*>(world->pixels()));
    d.width = world->width();
    d.height = world->height();
    d.pixels.assign(world->pixels(), world->pixels() + size_t(d.width) * d.height);
    delete world;
    return d;
}

// Distinct colours, none of them black, so that opaque black and
// transparency stand out.
Palette colours(int n) {
    Palette p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 0x80);
    return p;
}

uint32_t opaque(const Palette& p, int index) {
    return index < int(p.size()) ? kOpaqueBlack | p[size_t(index)] : kOpaqueBlack;
}

// What each index should become: transparent black for the transparent
// index, opaque black past the table.
std::vector<uint32_t> expected(const Bytes& indices, const Palette& p, int transparent = -1) {
    std::vector<uint32_t> out;
    for (uint8_t i : indices)
        out.push_back(i == transparent ? 0u : opaque(p, i));
    return out;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Codes for CodeWriter sequences: every other number is a string code.
constexpr int C = -1; // clear
constexpr int E = -2; // end

// Writes the sequence exactly as given, with no clear code added at the start, so damaged streams
// can be built.
Bytes codes(int minCodeSize, const std::vector<int>& sequence) {
    CodeWriter w(minCodeSize);
    for (int c : sequence) {
        if (c == C)
            w.clear();
        else if (c == E)
            w.end();
        else
            w.code(c);
    }
    return w.finish();
}

// Header, an optional control block, one image at the origin covering the whole screen, and the
// trailer.
Bytes oneImageGif(int width, int height, const Palette& global, const Bytes& raster,
                  int minCodeSize, int transparent = -1, int background = 0) {
    Builder b;
    b.header(width, height, global, background);
    if (transparent >= 0) b.graphicControl(transparent);
    b.image(ImageBlock(width, height, minCodeSize, raster));
    return b.trailer().bytes();
}

} // namespace

TEST(GifReader, OnePixelOnTwoColours) {
    const Palette two = {0xFF0000, 0x00FF00};
    struct Case {
        uint8_t index;
        int transparent;
        uint32_t pixel;
    };
    const Case cases[] = {
        {1, 1, 0u},           // the transparent index is transparent black
        {0, 1, 0xFFFF0000u},  // the other entry stays opaque
        {1, -1, 0xFF00FF00u}, // without a control block nothing is transparent
    };
    for (const Case& c : cases) {
        // Case key index*10 + transparent: 11, 1 and 9 for the three rows.
        SCOPED_TRACE(int(c.index) * 10 + c.transparent);
        const Decoded d =
            decode(oneImageGif(1, 1, two, gifenc::encodeLzw({c.index}, 2), 2, c.transparent));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 1);
        EXPECT_EQ(d.height, 1);
        EXPECT_EQ(d.pixels, std::vector<uint32_t>{c.pixel});
        EXPECT_EQ(d.transparency, c.transparent >= 0);
    }
}

TEST(GifReader, ExtensionsBeforeTheImageAreSkipped) {
    const Palette p = colours(4);
    const Bytes indices = {0, 1, 2, 3, 3, 2};
    Builder b;
    b.header(3, 2, p)
        .netscapeLoop(0)
        .raw({0, 0}) // stray block terminators
        .extension(0xFE, {text("made by a test"), text("in two blocks")})
        // The index byte is set but its flag is not: no transparency.
        .extension(0xF9, {{0x00, 10, 0, 2}})
        .image(ImageBlock(3, 2, 2, gifenc::encodeLzw(indices, 2)))
        .trailer();
    const Decoded d = decode(b.bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.transparency);
    EXPECT_EQ(d.pixels, expected(indices, p));
}

TEST(GifReader, CodeEqualToNextCodeIsThePreviousStringAndItsFirstByte) {
    // 1, 2, then 6 = "1 2"; 8 is the entry not yet made: "1 2" + "1". The
    // width grows to 4 bits before the 8.
    const Palette p = colours(4);
    // With minimum code size 2, the clear code is 4, the end code 5 and the first free entry 6;
    // after 1, 2 and 6 the next free entry reaches 8, so the width grows from 3 to 4 bits, and the
    // pixels are 1, 2, 1 2, 1 2 1.
    const Bytes raster = codes(2, {C, 1, 2, 6, 8, E});
    const Decoded d = decode(oneImageGif(7, 1, p, raster, 2));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, expected({1, 2, 1, 2, 1, 2, 1}, p));
}

TEST(GifReader, FullTableKeepsTwelveBitCodes) {
    struct Case {
        int minCodeSize;
        FullTable full;
    };
    const Case cases[] = {{2, FullTable::Keep},  {2, FullTable::Clear}, {5, FullTable::Keep},
                          {8, FullTable::Keep},  {8, FullTable::Clear}, {11, FullTable::Keep},
                          {11, FullTable::Clear}};
    const Palette p = colours(256);
    const int w = 200, h = 200;
    for (const Case& c : cases) {
        // Key minCodeSize*10 + full, where Keep is 1 and Clear is 0.
        SCOPED_TRACE(c.minCodeSize * 10 + int(c.full));
        // Seeded with the case's size, so each case gets the same indices every run.
        std::mt19937 random(uint32_t(c.minCodeSize));
        // Indices are bytes, so even size 11 uses only 256 symbols.
        const int symbols = std::min(256, 1 << c.minCodeSize);
        Bytes indices(size_t(w) * h);
        for (uint8_t& i : indices)
            i = uint8_t(random() % uint32_t(symbols));
        int afterFull = 0;
        const Bytes raster = gifenc::encodeLzw(indices, c.minCodeSize, c.full, &afterFull);
        // The case does reach a full table (and, with clears, starts over).
        ASSERT_GT(afterFull, c.full == FullTable::Keep ? 1000 : 0);
        const Decoded d = decode(oneImageGif(w, h, p, raster, c.minCodeSize));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, expected(indices, p));
    }
}

TEST(GifReader, InterlacedRowsComeInFourPasses) {
    const Palette p = colours(32);
    for (int h : {1, 2, 3, 4, 5, 8, 9, 10, 17}) {
        SCOPED_TRACE(h);
        // The k-th row of the raster holds index k in both its pixels.
        Bytes raster;
        for (int k = 0; k < h; ++k)
            raster.insert(raster.end(), 2, uint8_t(k));
        Builder b;
        // Code size 5 allows 32 indices, enough for 17 distinct rows.
        b.header(2, h, p).image(ImageBlock(2, h, 5, gifenc::encodeLzw(raster, 5)).interlace());
        const Decoded d = decode(b.bytes());
        ASSERT_TRUE(d.ok);
        // rowOf[k] becomes the picture row where raster row k landed.
        std::vector<int> rowOf(size_t(h), -1);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(d.pixels[size_t(y) * 2], d.pixels[size_t(y) * 2 + 1]);
            for (int k = 0; k < h; ++k)
                if (d.pixels[size_t(y) * 2] == opaque(p, k)) rowOf[size_t(k)] = y;
        }
        std::vector<int> sorted = rowOf;
        std::sort(sorted.begin(), sorted.end());
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(sorted[size_t(y)], y); // every row filled exactly once
        if (h == 10) {
            // For 10 rows the passes are rows 0 and 8, then 4, then 2 and 6, then the odd rows,
            // which gives this order.
            EXPECT_EQ(rowOf, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
        }
    }
}

TEST(GifReader, IndexesMapThroughTheColourTable) {
    struct Case {
        const char* name;
        int entries;
        int transparent;
        int minCodeSize;
        Bytes indices;
    };
    // With 2 entries, indices 2 to 7 fall past the table and become opaque black, unless an index
    // is the transparent one (5 in the last row), which gives transparent black.
    const Case cases[] = {
        {"transparent entry", 4, 2, 2, {0, 1, 2, 3, 2, 0}},
        {"past the table", 2, -1, 3, {0, 1, 2, 3, 7, 5}},
        {"transparent past the table", 2, 5, 3, {0, 5, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Palette p = colours(c.entries);
        const int n = int(c.indices.size());
        const Decoded d = decode(oneImageGif(n, 1, p, gifenc::encodeLzw(c.indices, c.minCodeSize),
                                             c.minCodeSize, c.transparent));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.transparency, c.transparent >= 0);
        EXPECT_EQ(d.pixels, expected(c.indices, p, c.transparent));
    }
}

TEST(GifReader, LocalColourTableWinsOverTheGlobalOne) {
    const Palette global = {0x112233, 0x445566};
    const Palette local = {0xA00001, 0xA00002, 0xA00003, 0xA00004};
    struct Case {
        const char* name;
        Palette global;
        Palette local;
        bool ok;
    };
    const Case cases[] = {
        {"both tables", global, local, true},
        {"local table only", {}, local, true},
        {"no table at all", {}, {}, false},
    };
    const Bytes indices = {0, 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.header(4, 1, c.global)
            .image(ImageBlock(4, 1, 2, gifenc::encodeLzw(indices, 2)).withLocal(c.local));
        const Decoded d = decode(b.bytes());
        ASSERT_EQ(d.ok, c.ok);
        if (c.ok) {
            // The local table always wins, so the global colours never appear.
            EXPECT_EQ(d.pixels, expected(indices, local));
        }
    }
}

TEST(GifReader, ImageIsClippedToTheScreenAndTheRestFilled) {
    // Screen 5 x 4 with background index 3; the image's indices are 0 to 2.
    const int sw = 5, sh = 4;
    const Palette p = colours(4);
    struct Case {
        const char* name;
        int left, top, width, height;
        int transparent;
        bool global; // else the same colours come as a local table
    };
    const Case cases[] = {
        {"inside", 1, 1, 3, 2, -1, true},
        {"over the right and bottom edges", 3, 2, 4, 3, -1, true},
        {"transparent fill", 3, 2, 4, 3, 1, true},
        {"without a global table the fill is index 0", 3, 2, 4, 3, -1, false},
        {"right of the screen", 10, 0, 2, 2, -1, true},
        {"below the screen", 0, 10, 2, 2, -1, true},
        {"empty rectangle", 0, 0, 0, 0, -1, true},
        {"huge rectangle", 1, 1, 65535, 65535, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At most the first 5000 pixels are sent, whatever the rectangle.
        const size_t count = std::min<size_t>(size_t(c.width) * c.height, 5000);
        Bytes indices(count);
        for (size_t i = 0; i < count; ++i)
            indices[i] = uint8_t((i * 7 + 1) % 3);
        Builder b;
        b.header(sw, sh, c.global ? p : Palette{}, 3);
        if (c.transparent >= 0) b.graphicControl(c.transparent);
        b.image(ImageBlock(c.width, c.height, 2, gifenc::encodeLzw(indices, 2))
                    .at(c.left, c.top)
                    .withLocal(c.global ? Palette{} : p));
        const Decoded d = decode(b.bytes());
        ASSERT_TRUE(d.ok);
        // Uncovered pixels are filled with the transparent index if there is one, else background
        // 3 when a global table exists, else index 0.
        const int fill = c.transparent >= 0 ? c.transparent : c.global ? 3 : 0;
        Bytes want(size_t(sw) * sh, uint8_t(fill));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                // Uses long long so that the 65535-wide rectangle's offsets cannot overflow.
                const long long ix = x - c.left, iy = y - c.top;
                if (ix >= 0 && iy >= 0 && ix < c.width && iy < c.height) {
                    const size_t at = size_t(iy) * size_t(c.width) + size_t(ix);
                    // Pixels past the 5000 sent keep the fill: for the huge rectangle at (1, 1),
                    // screen pixel (2, 1) is image pixel 1.
                    if (at < count) want[size_t(y) * sw + size_t(x)] = indices[at];
                }
            }
        EXPECT_EQ(d.pixels, expected(want, p, c.transparent));
    }
}

TEST(GifReader, DamagedRasterKeepsWhatCameBefore) {
    // A 4 x 1 image on colours 0 to 3 with background 3 (F): decoding stops
    // at the damage and the rest keeps the fill.
    const int F = 3;
    const Palette p = colours(4);
    struct Case {
        const char* name;
        std::vector<int> sequence;
        Bytes indices;
    };
    // Seven is above the next free entry 6, so decoding stops after the 1. After the second clear,
    // 6 names no entry yet. With no clear first, 6 cannot start a stream. Decoding stops at the
    // first end code. Seven pixels decoded into a 4-pixel image keep only the first four.
    const Case cases[] = {
        {"code above the next free entry", {C, 1, 7, 1, E}, {1, F, F, F}},
        {"entry from before the clear", {C, 1, 1, C, 6, 2, E}, {1, 1, F, F}},
        {"first code not a root", {6, 1, E}, {F, F, F, F}},
        {"end code", {C, 2, E, 1, E}, {2, F, F, F}},
        {"clear codes in a row are no damage", {C, C, 2, C, 1, E}, {2, 1, F, F}},
        // 6 bits: the padding in the byte is too short for another code.
        {"no end code", {C, 0}, {0, F, F, F}},
        {"more pixels than the image holds", {C, 1, 2, 6, 8, E}, {1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(oneImageGif(4, 1, p, codes(2, c.sequence), 2, -1, F));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, expected(c.indices, p));
    }
}

TEST(GifReader, ShortGraphicControlBlockIsNotReadPastItsEnd) {
    const Palette p = colours(4);
    const Bytes indices = {0, 1, 2, 3};
    struct Case {
        const char* name;
        std::vector<Bytes> blocks;
        bool transparency;
    };
    // Transparency needs the block's fourth byte, which holds the index; shorter blocks leave it
    // off, and an extra block after a full one is ignored.
    const Case cases[] = {
        {"three bytes", {{1, 0, 0}}, false},
        {"one byte", {{1}}, false},
        {"no block", {}, false},
        {"four bytes and one more block", {{1, 0, 0, 2}, {9, 9}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.header(4, 1, p)
            .extension(0xF9, c.blocks)
            .image(ImageBlock(4, 1, 2, gifenc::encodeLzw(indices, 2)));
        const Decoded d = decode(b.bytes());
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.transparency, c.transparency);
        EXPECT_EQ(d.pixels, expected(indices, p, c.transparency ? 2 : -1));
    }
}

TEST(GifReader, RefusesMalformedFiles) {
    const Palette p = colours(4);
    const Bytes raster = gifenc::encodeLzw({0, 1, 2, 3}, 2);
    const ImageBlock image(4, 1, 2, raster);
    auto withMinCodeSize = [&](int n) {
        ImageBlock s = image;
        s.minCodeSize = n;
        return Builder().header(4, 1, p).image(s).bytes();
    };
    auto withScreen = [&](int w, int h) { return Builder().header(w, h, p).image(image).bytes(); };
    auto withSignature = [&](const char* sig) {
        return Builder().header(4, 1, p, 0, sig).image(image).bytes();
    };
    Bytes valid = Builder().header(4, 1, p).image(image).bytes();
    struct Case {
        const char* name;
        Bytes gif;
        // The expected flag even when reading fails, since a control block read before the failure
        // has already set it.
        bool transparency;
    };
    const Case cases[] = {
        {"signature GIF88a", withSignature("GIF88a"), false},
        {"signature gif89a", withSignature("gif89a"), false},
        {"signature JIF87a", withSignature("JIF87a"), false},
        {"header only", text("GIF89a"), false},
        {"trailer before the image", Builder().header(4, 1, p).trailer().bytes(), false},
        {"unknown block", Builder().header(4, 1, p).raw({0x99}).image(image).bytes(), false},
        {"unknown block after transparency",
         Builder().header(4, 1, p).graphicControl(1).raw({0x3B}).bytes(), true},
        {"unended extension", Builder().header(4, 1, p).raw({0x21, 0xFE, 5, 'a'}).bytes(), false},
        {"minimum code size 0", withMinCodeSize(0), false},
        {"minimum code size 1", withMinCodeSize(1), false},
        {"minimum code size 12", withMinCodeSize(12), false},
        {"minimum code size 255", withMinCodeSize(255), false},
        {"screen 65535 x 65535", withScreen(65535, 65535), false},
        {"screen 16385 wide", withScreen(16385, 1), false},
        {"screen over 64 Mpixel", withScreen(8192, 8193), false},
        {"screen 0 x 0", withScreen(0, 0), false},
        {"screen 0 high", withScreen(4, 0), false},
    };
    // The unchanged file must read, so each failure below comes only from its one change.
    ASSERT_TRUE(decode(valid).ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.gif);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.transparency, c.transparency);
    }
}

TEST(GifReader, EveryTruncationEndsCleanly) {
    // Every kind of block, small sub-blocks, an interlaced image placed off
    // the origin, transparency: a cut anywhere must fail before the raster
    // starts and give a partial picture after it.
    const Palette global = colours(4);
    const Palette local = colours(8);
    Bytes indices(4 * 5);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t((i * 5 + i / 3) % 8);
    Builder b;
    b.header(6, 7, global, 2).netscapeLoop(0).extension(0xFE, {text("cut me")});
    // The index is known once the control block's data (7 bytes in) is read.
    const size_t transparencyKnown = b.bytes().size() + 7;
    b.graphicControl(3)
        .image(ImageBlock(4, 5, 3, gifenc::encodeLzw(indices, 3))
                   .at(1, 1)
                   .interlace()
                   .withLocal(local)
                   .inBlocksOf(3))
        .trailer();
    const Bytes& gif = b.bytes();
    const Decoded whole = decode(gif);
    ASSERT_TRUE(whole.ok);
    // Tries every prefix of the file.
    for (size_t cut = 1; cut < gif.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Decoded d = decode(Bytes(gif.begin(), gif.begin() + std::ptrdiff_t(cut)));
        // Reading succeeds exactly when the cut reaches the first raster byte.
        ASSERT_EQ(d.ok, cut >= b.rasterStart());
        EXPECT_EQ(d.transparency, cut >= transparencyKnown);
        if (!d.ok) continue;
        ASSERT_EQ(d.pixels.size(), whole.pixels.size());
        for (size_t i = 0; i < d.pixels.size(); ++i)
            EXPECT_TRUE(d.pixels[i] == whole.pixels[i] || d.pixels[i] == 0u) << i;
    }
}

TEST(GifReader, ReadsAFileByPathAndThrowsWhenItCannotBeOpened) {
    testsupport::TempFolder tmp;
    const Palette two = {0xFF0000, 0x00FF00};
    const Bytes gif = oneImageGif(1, 1, two, gifenc::encodeLzw({1}, 2), 2);
    const std::string path = tmp / "one.gif";
    testsupport::writeText(path, std::string(gif.begin(), gif.end()));

    platform::Surface* world = nullptr;
    unsigned char* pixels = nullptr;
    // Starts at 1, so reading a file without transparency must clear it.
    unsigned char transparency = 1;
    // With a length of 0, the first argument is taken as a file path.
    ASSERT_TRUE(ReadGIF(path.c_str(), 0, world, pixels, transparency));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->pixels()[0], 0xFF00FF00u);
    EXPECT_EQ(transparency, 0);
    delete world;

    const std::string missing = tmp / "missing.gif";
    // Any value other than the expected message fails the check, including this one, which stays
    // when nothing is thrown.
    std::string message = "(none)";
    try {
        ReadGIF(missing.c_str(), 0, world, pixels, transparency);
    } catch (lang::Exception* e) {
        message = e->message().c_str();
        e->release();
    }
    EXPECT_EQ(message, "Error Opening " + missing);
}
