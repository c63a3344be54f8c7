// SPDX-License-Identifier: MIT
#include "window/Image.h"
#include "base/PlatformTestSupport.h"
#include "lang/ResourceFile.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"
#include "platform/Shims.h"
#include "platform/Surface.h"
#include "window/ImageArray.h"
#include "window/JpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using window::Image;
using Bytes = std::vector<unsigned char>;

// --- Fixture pictures, made here byte by byte ---

void put16le(Bytes& b, int v) {
    // Writes the low 16 bits of v, low byte first, which is the order GIF fields and the stored
    // deflate block's length fields use.
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Writes v high byte first, as PNG stores chunk lengths, picture sizes, checksums and the zlib
// Adler-32.
void put32be(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}

// A GIF with a 4-colour global table. The raster is LZW-coded without any
// compression: 3-bit codes with a clear code before every second pixel, so
// that the code width never grows. When size is given, a comment before the
// picture pads the file to exactly that many bytes, leaving the raster at
// the very end of the file.
Bytes makeGif(int w, int h, const std::vector<uint32_t>& palette, const std::vector<int>& indices,
              int transparent = -1, size_t size = 0, const char* version = "GIF89a") {
    // Exactly six characters of version become the signature, so callers can swap in GIF87a or a
    // damaged signature.
    Bytes head(version, version + 6);
    put16le(head, w);
    put16le(head, h);
    // The packed byte 0x81 sets the global-table flag with a size field of 1, meaning 2^(1+1) = 4
    // entries; background index and aspect ratio are 0.
    head.insert(head.end(), {0x81, 0, 0}); // global table of 4 entries
    for (int i = 0; i < 4; ++i) {
        // Palette entries beyond those given are written as black, so the table always holds four
        // RGB triples.
        const uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        head.insert(head.end(),
                    {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                     static_cast<unsigned char>(c)});
    }

    Bytes picture;
    // A graphic control extension, with flag bit 1 marking `transparent` as the transparent index,
    // is written only when that index is non-negative.
    if (transparent >= 0)
        picture.insert(picture.end(),
                       {0x21, 0xF9, 4, 1, 0, 0, static_cast<unsigned char>(transparent), 0});
    // The image descriptor places the raster at 0,0 at full size.
    picture.push_back(0x2C);
    put16le(picture, 0);
    put16le(picture, 0);
    put16le(picture, w);
    put16le(picture, h);
    // A packed byte of 0 means no local colour table and no interlacing.
    picture.push_back(0);
    picture.push_back(2); // minimum code size: clear 4, end 5
    Bytes codes;
    uint32_t bits = 0;
    int count = 0;
    // emit packs 3-bit codes least significant bit first and writes out each whole byte. For
    // example, codes 4, 0, 1 build bits 4 | 0<<3 | 1<<6 = 68 over 9 bits, so byte 0x44 is written
    // and 1 bit remains pending.
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += 3;
        while (count >= 8) {
            codes.push_back(static_cast<unsigned char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // After a clear the decoder adds no table entry for the first code and adds entry 6 for
        // the second, so the next free code is at most 7 and still fits 3 bits. Without the
        // repeated clears the table would reach 8 and the code width would grow.
        if (i % 2 == 0) emit(4);
        emit(indices[i]);
    }
    // For six indices this is 3 clears + 6 pixels + 1 end = 10 codes = 30 bits: three whole bytes,
    // plus a 6-bit tail written below, for 4 bytes in all.
    emit(5);
    if (count > 0) codes.push_back(static_cast<unsigned char>(bits & 0xFF));
    // The codes go out as sub-blocks of at most 255 bytes, each preceded by its length; the zero
    // byte after the loop ends the raster.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        picture.push_back(static_cast<unsigned char>(n));
        picture.insert(picture.end(), codes.begin() + at, codes.begin() + at + n);
    }
    picture.push_back(0);
    picture.push_back(0x3B);

    Bytes file = head;
    // When size is given, it must be at least 3 bytes more than head plus picture, because the
    // comment's introducer and terminator alone take 3 bytes.
    if (size > 0) {
        // A comment of k sub-blocks holding payload bytes takes 3 + k +
        // payload bytes.
        const size_t pad = size - head.size() - picture.size();
        // Each sub-block carries up to 255 payload bytes plus its length byte, so k is (pad - 3) /
        // 256 rounded up. For smallGif at size 100: head 25, picture 18, pad 57, k 1, payload 53,
        // and 25 + 3 + 1 + 53 + 18 = 100.
        const size_t k = (pad - 3 + 255) / 256;
        const size_t payload = pad - 3 - k;
        file.insert(file.end(), {0x21, 0xFE});
        for (size_t i = 0; i < k; ++i) {
            // The payload is split evenly, with one extra byte for each of the first payload % k
            // blocks, so no block exceeds 255.
            const size_t n = payload / k + (i < payload % k ? 1 : 0);
            file.push_back(static_cast<unsigned char>(n));
            file.insert(file.end(), n, 'c');
        }
        file.push_back(0);
    }
    // The comment comes before the picture, so the raster stays at the very end of the file.
    file.insert(file.end(), picture.begin(), picture.end());
    return file;
}

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, as PNG chunks carry it. 0u - (crc & 1) is
// all ones when the low bit is set and zero otherwise, which decides whether to XOR.
uint32_t crc32(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts only the data, while the CRC covers the type and the data but not the length,
// as PNG requires.
void putChunk(Bytes& png, const char* type, const Bytes& data) {
    put32be(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    put32be(png, crc32(body.data(), body.size()));
}

// An 8-bit RGBA PNG (or RGB without alpha) whose image data is one stored,
// uncompressed deflate block.
Bytes makePng(int w, int h, const std::vector<uint32_t>& argb, bool alpha) {
    // The fixed eight-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    put32be(header, static_cast<uint32_t>(w));
    put32be(header, static_cast<uint32_t>(h));
    // Bit depth 8; colour type 6 (RGBA) or 2 (RGB); then compression, filter and interlace, all 0.
    header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});
    putChunk(png, "IHDR", header);
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < w; ++x) {
            // Each ARGB word gives R from bits 16–23, G from 8–15 and B from 0–7, written in PNG's
            // R,G,B order, with the top byte appended as alpha when asked.
            const uint32_t p = argb[static_cast<size_t>(y) * w + x];
            raw.insert(raw.end(),
                       {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                        static_cast<unsigned char>(p)});
            if (alpha) raw.push_back(static_cast<unsigned char>(p >> 24));
        }
    }
    // A zlib header 0x78 0x01, then a deflate header byte of 1: final block, stored type.
    Bytes z = {0x78, 0x01, 0x01};
    // LEN, then its ones' complement NLEN. The raw data must fit in 16 bits, so fixtures stay
    // small; a 2 x 2 RGBA picture has 2 * (1 + 8) = 18 bytes.
    put16le(z, static_cast<int>(raw.size()));
    put16le(z, static_cast<int>(~raw.size() & 0xFFFF));
    z.insert(z.end(), raw.begin(), raw.end());
    // The Adler-32 of the uncompressed bytes, with both sums taken modulo 65521, follows the block
    // as zlib requires.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32be(z, (b << 16) | a);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", {});
    return png;
}

