// SPDX-License-Identifier: MIT
#include "base/PlatformTestSupport.h"
#include "window/DecodedPicture.h"
#include "window/PngEncoder.h"
#include "window/decoders/PngReader.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>

namespace {

using pngenc::Bytes;
using pngenc::encodePng;
using pngenc::PngPicture;
using pngenc::samplesPerPixel;

// Turns an encoder failure into a test failure but still returns whatever bytes were written, so
// the caller's checks run.
Bytes encodePng(const PngPicture& pic) {
    Bytes out;
    EXPECT_TRUE(encodePng(pic, out));
    return out;
}

// A well-mixed sample of the given bit depth for channel c of pixel (x, y).
unsigned sampleAt(int x, int y, int c, int depth) {
    // Distinct multipliers per coordinate and channel, folded by shifts and a multiply, give
    // neighbouring pixels and channels unrelated values. The same inputs always give the same
    // sample, so expectedPixels can recompute what makePicture stored.
    uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ ((c + 1) * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    // Keeps the low depth bits: 0..15 at depth 4 and 0..65535 at depth 16.
    return v & ((1u << depth) - 1);
}

// What the reader makes of a sample: 16-bit samples keep their high byte,
// low depths are scaled up so that the largest value becomes 255.
unsigned to8(unsigned sample, int depth) {
    // 0xABCD becomes 0xAB.
    if (depth == 16)
        return sample >> 8;
    // The factor is 255 at depth 1, 85 at depth 2, 17 at depth 4 and 1 at depth 8, all exact. At
    // depth 2, sample 3 becomes 255 and sample 1 becomes 85.
    return sample * (255 / ((1u << depth) - 1));
}

// Values past 255 wrap in the byte cast; expectedPixels calls this same function, so both sides
// agree.
png_color paletteColour(int index) {
    return {static_cast<png_byte>(index * 5 + 3), static_cast<png_byte>(255 - index * 3),
            static_cast<png_byte>(index * 11 + 7)};
}

struct ColourCase {
    const char* name;
    int colorType;
    int bitDepth;
    int interlace;
    bool transparency; // a tRNS chunk
    // The value ReadPNG must report as hasAlpha: 1 for an alpha channel or a tRNS chunk.
    unsigned char hasAlpha;
};

PngPicture makePicture(const ColourCase& c, int width, int height) {
    PngPicture pic;
    pic.width = width;
    pic.height = height;
    pic.colorType = c.colorType;
    pic.bitDepth = c.bitDepth;
    pic.interlace = c.interlace;
    const int channels = samplesPerPixel(c.colorType);
    for (int y = 0; y < height; ++y) {
        // Bytes are rounded up: 13 pixels of 2-bit grey is 26 bits, so 4 bytes. The vector starts
        // zeroed, so the unused tail bits stay 0.
        Bytes row((static_cast<size_t>(width) * channels * c.bitDepth + 7) / 8);
        size_t bit = 0;
        for (int x = 0; x < width; ++x) {
            for (int ch = 0; ch < channels; ++ch) {
                const unsigned s = sampleAt(x, y, ch, c.bitDepth);
                if (c.bitDepth == 16) {
                    // 16-bit samples are stored big-endian, and bit is then always a multiple of
                    // 16.
                    row[bit / 8] = static_cast<unsigned char>(s >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(s);
                } else {
                    // Low depths are packed from the most significant bit.
                    row[bit / 8] |= static_cast<unsigned char>(s << (8 - c.bitDepth - bit % 8));
                }
                // At depth 2 the third sample has bit 4 and is shifted 8 - 2 - 4 = 2, filling bits
                // 3 and 2 of byte 0.
                bit += c.bitDepth;
            }
        }
        pic.rows.push_back(row);
    }
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // A full palette of 2^depth entries lets every sample value index a colour; depth 8 gives
        // 256.
        for (int i = 0; i < (1 << c.bitDepth); ++i)
            pic.palette.push_back(paletteColour(i));
        // Only five alphas are given, so indices 5 and up stay opaque and the picture mixes both.
        if (c.transparency)
            pic.paletteAlpha = {0, 60, 120, 180, 240};
    } else if (c.transparency) {
        // The colour of the top left pixel is the transparent one.
        pic.hasColorKey = true;
        // The key is pixel (0, 0)'s own colour, so at least that pixel turns transparent. Grey and
        // red both use channel 0, the only channel a grey picture stores.
        pic.colorKey.gray = static_cast<png_uint_16>(sampleAt(0, 0, 0, c.bitDepth));
        pic.colorKey.red = static_cast<png_uint_16>(sampleAt(0, 0, 0, c.bitDepth));
        pic.colorKey.green = static_cast<png_uint_16>(sampleAt(0, 0, 1, c.bitDepth));
        pic.colorKey.blue = static_cast<png_uint_16>(sampleAt(0, 0, 2, c.bitDepth));
    }
    return pic;
}

// The bytes alpha, red, green, blue the reader should deliver for pic.
Bytes expectedPixels(const PngPicture& pic) {
    Bytes out;
    const int d = pic.bitDepth;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            // All four samples are computed for every pixel, and each colour type uses only the
            // ones it stores.
            const unsigned s0 = sampleAt(x, y, 0, d);
            const unsigned s1 = sampleAt(x, y, 1, d);
            const unsigned s2 = sampleAt(x, y, 2, d);
            const unsigned s3 = sampleAt(x, y, 3, d);
            unsigned a = 255, r, g, b;
            switch (pic.colorType) {
            case PNG_COLOR_TYPE_GRAY:
                r = g = b = to8(s0, d);
                // The key is compared with the raw sample, before scaling, since colorKey holds
                // raw values.
                if (pic.hasColorKey && s0 == pic.colorKey.gray)
                    a = 0;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                r = g = b = to8(s0, d);
                a = to8(s1, d);
                break;
            case PNG_COLOR_TYPE_RGB:
            case PNG_COLOR_TYPE_RGB_ALPHA:
                r = to8(s0, d);
                g = to8(s1, d);
                b = to8(s2, d);
                if (pic.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
                    a = to8(s3, d);
                else if (pic.hasColorKey && s0 == pic.colorKey.red &&
                         s1 == pic.colorKey.green && s2 == pic.colorKey.blue)
                    a = 0;
                break;
            default: {
                // For a palette the sample is the index, looked up with the same function that
                // built the palette.
                const png_color colour = paletteColour(static_cast<int>(s0));
                r = colour.red;
                g = colour.green;
                b = colour.blue;
                // Without tRNS the list is empty, so every index stays at 255.
                if (s0 < pic.paletteAlpha.size())
                    a = pic.paletteAlpha[s0];
                break;
            }
            }
            // Four bytes per pixel, rows from the top.
            out.insert(out.end(), {static_cast<unsigned char>(a), static_cast<unsigned char>(r),
                                   static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
        }
    }
    return out;
}

using Decoded = testsupport::DecodedPicture;

Decoded readPng(const char* data, int len) {
    // ReadPNG returns the pixels, width, height and hasAlpha through references, and decodePicture
    // collects them into a Decoded.
    return testsupport::decodePicture([&](unsigned char*& pixels, Decoded& d) { return ReadPNG(data, len, pixels, d.width, d.height, d.hasAlpha); });
}

Decoded readPng(const Bytes& bytes) {
    return readPng(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A length of 0 with the path as data is the form the file test expects ReadPNG to read from disk.
Decoded readPngFile(const std::string& path) { return readPng(path.c_str(), 0); }

void writeFile(const std::string& path, const Bytes& bytes) {
    testsupport::writeText(path, std::string(bytes.begin(), bytes.end()));
}

// CRC-32 as PNG chunks carry it (ISO 3309, polynomial 0xEDB88320 reflected).
uint32_t crc32(const unsigned char* p, size_t n) {
    // The constant's low bit decides each step: 0u - (crc & 1) is all ones when that bit is set
    // and zero otherwise, so the polynomial is XORed only then. The register starts all ones and
    // is complemented at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores integers big-endian.
void putBigEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A known-good picture for the refusal tests.
const ColourCase kSmallRgba = {"RGBA 8 Adam7", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7,
                               false, 1};

} // namespace

TEST(PngReader, DecodesEveryColourTypeAndDepthToArgb) {
    const int adam7 = PNG_INTERLACE_ADAM7;
    const int none = PNG_INTERLACE_NONE;
    const int grey = PNG_COLOR_TYPE_GRAY;
    const int greyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;
    const int rgb = PNG_COLOR_TYPE_RGB;
    const int rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    const int palette = PNG_COLOR_TYPE_PALETTE;
    const ColourCase cases[] = {
        {"grey 1", grey, 1, none, false, 0},
        {"grey 2", grey, 2, none, false, 0},
        {"grey 4", grey, 4, none, false, 0},
        {"grey 8", grey, 8, none, false, 0},
        {"grey 16", grey, 16, none, false, 0},
        {"grey 8 colour key", grey, 8, none, true, 1},
        {"grey+alpha 8", greyAlpha, 8, none, false, 1},
        {"grey+alpha 16", greyAlpha, 16, none, false, 1},
        {"RGB 8", rgb, 8, none, false, 0},
        {"RGB 16", rgb, 16, none, false, 0},
        {"RGB 8 colour key", rgb, 8, none, true, 1},
        {"RGB 16 colour key", rgb, 16, none, true, 1},
        {"RGBA 8", rgba, 8, none, false, 1},
        {"RGBA 16", rgba, 16, none, false, 1},
        {"palette 1", palette, 1, none, false, 0},
        {"palette 2", palette, 2, none, false, 0},
        {"palette 4", palette, 4, none, false, 0},
        {"palette 8", palette, 8, none, false, 0},
        {"palette 4 tRNS", palette, 4, none, true, 1},
        {"palette 8 tRNS", palette, 8, none, true, 1},
        {"grey 2 Adam7", grey, 2, adam7, false, 0},
        {"RGB 8 Adam7", rgb, 8, adam7, false, 0},
        {"RGBA 16 Adam7", rgba, 16, adam7, false, 1},
        {"palette 4 tRNS Adam7", palette, 4, adam7, true, 1},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An odd size, so that rows of low depths end inside a byte and
        // every interlace pass is partly filled.
        const PngPicture pic = makePicture(c, 13, 7);
        // Each case goes through a full encode and decode.
        const Decoded d = readPng(encodePng(pic));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 13);
        EXPECT_EQ(d.height, 7);
        EXPECT_EQ(d.hasAlpha, c.hasAlpha);
        // The whole buffer is compared byte for byte against the recomputed expectation.
        EXPECT_EQ(d.pixels, expectedPixels(pic));
    }
}

TEST(PngReader, SignatureTestLooksAtFourBytesOnly) {
    struct Case {
        const char* bytes;
        bool png;
    };
    // The second case passes despite junk, because its first four bytes match; each false case
    // differs within the first four.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n", true},
        {"\x89PNGgarbage", true},
        {"\x89PNX\r\n\x1a\n", false},
        {"\x88PNG\r\n\x1a\n", false},
        {"GIF89a..", false},
        {"\xFF\xD8\xFF\xE0....", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Every string is at least four bytes long.
        EXPECT_EQ(CheckPNG(reinterpret_cast<const unsigned char*>(c.bytes)), c.png);
    }
}

TEST(PngReader, RefusesDataThatIsNotAWholePng) {
    const Bytes good = encodePng(makePicture(kSmallRgba, 13, 7));
    std::string signatureThenJunk = "\x89PNG\r\n\x1a\n";
    signatureThenJunk += std::string(64, 'x');
    const std::string junk = "this is no picture at all, just some text";

    // The output is captured to keep the log quiet, and then discarded.
    testing::internal::CaptureStderr();
    // Every truncation is tried, from 1 byte to one byte short of whole.
    for (size_t cut = 1; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Decoded d = readPng(reinterpret_cast<const char*>(good.data()),
                                  static_cast<int>(cut));
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.blockGiven);
    }
    for (const std::string& bytes : {signatureThenJunk, junk}) {
        SCOPED_TRACE(bytes);
        const Decoded d = readPng(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.blockGiven);
    }
    testing::internal::GetCapturedStderr();
    // The whole data still decodes, so the failures above come from the cuts alone.
    EXPECT_TRUE(readPng(good).ok);
}

TEST(PngReader, RefusesOversizedPicturesBeforeDecoding) {
    struct Case {
        int width;
        int height;
        bool ok;
    };
    // Real pictures (1-bit grey, so the files stay small) that libpng would
    // decode if asked: only the size cap stops them.
    const Case cases[] = {
        {20000, 1, false},
        {1, 20000, false},
        {16384, 4097, false}, // each side allowed, but above 64 megapixels
        {16384, 1, true},
        {1, 16384, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PngPicture pic;
        pic.width = c.width;
        pic.height = c.height;
        pic.bitDepth = 1;
        // All-zero rows of (width + 7) / 8 bytes each; a width of 20000 gives 2500.
        pic.rows.assign(c.height, Bytes((c.width + 7) / 8, 0));
        const Decoded d = readPng(encodePng(pic));
        EXPECT_EQ(d.ok, c.ok);
        if (c.ok) {
            // Four bytes per pixel.
            EXPECT_EQ(d.pixels.size(), static_cast<size_t>(c.width) * c.height * 4);
        }
    }

    // A small picture whose header claims 20000 x 20000, with a valid CRC.
    Bytes forged = encodePng(makePicture(kSmallRgba, 13, 7));
    // After the 8-byte signature, the IHDR length sits at 8..11, its type at 12..15, the width at
    // 16..19 and the height at 20..23; the CRC at 29 covers the 17 bytes of type and data from 12.
    putBigEndian(&forged[16], 20000);
    putBigEndian(&forged[20], 20000);
    putBigEndian(&forged[29], crc32(&forged[12], 17));
    // With the CRC valid, only the size check can refuse this picture.
    EXPECT_FALSE(readPng(forged).ok);
}

TEST(PngReader, ReadsFilesAndRefusesMissingOrBrokenOnes) {
    testsupport::TempFolder tmp;
    const Bytes good = encodePng(makePicture(kSmallRgba, 13, 7));
    writeFile(tmp / "good.png", good);
    writeFile(tmp / "cut.png", Bytes(good.begin(), good.begin() + good.size() / 2));
    // Thirty bytes stop inside the IHDR chunk, before its CRC ends at byte 33.
    writeFile(tmp / "header.png", Bytes(good.begin(), good.begin() + 30));
    writeFile(tmp / "empty.png", Bytes());

    const Decoded fromFile = readPngFile(tmp / "good.png");
    ASSERT_TRUE(fromFile.ok);
    const Decoded fromMemory = readPng(good);
    // The same bytes must decode identically from disk and from memory.
    EXPECT_EQ(fromFile.pixels, fromMemory.pixels);
    EXPECT_EQ(fromFile.width, 13);
    EXPECT_EQ(fromFile.height, 7);
    EXPECT_EQ(fromFile.hasAlpha, 1);

    testing::internal::CaptureStderr();
    // The truncated, header-only, empty, missing and folder cases must each fail.
    for (const char* name : {"cut.png", "header.png", "empty.png", "missing.png", ""}) {
        SCOPED_TRACE(name);
        const Decoded d = readPngFile(tmp / name); // "" names the folder itself
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.blockGiven);
    }
    testing::internal::GetCapturedStderr();
}
