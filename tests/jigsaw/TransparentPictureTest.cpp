// SPDX-License-Identifier: MIT
// A puzzle picture with transparency (a PNG's alpha or tRNS, a GIF's
// transparent colour) is shown one way everywhere: on white, as the
// reference picture shows it over its white frame. The pieces, the
// preview and the completion picture, all cut from or drawn of the puzzle
// picture, agree with it; an opaque picture keeps its pixels bit for bit.
#include "PieceTestSupport.h"
#include "base/PlatformTestSupport.h"
#include "window/GifEncoder.h"
#include "window/JpegEncoder.h"
#include "window/PngEncoder.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "lang/ByteArray.h"
#include "lang/TRelease.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using jigsaw::PieceSprite;

namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 40;

// Which of clear, half-clear and opaque the picture is at a pixel: small
// patches of each, so that every piece holds all three.
int kindAt(int x, int y) {
    return (x / 5 + y / 4) % 3;
}

// PNG with an alpha channel: clear pixels are transparent black, as a
// picture drawn on nothing is saved; half-clear ones red at 60%.
std::vector<unsigned char> pngWithAlpha() {
    pngenc::PngPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < kHeight; ++y) {
        pngenc::Bytes row;
        for (int x = 0; x < kWidth; ++x) {
            const int kind = kindAt(x, y);
            const unsigned char alpha[] = {0, 153, 255};
            if (kind == 0)
                row.insert(row.end(), {0, 0, 0, 0});
            else
                row.insert(row.end(), {200, static_cast<unsigned char>(30 + x),
                                       static_cast<unsigned char>(30 + 2 * y), alpha[kind]});
        }
        picture.rows.push_back(std::move(row));
    }
    pngenc::Bytes out;
    EXPECT_TRUE(pngenc::encodePng(picture, out));
    return out;
}

// A palette PNG whose tRNS chunk makes its first entry clear and its
// second half-clear.
std::vector<unsigned char> pngWithTrns() {
    pngenc::PngPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.colorType = PNG_COLOR_TYPE_PALETTE;
    picture.palette = {{0, 0, 0}, {200, 30, 30}, {20, 120, 220}};
    picture.paletteAlpha = {0, 128};
    for (int y = 0; y < kHeight; ++y) {
        pngenc::Bytes row;
        for (int x = 0; x < kWidth; ++x)
            row.push_back(static_cast<unsigned char>(kindAt(x, y)));
        picture.rows.push_back(std::move(row));
    }
    pngenc::Bytes out;
    EXPECT_TRUE(pngenc::encodePng(picture, out));
    return out;
}

// A GIF of the same patches, index 0 black; transparent gives the index
// of its transparent colour, -1 for none.
std::vector<unsigned char> gif(int transparent) {
    gifenc::Bytes indices;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            indices.push_back(static_cast<uint8_t>(kindAt(x, y)));
    gifenc::Builder builder;
    builder.header(kWidth, kHeight, {0x000000, 0xC81E1E, 0x1478DC, 0x00FF00});
    if (transparent >= 0) builder.graphicControl(transparent, 0);
    builder.image(gifenc::ImageBlock(kWidth, kHeight, 2, gifenc::encodeLzw(indices, 2))).trailer();
    return builder.bytes();
}

std::vector<unsigned char> jpeg() {
    return jpegenc::encodeRows(
        kWidth, kHeight, 3,
        [](int y, unsigned char* row) {
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<unsigned char>(x * 4);
                row[3 * x + 1] = static_cast<unsigned char>(y * 6);
                row[3 * x + 2] = static_cast<unsigned char>(kindAt(x, y) * 100);
            }
        },
        jpegenc::Settings{});
}

struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool transparent;
};

std::vector<Case> cases() {
    return {{"PNG with alpha", pngWithAlpha(), true},
            {"PNG with tRNS", pngWithTrns(), true},
            {"GIF with a transparent colour", gif(0), true},
            {"opaque GIF", gif(-1), false},
            {"JPEG", jpeg(), false}};
}

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

class TransparentPicture : public ::testing::Test {
protected:
    void startPuzzle(const std::vector<unsigned char>& picture) {
        jighandler::JigWriter writer;
        writer.name = "Clear";
        writer.thumbnail = picture;
        writer.picture = picture;
        std::string error;
        ASSERT_TRUE(writer.write(path, error)) << error;
        // Larger than the picture: it is used as it is, not fitted.
        PieceSprite::start(lang::String(path.c_str()), 400, 300);
    }