// A grey JPEG, encoded by libjpeg.
Bytes makeJpeg(int w, int h, int grey) {
    // Quality 95 with default sampling and a baseline scan; every row has the same grey in all
    // three RGB samples.
    return jpegenc::encodeRows(
        w, h, 3,
        [&](int, unsigned char* row) { std::fill(row, row + static_cast<size_t>(w) * 3, grey); },
        jpegenc::Settings{95, 0, false});
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // The string is built from iterators, so zero bytes pass through to the file.
    testsupport::writeText(path, std::string(bytes.begin(), bytes.end()));
}

// Copies by the explicit length rather than up to a terminating zero.
std::string str(const lang::String& s) {
    return std::string(s.c_str(), size_t(s.length()));
}

// Reads the native 32-bit word at column x of row y. Rows are getImageBufferWidth bytes apart,
// which for a world can be more than width * 4; memcpy places no alignment demand on the address.
uint32_t pixel(Image& image, int x, int y) {
    uint32_t p;
    std::memcpy(
        &p, image.getImageBuffer() + static_cast<size_t>(y) * image.getImageBufferWidth() + x * 4,
        4);
    return p;
}

// Pixels come out row by row, so pixel (x, y) sits at index y * width + x.
std::vector<uint32_t> allPixels(Image& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            out.push_back(pixel(image, x, y));
    return out;
}

