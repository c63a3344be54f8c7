// SPDX-License-Identifier: MIT
#include "base/PlatformTestSupport.h"
#include "window/DecodedPicture.h"
#include "window/JpegEncoder.h"
#include "window/decoders/JpegReader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Encoding {
    int quality = 100;
    bool progressive = false;
    unsigned appMarkerBytes = 0; // an APP9 segment of this size before the picture
};

// samples holds width x height x components bytes, rows top to bottom: 1
// grey, 3 RGB, 4 CMYK.
Bytes encodeJpeg(int width, int height, int components, const Bytes& samples,
                 const Encoding& how = {}) {
    const size_t rowBytes = static_cast<size_t>(width) * components;
    return jpegenc::encodeRows(
        width, height, components,
        [&](int y, unsigned char* row) {
            std::memcpy(row, samples.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        },
        jpegenc::Settings{how.quality, 0, how.progressive, 0, how.appMarkerBytes});
}

// 64 x 64, four flat quadrants: red, green / blue, a mixed colour.
const unsigned char kQuadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                              {200, 150, 50}};

const unsigned char* quadrantColour(int x, int y) {
    return kQuadrantColours[(y >= 32) * 2 + (x >= 32)];
}

Bytes quadrantJpeg(const Encoding& how = {}) {
    Bytes samples;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            samples.insert(samples.end(), quadrantColour(x, y), quadrantColour(x, y) + 3);
    return encodeJpeg(64, 64, 3, samples, how);
}

using Decoded = testsupport::DecodedPicture;

Decoded readJpeg(const char* data, int len) {
    return testsupport::decodePicture([&](unsigned char*& pixels, Decoded& d) { return ReadJPEG(data, len, pixels, d.width, d.height); });
}

Decoded readJpeg(const Bytes& bytes) {
    return readJpeg(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

Decoded readJpegFile(const std::string& path) { return readJpeg(path.c_str(), 0); }

Bytes prefix(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// The offset of the first marker segment of the given type (its 0xFF byte),
// walking the segments from the start-of-image marker; 0 when there is none.
size_t findSegment(const Bytes& jpeg, unsigned char type) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == type)
            return pos;
        pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    }
    return 0;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    testsupport::writeText(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace

TEST(JpegReader, DecodesColourPicturesToOpaqueArgb) {
    struct Case {
        const char* name;
        Encoding how;
    };
    const Case cases[] = {
        {"baseline", {}},
        {"progressive", {100, true, 0}},
        // Skipped by the reader across several 4096-byte chunks.
        {"large unknown marker", {100, false, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = readJpeg(quadrantJpeg(c.how));
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.width, 64);
        ASSERT_EQ(d.height, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const unsigned char* p = &d.pixels[(static_cast<size_t>(y) * 64 + x) * 4];
                ASSERT_EQ(p[0], 255) << x << "," << y;
                // Chroma is subsampled and smoothed across the quadrant
                // borders; away from them the colours come back nearly exact.
                if (x % 32 < 4 || x % 32 >= 28 || y % 32 < 4 || y % 32 >= 28)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(p[1 + ch], quadrantColour(x, y)[ch], 3)
                        << x << "," << y << " channel " << ch;
            }
        }
    }
}

TEST(JpegReader, DecodesGreyscaleToGreyOpaquePixels) {
    const int width = 13, height = 7;
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.push_back(static_cast<unsigned char>(x * 19 + y * 7));
    const Decoded d = readJpeg(encodeJpeg(width, height, 1, samples));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, height);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const unsigned char* p = &d.pixels[i * 4];
        EXPECT_EQ(p[0], 255);
        EXPECT_NEAR(p[1], samples[i], 3);
        EXPECT_EQ(p[2], p[1]);
        EXPECT_EQ(p[3], p[1]);
    }
}