    // The puzzle picture is the reference picture, opaque; an opaque
    // picture is used as it was read.
    void expectPuzzlePicture(window::Image& reference, window::Image& decoded, bool transparent) {
        window::Image* puzzle = PieceSprite::getPuzzleImage();
        ASSERT_NE(puzzle, nullptr);
        ASSERT_EQ(puzzle->getWidth(), kWidth);
        ASSERT_EQ(puzzle->getHeight(), kHeight);
        EXPECT_FALSE(puzzle->hasAlpha());
        if (!transparent) {
            EXPECT_TRUE(pixelsOf(*puzzle) == pixelsOf(decoded));
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_TRUE(near(pixelAt(*puzzle, x, y), pixelAt(reference, x, y) | 0xFF000000u, 2))
                    << std::hex << pixelAt(*puzzle, x, y) << " against " << pixelAt(reference, x, y)
                    << std::dec << " at " << x << ", " << y;
    }

    // Every piece of a 2 x 2 cut shows the reference picture wherever
    // neither rim reaches.
    void expectPieces(window::Image& reference, window::Image& decoded, bool transparent) {
        useCut(30, 20, jigsaw::CutSmooth, 3, false);
        cutPuzzle(2, 2, 5);
        const int margin = PieceSprite::getMaxLobe();
        int compared = 0;
        int clear = 0;
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 2; ++col) {
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                lang::TRelease<window::Image> image(piece->makeImage());
                ASSERT_NE(image, nullptr);
                const int w = piece->getWidth();
                const int h = piece->getHeight();
                const std::vector<bool> shown = clearOfTheRims(*piece);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int px = x - margin + (col - 1) * 30;
                        const int py = y - margin + (row - 1) * 20;
                        const size_t at = static_cast<size_t>(y) * w + x;
                        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || !shown[at])
                            continue;
                        ++compared;
                        const uint32_t p = pixelAt(*image, x, y);
                        if ((pixelAt(decoded, px, py) >> 24) == 0) {
                            ++clear;
                            ASSERT_NE(p & 0xFFFFFFu, 0u)
                                << "black where clear at " << px << ", " << py << " of piece "
                                << row << ", " << col;
                        }
                        ASSERT_TRUE(near(p, pixelAt(reference, px, py) | 0xFF000000u, 2))
                            << std::hex << p << " against " << pixelAt(reference, px, py)
                            << std::dec << " at " << px << ", " << py << " of piece " << row << ", "
                            << col;
                    }
            }
        // Most of the picture lies inside some piece, clear of the rims.
        EXPECT_GT(compared, kWidth * kHeight / 2);
        EXPECT_EQ(clear > 0, transparent);
        PieceSprite::releasePieces();
    }

    PieceSettings keep;
    testsupport::TempFolder tmp;
    const std::string path = tmp / "clear.jig";
};

} // namespace

// The reference picture is the picture drawn over its white frame. The
// puzzle picture, which the preview and the completion picture show, is
// that, opaque; each piece shows it wherever neither rim reaches, and so
// is never black where the picture is clear.
TEST_F(TransparentPicture, PiecesAndPuzzlePictureAgreeWithTheReferencePicture) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        startPuzzle(c.bytes);
        std::vector<unsigned char> bytes = c.bytes;
        lang::TRelease<window::Image> decoded(
            new window::Image(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(decoded->valid());
        ASSERT_EQ(decoded->hasAlpha(), c.transparent);
        lang::TRelease<window::Image> reference(new window::Image(kWidth, kHeight, 1, false));
        auto* pixels = reinterpret_cast<uint32_t*>(reference->getImageBuffer());
        std::fill(pixels, pixels + kWidth * kHeight, 0xFFFFFFFFu);
        lang::TRelease<window::GraphicsI> g(reference->getGraphics());
        g->drawImage(*decoded, 0, 0);

        expectPuzzlePicture(*reference, *decoded, c.transparent);
        expectPieces(*reference, *decoded, c.transparent);
    }
}

// The desktop shows what the player saw: a picture with transparency goes
// to it as a PNG of the puzzle picture (composed on white), since a desktop
// would show its own colour through the clear parts; an opaque one goes as
// the puzzle file holds it.
TEST_F(TransparentPicture, TheDesktopGetsThePictureAsShown) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        startPuzzle(c.bytes);
        lang::ByteArray bytes;
        bytes.setSize(static_cast<int>(c.bytes.size()));
        std::memcpy(bytes.data, c.bytes.data(), c.bytes.size());
        jigsaw::JigsawCanvas::composeForDesktop(bytes);
        const std::vector<unsigned char> given(bytes.data, bytes.data + bytes.length);
        if (!c.transparent) {
            EXPECT_TRUE(given == c.bytes);
            continue;
        }
        ASSERT_GE(given.size(), 8u);
        EXPECT_EQ(std::memcmp(given.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        lang::TRelease<window::Image> shown(new window::Image(bytes.data, bytes.length));
        ASSERT_TRUE(shown->valid());
        EXPECT_FALSE(shown->hasAlpha());
        EXPECT_TRUE(pixelsOf(*shown) == pixelsOf(*PieceSprite::getPuzzleImage()));
    }
}