// The writing counterpart of pixel(), using the same row stride.
void fill(Image& image, uint32_t (*f)(int x, int y)) {
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const uint32_t p = f(x, y);
            std::memcpy(image.getImageBuffer() +
                            static_cast<size_t>(y) * image.getImageBufferWidth() + x * 4,
                        &p, 4);
        }
}

// Black, red, green and blue as 0xRRGGBB.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// The GIF fixture: 3 x 2 pixels of the four colours; index 3 is transparent
// when asked.
Bytes smallGif(int transparent = -1, size_t size = 0, const char* version = "GIF89a") {
    // Rows read black, red, green, then blue, green, red.
    return makeGif(3, 2, kPalette, {0, 1, 2, 3, 2, 1}, transparent, size, version);
}

} // namespace

TEST(Image, RecognisesTheFormatByItsFirstBytes) {
    const Bytes gif = smallGif();
    const Bytes gif87 = smallGif(-1, 0, "GIF87a");
    const Bytes transparentGif = smallGif(3);
    const Bytes png = makePng(2, 1, {0x80112233, 0xFF445566}, true);
    const Bytes opaquePng = makePng(1, 1, {0xFF445566}, false);
    const Bytes jpeg = makeJpeg(4, 3, 128);
    // The 8-byte signature plus the 4-byte IHDR length, with nothing after it.
    Bytes pngHeaderOnly(png.begin(), png.begin() + 12);
    struct Case {
        const char* name;
        Bytes bytes;
        int len; // -1: all of them
        int width, height;
        bool alpha;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, false},
        {"GIF89a alone", Bytes{'G', 'I', 'F', '8', '9', 'a'}, -1, 0, 0, false},
        {"a whole GIF given as six bytes", gif, 6, 0, 0, false},
        {"GIF89a", gif, -1, 3, 2, false},
        {"GIF87a", gif87, -1, 3, 2, false},
        {"GIF with a transparent colour", transparentGif, -1, 3, 2, true},
        {"PNG with alpha", png, -1, 2, 1, true},
        {"PNG without alpha", opaquePng, -1, 1, 1, false},
        {"broken PNG", pngHeaderOnly, -1, 0, 0, false},
        {"JPEG", jpeg, -1, 4, 3, false},
        {"neither, so JPEG, which fails", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, -1, 0, 0,
         false},
        {"GIF89 without its letter", Bytes{'G', 'I', 'F', '8', '9', 'b', 0, 0, 0}, -1, 0, 0, false},
    };
    // Each case builds one image from memory and checks it; len -1 passes every byte, and 6 passes
    // only a signature.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        // The copy gives a non-const buffer, since c is const.
        Image image(bytes.data(), c.len < 0 ? static_cast<int>(bytes.size()) : c.len);
        // An image counts as valid exactly when a positive width is expected.
        EXPECT_EQ(image.valid(), c.width > 0);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.hasAlpha(), c.alpha);
        // An image made from bytes has an empty source.
        EXPECT_EQ(image.getImageSource().length(), 0);
        EXPECT_EQ(image.getImageBuffer() != nullptr, c.width > 0);
        // Decoded heap rows are packed at 4 bytes a pixel; a failed image reports 0.
        EXPECT_EQ(image.getImageBufferWidth(), c.width * 4);
        image.flush();
        // With an empty source there is nothing to reload, so flush leaves the image invalid.
        EXPECT_FALSE(image.reload()); // no source to load from
        EXPECT_FALSE(image.valid());
    }
}