TEST(JpegReader, MemoryAndFileInputAgree) {
    // Noise compresses badly, so the data spans several 4096-byte chunks.
    Bytes samples;
    unsigned state = 12345;
    for (int i = 0; i < 96 * 96 * 3; ++i) {
        state = state * 1103515245u + 12345u;
        samples.push_back(static_cast<unsigned char>(state >> 16));
    }
    const Bytes jpeg = encodeJpeg(96, 96, 3, samples);
    ASSERT_GT(jpeg.size(), 3u * 4096);
    testsupport::TempFolder tmp;
    writeFile(tmp / "noise.jpg", jpeg);

    const Decoded fromMemory = readJpeg(jpeg);
    const Decoded fromFile = readJpegFile(tmp / "noise.jpg");
    ASSERT_TRUE(fromMemory.ok);
    ASSERT_TRUE(fromFile.ok);
    EXPECT_EQ(fromFile.width, 96);
    EXPECT_EQ(fromFile.height, 96);
    EXPECT_EQ(fromMemory.pixels, fromFile.pixels);
}

TEST(JpegReader, TruncatedDataDecodesAsFarAsItGoes) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes jpeg = quadrantJpeg({100, progressive, 0});
        const size_t scan = findSegment(jpeg, 0xDA);
        ASSERT_GT(scan, 0u);
        const size_t scanData = scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]);
        // The first scan's entropy-coded data ends at the first marker, a
        // 0xFF followed by neither a stuffed 0 nor a restart code.
        size_t scanEnd = scanData;
        while (scanEnd + 1 < jpeg.size() &&
               !(jpeg[scanEnd] == 0xFF && jpeg[scanEnd + 1] != 0 &&
                 (jpeg[scanEnd + 1] & 0xF8) != 0xD0))
            ++scanEnd;
        ASSERT_GT(scanEnd, scanData + 4);
        const Decoded whole = readJpeg(jpeg);
        ASSERT_TRUE(whole.ok);

        // Cut inside the markers before the picture data: there is no image.
        testing::internal::CaptureStderr();
        for (size_t cut : {size_t(1), size_t(2), size_t(20), scan}) {
            SCOPED_TRACE(cut);
            const Decoded d = readJpeg(prefix(jpeg, cut));
            EXPECT_FALSE(d.ok);
            EXPECT_FALSE(d.blockGiven);
        }
        testing::internal::GetCapturedStderr();

        // Without its end-of-image marker the picture is all there.
        testing::internal::CaptureStderr();
        const Decoded noEnd = readJpeg(prefix(jpeg, jpeg.size() - 2));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Premature end of JPEG file"),
                  std::string::npos);
        ASSERT_TRUE(noEnd.ok);
        EXPECT_EQ(noEnd.pixels, whole.pixels);

        // Cut inside the picture data: full size, as much picture as came.
        testing::internal::CaptureStderr();
        const Decoded half = readJpeg(prefix(jpeg, (scanData + scanEnd) / 2));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Premature end of JPEG file"),
                  std::string::npos);
        ASSERT_TRUE(half.ok);
        EXPECT_EQ(half.width, 64);
        EXPECT_EQ(half.height, 64);
        EXPECT_EQ(half.pixels.size(), whole.pixels.size());
    }
}

TEST(JpegReader, RefusesDataThatIsNoJpeg) {
    const std::string cases[] = {
        "this is no picture at all, just some text",
        std::string("\xFF\xD8", 2) + std::string(100, '\0'),
        std::string("\xFF", 1),
    };
    testing::internal::CaptureStderr();
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const Decoded d = readJpeg(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.blockGiven);
    }
    // libjpeg's own messages go to standard error.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Not a JPEG file"), std::string::npos);
}

TEST(JpegReader, ErrorAfterTheRowsLeavesNoBlock) {
    // The rows decode, then a broken second scan header stands where the
    // end-of-image marker belongs: libjpeg fails in its final step, after the
    // pixel block was made. (Leaks show in the sanitizer build.)
    Bytes jpeg = quadrantJpeg();
    jpeg.resize(jpeg.size() - 2);
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    testing::internal::CaptureStderr();
    const Decoded d = readJpeg(jpeg);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.blockGiven);
}

TEST(JpegReader, RefusesCmykPictures) {
    const Bytes samples(16 * 16 * 4, 100);
    const Decoded d = readJpeg(encodeJpeg(16, 16, 4, samples));
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.blockGiven);
}