TEST(Image, DecodedPixelsAreNativeArgbWords) {
    Bytes gif = smallGif(3);
    Image fromGif(gif.data(), static_cast<int>(gif.size()));
    // GIF pixels land in a world, while PNG pixels below stay on the heap.
    EXPECT_TRUE(fromGif.hasSystemObj());
    // The transparent index 3 comes back as an all-zero word, colour included.
    EXPECT_EQ(allPixels(fromGif), (std::vector<uint32_t>{0xFF000000, 0xFFFF0000, 0xFF00FF00, 0,
                                                         0xFF00FF00, 0xFFFF0000}));

    Bytes png = makePng(2, 1, {0x80112233, 0xFF445566}, true);
    Image fromPng(png.data(), static_cast<int>(png.size()));
    EXPECT_FALSE(fromPng.hasSystemObj());
    // Semi-transparent PNG pixels keep their colour bytes unchanged beside alpha 0x80.
    EXPECT_EQ(allPixels(fromPng), (std::vector<uint32_t>{0x80112233, 0xFF445566}));

    Bytes jpeg = makeJpeg(4, 3, 128);
    Image fromJpeg(jpeg.data(), static_cast<int>(jpeg.size()));
    ASSERT_TRUE(fromJpeg.valid());
    // JPEG carries no alpha, so every pixel must be opaque.
    for (uint32_t p : allPixels(fromJpeg)) {
        EXPECT_EQ(p >> 24, 255u);
        for (int shift : {0, 8, 16}) // lossy, but a flat grey stays close
            EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 128, 3);
    }
}

TEST(Image, BlankImages) {
    Image cleared(3, 2, 1, false);
    ASSERT_TRUE(cleared.valid());
    EXPECT_FALSE(cleared.hasAlpha());
    EXPECT_FALSE(cleared.hasSystemObj());
    EXPECT_EQ(cleared.getImageBufferWidth(), 12);
    // A blank heap image starts with every word zero.
    EXPECT_EQ(allPixels(cleared), std::vector<uint32_t>(6, 0));

    Image world(3, 2, 2, true);
    ASSERT_TRUE(world.valid());
    EXPECT_TRUE(world.hasSystemObj());
    EXPECT_NE(world.gworld(), nullptr);
    // A world image's buffer is the surface's own pixel memory, so a write through either shows in
    // both.
    EXPECT_EQ(world.getImageBuffer(), reinterpret_cast<unsigned char*>(world.gworld()->pixels()));

    // Sizes no picture may have leave the image invalid.
    for (auto [w, h] :
         {std::pair{0, 5}, {5, 0}, {-1, 4}, {16385, 1}, {16384, 16384}, {INT_MAX, INT_MAX}}) {
        // Each size in the list leaves a heap or world image empty: a zero or negative side, a
        // side of 16385, and also 16384 x 16384 and INT_MAX x INT_MAX.
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        for (bool system : {false, true}) {
            Image image(w, h, 1, system);
            EXPECT_FALSE(image.valid());
            EXPECT_EQ(image.getWidth(), 0);
            EXPECT_EQ(image.getHeight(), 0);
            EXPECT_FALSE(image.hasSystemObj());
        }
    }
    EXPECT_TRUE(cleared.typeof("image"));
    EXPECT_FALSE(cleared.typeof("ImageArray"));
}

TEST(Image, MakeSystemObjMovesHeapPixelsIntoAWorldOnce) {
    Bytes png = makePng(2, 2, {1, 2, 3, 0xFF000004}, true);
    Image image(png.data(), static_cast<int>(png.size()));
    // A snapshot to show that moving into a world keeps every pixel.
    const std::vector<uint32_t> before = allPixels(image);
    ASSERT_FALSE(image.hasSystemObj());
    EXPECT_TRUE(image.makeSystemObj());
    ASSERT_TRUE(image.hasSystemObj());
    platform::Surface* world = image.gworld();
    EXPECT_EQ(allPixels(image), before);
    EXPECT_TRUE(image.hasAlpha());
    // After the move, rows are the surface's rowBytes apart, and pixel() follows that stride.
    EXPECT_EQ(image.getImageBufferWidth(), world->rowBytes());
    // A second call reports success and keeps the same world.
    EXPECT_TRUE(image.makeSystemObj());
    EXPECT_EQ(image.gworld(), world);

    Image invalid(0, 0, 1, false);
    // An image without pixels gets no world.
    EXPECT_FALSE(invalid.makeSystemObj());
    EXPECT_FALSE(invalid.valid());
}

// The main-task entry of makeSystemObj: the image's pixels move into its
// world, which it answers; an image without pixels answers none.
TEST(Image, RemoteMakeGWorldGivesTheImageItsWorld) {
    Bytes png = makePng(2, 2, {1, 2, 3, 0xFF000004}, true);
    Image image(png.data(), static_cast<int>(png.size()));
    const std::vector<uint32_t> before = allPixels(image);
    // Called through CallFromMainTask, as the main task would do; the world is returned as void*.
    void* world = CallFromMainTask(&Image::RemoteMakeGWorld, &image);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world, image.gworld());
    EXPECT_EQ(allPixels(image), before);
    EXPECT_EQ(Image::RemoteMakeGWorld(&image), world) << "made once";

    Image invalid(0, 0, 1, false);
    EXPECT_EQ(Image::RemoteMakeGWorld(&invalid), nullptr);
    // A null image yields null.
    EXPECT_EQ(Image::RemoteMakeGWorld(nullptr), nullptr);
}

TEST(Image, NamesThatDoNotLoadGiveAnInvalidImageKeepingTheName) {
    testsupport::TempFolder tmp;
    writeFile(tmp / "broken.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 2, 3, 4});
    const std::string names[] = {
        "+pelmaroo-no-such-item",
        tmp / "missing.gif",
        tmp / "broken.gif",
        tmp.path(), // a folder reads as no bytes
        // A bare name counts as existing without being looked at; opening
        // it fails, and that failure must not escape the image.
        "pelmaroo-no-such-file.gif",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Image* image = nullptr;
        // Construction must not throw for any of these names. The image is heap-allocated because
        // release(), not delete, ends it.
        EXPECT_NO_THROW(image = new Image(lang::String(name.c_str())));
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->valid());
        EXPECT_EQ(image->getWidth(), 0);
        // The exact name is kept even though loading failed.
        EXPECT_EQ(str(image->getImageSource()), name);
        bool reloaded = true;
        EXPECT_NO_THROW(reloaded = image->reload());
        EXPECT_FALSE(reloaded);
        image->release();
    }
}

// Files are read into a buffer of 8192 bytes that doubles whenever it is
// exactly full; the picture's raster sits at the very end of each file, so
// a lost tail would show in the pixels.
TEST(Image, ReadsWholeFilesAroundTheBufferSizes) {
    testsupport::TempFolder tmp;
    // Sizes just under, at and over the 8192 and 16384 boundaries, plus 70000 for several
    // doublings; 0 writes no padding comment.
    for (size_t size : {size_t(0), size_t(100), size_t(8191), size_t(8192), size_t(8193),
                        size_t(16384), size_t(16385), size_t(70000)}) {
        SCOPED_TRACE(size);
        const Bytes gif = smallGif(-1, size);
        // Only padded files have an exact size to check.
        if (size) {
            ASSERT_EQ(gif.size(), size);
        }
        const std::string path = tmp / ("p" + std::to_string(size) + ".gif");
        writeFile(path, gif);
        Image image{lang::String(path.c_str())};
        ASSERT_TRUE(image.valid());
        // No transparent index was asked for, so index 3 comes back as opaque blue.
        EXPECT_EQ(allPixels(image), (std::vector<uint32_t>{0xFF000000, 0xFFFF0000, 0xFF00FF00,
                                                           0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
        EXPECT_EQ(str(image.getImageSource()), path);
    }
}

namespace {

// The application's resource file replaced by one holding a GIF item.
class ImageResources : public testing::Test {
protected:
    // Members are built in declaration order: m_tmp exists before m_env reads its path, and
    // m_savedFork is captured before SetUp replaces the fork. Destruction runs in reverse, so the
    // environment variable is restored before the folder goes.
    ImageResources()
        : m_savedFork(platform::ResourceFork::application()),
          m_env("PELMAROO_RESOURCES", m_tmp.path().c_str()) {}

    void SetUp() override {
        // The global chain is detached and kept so that TearDown can put it back.
        m_savedChain = std::exchange(lang::g_ResourceFile, nullptr);
        platform::ResourceForkWriter w;
        // An item of type FILE, id 128, named pic, holding the transparent GIF; "+pic" below names
        // it.
        w.add(platform::rsrc::fourCC("FILE"), 128, "pic", smallGif(3));
        std::vector<unsigned char> out;
        // build returns an empty string on success and error text otherwise.
        ASSERT_EQ(w.build(out), "");
        platform::ResourceFork::setApplication(platform::ResourceFork::fromBytes(out, "fixture"));
        lang::setResourceDLL(lang::String("Jigsaw.dll"));
    }
    void TearDown() override {
        // Whatever chain g_ResourceFile holds at the end is released before the saved chain and
        // fork are restored.
        if (lang::g_ResourceFile) lang::g_ResourceFile->release();
        lang::g_ResourceFile = m_savedChain;
        platform::ResourceFork::setApplication(m_savedFork);
    }

    testsupport::TempFolder m_tmp;
    std::shared_ptr<const platform::ResourceFork> m_savedFork;
    testsupport::ScopedEnv m_env;
    lang::ResourceFile* m_savedChain = nullptr;
};

} // namespace

TEST_F(ImageResources, LoadsItemsAndReloadsThem) {
    // A leading '+' names an item of the resource file.
    Image image(lang::String("+pic"));
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_TRUE(image.hasAlpha());
    const std::vector<uint32_t> pixels = allPixels(image);
    image.flush();
    // After flush, reload rebuilds the same pixels from the item.
    EXPECT_TRUE(image.reload());
    EXPECT_EQ(allPixels(image), pixels);

    Image missing(lang::String("+nopic"));
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(str(missing.getImageSource()), "+nopic");
}

TEST(Image, SetAlphaRecordsTheMaskInTheSource) {
    struct Case {
        const char* source;
        const char* mask; // "" for a mask made from bytes
        const char* after;
    };
    const Case cases[] = {
        {"a|old", "m", "a|m"},  {"a", "m", "a|m"}, {"a|old|older", "m", "a|m"},
        {"a|old", "", "a|old"}, {"", "m", "|m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " + " << c.mask);
        Image image(4, 4, 1, false);
        // The source is writable through getImageSource, which sets up each starting value.
        image.getImageSource() = c.source;
        // The named mask "m" loads nothing, yet its name is still recorded. A mask made from a
        // size has no name and leaves the source as it was. E.g. "a|old|older" with "m" gives
        // "a|m": only the part before the first '|' is kept.
        Image* mask = c.mask[0] ? new Image(lang::String(c.mask)) : new Image(2, 2, 1, false);
        image.setAlpha(*mask);
        EXPECT_EQ(str(image.getImageSource()), c.after);
        mask->release();
    }
}

TEST(Image, MaskIsTiledFromTheTopLeftAndCutAtTheEdges) {
    for (bool system : {false, true}) {
        SCOPED_TRACE(system ? "world" : "heap");
        // The mask and the picture are always of opposite kinds, covering a heap mask on a world
        // and the reverse.
        Image mask(4, 4, 1, system);
        // Blue 10 x row + column; red and green are ignored.
        fill(mask, [](int x, int y) { return 0xFFAB0000u | uint32_t(10 * y + x); });
        Image image(10, 6, 1, !system);
        fill(image,
             [](int x, int y) { return 0x12000000u | uint32_t(x << 16) | uint32_t(y << 8) | 7u; });
        image.setAlpha(mask);
        EXPECT_TRUE(image.hasAlpha());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                // Alpha is 255 minus the mask's blue at (x mod 4, y mod 4). E.g. (5,1) reads mask
                // (1,1), blue 11, so alpha is 244; the colour bytes stay as filled.
                const uint32_t alpha = 255 - uint32_t(10 * (y % 4) + x % 4);
                EXPECT_EQ(pixel(image, x, y),
                          (alpha << 24) | uint32_t(x << 16) | uint32_t(y << 8) | 7u);
            }
    }
}

TEST(Image, EmptyMaskIsSkipped) {
    Image image(5, 3, 1, false);
    fill(image, [](int, int) { return 0xFF102030u; });
    Image empty(lang::String("+pelmaroo-no-such-mask"));
    image.setAlpha(empty); // must end
    EXPECT_EQ(allPixels(image), std::vector<uint32_t>(15, 0xFF102030u));
    EXPECT_FALSE(image.hasAlpha());
    // The failed mask's name is still recorded; with an empty source the result begins with '|'.
    EXPECT_EQ(str(image.getImageSource()), "|+pelmaroo-no-such-mask");

    // On an image without pixels nothing happens either.
    Image invalid(0, 0, 1, false);
    Image mask(2, 2, 1, false);
    // On an image without pixels, setAlphaInternal changes nothing and sets no alpha.
    invalid.setAlphaInternal(mask);
    EXPECT_FALSE(invalid.valid());
    EXPECT_FALSE(invalid.hasAlpha());
}

TEST(Image, ClearCutsTheRectangleToTheImage) {
    struct Case {
        int x, y, w, h;
        std::vector<int> cleared; // indexes of an 8 x 4 image
    };
    // The first case clipped: x from -5 spans columns 0..4 on rows 0..1, i.e. indexes y * 8 + x.
    std::vector<int> clearedBand;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            clearedBand.push_back(y * 8 + x);
    std::vector<int> everything;
    for (int i = 0; i < 32; ++i)
        everything.push_back(i);
    // {6,3,5,5} keeps columns 6–7 of row 3 (30, 31). Zero or negative sizes clear nothing. INT_MAX
    // - 1 with width INT_MAX starts past the edge, and x + w would exceed int. {7,-2,1,INT_MAX}
    // clips to column 7 of every row. From INT_MIN, the rectangle ends at y -1 and misses the
    // image.
    const Case cases[] = {
        {-5, 0, 10, 2, clearedBand},
        {6, 3, 5, 5, {30, 31}},
        {-100, -100, 1000, 1000, everything},
        {8, 0, 3, 3, {}},
        {0, 4, 3, 3, {}},
        {2, 2, 0, 2, {}},
        {2, 2, -3, 2, {}},
        {INT_MAX - 1, 0, INT_MAX, 2, {}},
        {7, -2, 1, INT_MAX, {7, 15, 23, 31}},
        {7, INT_MIN, 1, INT_MAX, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        Image image(8, 4, 1, false);
        fill(image, [](int, int) { return 0xFFFFFFFFu; });
        image.clear(c.x, c.y, c.w, c.h);
        std::vector<uint32_t> want(32, 0xFFFFFFFFu);
        for (int i : c.cleared)
            want[i] = 0;
        EXPECT_EQ(allPixels(image), want);
    }
}

TEST(Image, FlushFreesThePixelsAndKeepsTheSource) {
    testsupport::TempFolder tmp;
    const std::string path = tmp / "pic.gif";
    writeFile(path, smallGif(3));
    Image image{lang::String(path.c_str())};
    ASSERT_TRUE(image.valid());
    ASSERT_TRUE(image.hasAlpha());
    const std::vector<uint32_t> pixels = allPixels(image);

    // flush frees the pixels and resets size, alpha and world.
    image.flush();
    EXPECT_FALSE(image.valid());
    EXPECT_EQ(image.getImageBuffer(), nullptr);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_FALSE(image.hasSystemObj());
    // The alpha flag cannot be set on an image without pixels.
    image.setHasAlpha(true);
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(str(image.getImageSource()), path);

    // Reload reads the source again and restores both pixels and alpha.
    EXPECT_TRUE(image.reload());
    EXPECT_EQ(allPixels(image), pixels);
    EXPECT_TRUE(image.hasAlpha());
    // reload does nothing while the image has pixels.
    image.clear(0, 0, 1, 1);
    EXPECT_TRUE(image.reload());
    // The cleared pixel proves the second reload did not read the file again.
    EXPECT_EQ(pixel(image, 0, 0), 0u);

    // A picture whose file is gone stays invalid and keeps its name.
    image.flush();
    // The file is removed between flush and reload, so the reload has nothing to read.
    std::remove(path.c_str());
    EXPECT_FALSE(image.reload());
    EXPECT_EQ(str(image.getImageSource()), path);
}

TEST(Image, ReloadAppliesTheMaskNamedInTheSource) {
    testsupport::TempFolder tmp;
    const std::string picPath = tmp / "pic.gif";
    const std::string maskPath = tmp / "mask.gif";
    writeFile(picPath, smallGif());
    // A 2 x 1 mask: black (opaque) then white (transparent).
    writeFile(maskPath, makeGif(2, 1, {0x000000, 0xFFFFFF}, {0, 1}));
    Image image{lang::String(picPath.c_str())};
    Image mask{lang::String(maskPath.c_str())};
    ASSERT_TRUE(image.valid());
    ASSERT_TRUE(mask.valid());
    image.setAlpha(mask);
    // The source records the picture path, '|', then the mask path.
    EXPECT_EQ(str(image.getImageSource()), picPath + "|" + maskPath);
    // Red at (1,0) lies under the white mask column, alpha 0, giving 0x00FF0000; blue at (0,1)
    // lies under black and stays opaque.
    const std::vector<uint32_t> masked = allPixels(image);
    // The mask's one row covers both rows of the picture.
    EXPECT_EQ(masked, (std::vector<uint32_t>{0xFF000000, 0x00FF0000, 0xFF00FF00, 0xFF0000FF,
                                             0x0000FF00, 0xFFFF0000}));

    image.flush();
    // Reload reads the picture, then the mask named after '|', and applies it again.
    EXPECT_TRUE(image.reload());
    EXPECT_EQ(allPixels(image), masked);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_EQ(str(image.getImageSource()), picPath + "|" + maskPath);

    // A mask made from bytes leaves no trace in the source, so reloading
    // brings the picture back without it.
    Image unnamed(1, 1, 1, false);
    // A white mask gives alpha 0 everywhere.
    fill(unnamed, [](int, int) { return 0xFFFFFFFFu; });
    Image plain{lang::String(picPath.c_str())};
    const std::vector<uint32_t> original = allPixels(plain);
    plain.setAlpha(unnamed);
    EXPECT_EQ(allPixels(plain)[0] >> 24, 0u);
    plain.flush();
    EXPECT_TRUE(plain.reload());
    // The source names no mask, so reloading brings back the unmasked picture.
    EXPECT_EQ(allPixels(plain), original);
    EXPECT_FALSE(plain.hasAlpha());
}

TEST(Image, CloneCopiesEverythingIntoANewImage) {
    struct Case {
        const char* name;
        bool system;
        bool alpha;
    };
    for (const Case& c : {Case{"heap", false, false}, Case{"world", true, true}}) {
        SCOPED_TRACE(c.name);
        Image image(5, 3, 1, c.system);
        // The product wraps in 32 bits, giving a different word for each position; (4,2) gives 19
        // * 0x01020304, which is non-zero.
        fill(image, [](int x, int y) { return uint32_t(0x01020304 * (x + 7 * y + 1)); });
        image.setHasAlpha(c.alpha);
        image.getImageSource() = "pic|mask";
        // clone returns a new object, which release ends.
        Image* copy = image.clone();
        ASSERT_TRUE(copy->valid());
        EXPECT_EQ(copy->getWidth(), 5);
        EXPECT_EQ(copy->getHeight(), 3);
        EXPECT_EQ(copy->hasSystemObj(), c.system);
        EXPECT_EQ(copy->hasAlpha(), c.alpha);
        EXPECT_EQ(str(copy->getImageSource()), "pic|mask");
        EXPECT_EQ(allPixels(*copy), allPixels(image));
        EXPECT_NE(copy->getImageBuffer(), image.getImageBuffer());
        // Clearing the copy leaves the original's pixels untouched, proving the buffers are
        // separate.
        copy->clear(0, 0, 5, 3);
        EXPECT_NE(pixel(image, 4, 2), 0u);
        copy->release();
    }

    Image invalid(lang::String("+pelmaroo-no-such-item"));
    // Even a failed image clones into a new object that keeps the source name.
    Image* copy = invalid.clone();
    EXPECT_FALSE(copy->valid());
    EXPECT_EQ(copy->getWidth(), 0);
    EXPECT_EQ(str(copy->getImageSource()), "+pelmaroo-no-such-item");
    copy->release();
}

TEST(ImageArray, HoldsImagePointersWithoutReferences) {
    Image* a = new Image(1, 1, 1, false);
    Image* b = new Image(2, 2, 1, false);
    {
        // An array of 3 entries, each starting null.
        window::ImageArray array(3);
        EXPECT_EQ(array.length, 3);
        EXPECT_EQ(static_cast<Image*>(array[2]), nullptr);
        array[0] = a;
        array[1] = b;
        // Copying an entry copies the pointer, so two slots hold a.
        array[2] = array[0];
        EXPECT_EQ(array[1]->getWidth(), 2);
        EXPECT_EQ(static_cast<Image*>(array[2]), a);
        // Const access also yields the stored pointer.
        const window::ImageArray& view = array;
        EXPECT_EQ(view[1], b);
        EXPECT_TRUE(array.typeof("imagearray"));
        EXPECT_TRUE(array.typeof("ObjectArray"));
        // Storing adds no reference, and destroying the array at the end of the scope releases
        // none, so the count stays 1 and each image still needs its own release.
        EXPECT_EQ(a->refCount(), 1);
    }
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
    a->release();
    b->release();
}