TEST(JpegReader, RefusesOversizedPicturesBeforeDecoding) {
    struct Case {
        unsigned width;
        unsigned height;
        bool ok;
    };
    // A 16 x 8 picture whose frame header claims another size. The data runs
    // out early, which the reader accepts, so only the size cap refuses it.
    const Case cases[] = {
        {20000, 8, false},
        {8, 20000, false},
        {16384, 4100, false}, // each side allowed, but above 64 megapixels
        {65000, 65000, false},
        {16384, 8, true},
    };
    Bytes samples(16 * 8, 128);
    const Bytes jpeg = encodeJpeg(16, 8, 1, samples);
    const size_t frame = findSegment(jpeg, 0xC0);
    ASSERT_GT(frame, 0u);
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Bytes forged = jpeg;
        // Segment: marker, length, precision, height, width (big-endian).
        forged[frame + 5] = static_cast<unsigned char>(c.height >> 8);
        forged[frame + 6] = static_cast<unsigned char>(c.height);
        forged[frame + 7] = static_cast<unsigned char>(c.width >> 8);
        forged[frame + 8] = static_cast<unsigned char>(c.width);
        const Decoded d = readJpeg(forged);
        EXPECT_EQ(d.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(d.width, static_cast<int>(c.width));
            EXPECT_EQ(d.height, static_cast<int>(c.height));
        }
    }
    testing::internal::GetCapturedStderr();
}

// The picture with its last scan repeated until it has scans scans in all;
// the repeats refine nothing, which libjpeg only warns about. A given size
// is written into the frame header, as a forger would.
Bytes withScans(const Bytes& progressive, int scans, unsigned width = 0, unsigned height = 0) {
    // Entropy-coded data stuffs every 0xFF byte, so 0xFF 0xDA is always a
    // start-of-scan marker.
    int have = 0;
    size_t last = 0;
    for (size_t i = 0; i + 1 < progressive.size(); ++i) {
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA) {
            ++have;
            last = i;
        }
    }
    const size_t end = progressive.size() - 2; // the end-of-image marker
    Bytes out(progressive.begin(), progressive.begin() + static_cast<long>(end));
    for (int i = have; i < scans; ++i)
        out.insert(out.end(), progressive.begin() + static_cast<long>(last),
                   progressive.begin() + static_cast<long>(end));
    out.insert(out.end(), {0xFF, 0xD9});
    if (width > 0) {
        const size_t frame = findSegment(out, 0xC2);
        out[frame + 5] = static_cast<unsigned char>(height >> 8);
        out[frame + 6] = static_cast<unsigned char>(height);
        out[frame + 7] = static_cast<unsigned char>(width >> 8);
        out[frame + 8] = static_cast<unsigned char>(width);
    }
    return out;
}

// Every scan is a pass over the whole picture: a picture of endless scans
// would keep its thread busy for minutes, so past a sane count it is refused
// like a broken one.
TEST(JpegReader, RefusesPicturesWithEndlessScans) {
    const Bytes plain = quadrantJpeg({100, true, 0});
    struct Case {
        const char* name;
        Bytes jpeg;
        bool ok;
    };
    const Case cases[] = {
        {"ten scans, as encoders make them", withScans(plain, 10), true},
        {"a hundred scans", withScans(plain, 100), true},
        {"a hundred and one scans", withScans(plain, 101), false},
        {"fifteen thousand scans over 4096 x 4096", withScans(plain, 15000, 4096, 4096), false},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = readJpeg(c.jpeg);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.blockGiven, c.ok);
        if (c.ok) {
            EXPECT_EQ(d.width, 64);
            EXPECT_EQ(d.height, 64);
        }
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("more than 100 scans"), std::string::npos) << messages;
}

TEST(JpegReader, RefusesMissingEmptyOrUnreadableFiles) {
    testsupport::TempFolder tmp;
    writeFile(tmp / "empty.jpg", Bytes());
    testing::internal::CaptureStderr();
    for (const char* name : {"missing.jpg", "empty.jpg", ""}) {
        SCOPED_TRACE(name);
        const Decoded d = readJpegFile(tmp / name); // "" names the folder itself
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.blockGiven);
    }
    testing::internal::GetCapturedStderr();
}
