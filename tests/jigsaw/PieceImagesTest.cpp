// SPDX-License-Identifier: MIT
#include "PieceTestSupport.h"
#include "base/PlatformTestSupport.h"
#include "window/GifEncoder.h"

#include "jigsaw/BitmapScaler.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "lang/Exception.h"
#include "lang/Math.h"
#include "platform/Port.h"
#include "util/Region.h"
#include "window/FancyHelper.h"
#include "window/GraphicsI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

using jigsaw::PieceSprite;
using jigsaw::Side;

namespace {

// --- The plain way ---------------------------------------------------------
// A piece image made step by step with the engine's own drawing: the mask
// canvases painted through a drawing context at the class-wide smoothness,
// averaged down by the scaler, the rims drawn through the compositor. The
// pieces must look exactly like this.

window::Image* referenceMask(PieceSprite& piece, int dx, int dy, int smoothness) {
    const int w = piece.getWidth();
    const int h = piece.getHeight();
    lang::TRelease<window::Image> canvas(new window::Image(3 * w, 3 * h, 1, true));
    lang::TRelease<window::GraphicsI> g(canvas->getGraphics());
    platform::Port* port = g->getMacPort();
    port->setForeColor(0xFFFFFFFFu);
    port->paintRect({0, 0, 3 * w, 3 * h});
    window::Graphics::setBezierSmoothness(smoothness);
    port->openPolygon();
    const int origin[4][2] = {{0, 0},
                              {piece.getSide(PieceSprite::kRight).getWidth(), 0},
                              {0, piece.getSide(PieceSprite::kBottom).getHeight()},
                              {0, 0}};
    for (int k = 0; k < 4; ++k) {
        Side& side = piece.getSide(k);
        g->drawBezier(side.getBezierPoints(), side.getBezierCount(), origin[k][0], origin[k][1], 3);
    }
    platform::Polygon outline = port->closePolygon();
    const int margin = 3 * PieceSprite::getMaxLobe();
    outline.offset(margin, margin);
    port->setForeColor(0xFF000000u);
    port->paintPolygon(outline);
    if (dx != 0 || dy != 0) {
        outline.offset(3 * dx, 3 * dy);
        port->setForeColor(0xFFFFFFFFu);
        port->paintPolygon(outline);
    }
    BitmapScaler scaler(canvas);
    scaler.scale(w, h, nullptr, BitmapScaler::kAreaAverage);
    return scaler.detach();
}

window::Image* referenceImage(PieceSprite& piece, window::Image& picture, int smoothness) {
    const int w = piece.getWidth();
    const int h = piece.getHeight();
    auto* image = new window::Image(w, h, 1, false);
    lang::TRelease<window::GraphicsI> g(image->getGraphics());
    g->drawImage(picture, PieceSprite::getMaxLobe() - (piece.getCol() - 1) * PieceSprite::gWidth,
                 PieceSprite::getMaxLobe() - (piece.getRow() - 1) * PieceSprite::gHeight);
    window::FancyHelper* compositor = g->getFancyHelper();
    compositor->setAlphaBalance(24);
    for (auto [offset, colour] : {std::pair{2, 0xFFFFFFFFu}, std::pair{-2, 0xFF000000u}}) {
        lang::TRelease<window::Image> rim(new window::Image(w, h, 1, false));
        auto* pixels = reinterpret_cast<uint32_t*>(rim->getImageBuffer());
        std::fill(pixels, pixels + w * h, colour);
        lang::TRelease<window::Image> mask(referenceMask(piece, offset, offset, smoothness));
        rim->setAlphaInternal(*mask);
        g->drawImage(*rim, 0, 0);
    }
    compositor->setAlphaBalance(128);
    lang::TRelease<window::Image> mask(referenceMask(piece, 0, 0, smoothness));
    image->setAlphaInternal(*mask);
    if (piece.getRotation() == 0) return image;
    BitmapScaler scaler(image);
    image->release();
    scaler.rotate(piece.getRotation() * lang::Math::PI / 180.0, nullptr, BitmapScaler::kNearest,
                  1.0);
    return scaler.detach();
}

window::Image* imageOf(PieceSprite& piece) {
    window::Image* image = piece.makeImage();
    EXPECT_NE(image, nullptr);
    return image;
}

class PieceImages : public ::testing::Test {
protected:
    // Cuts rows x cols pieces from a pattern picture of w x h.
    void cutFrom(int w, int h, int rows, int cols, long seed = 77) {
        lang::TRelease<window::Image> picture(patternPicture(w, h));
        PieceSprite::setPuzzleImage(picture);
        cutPuzzle(rows, cols, seed);
    }

    PieceSettings m_keep;
};

} // namespace

// Sizes a picture is fitted to: only a picture larger in both dimensions
// shrinks, to the largest size of its proportions inside the target, the
// scale taken in single precision and each side rounded.
TEST(PictureFitting, ShrinksOnlyPicturesLargerInBothDimensions) {
    struct Case {
        const char* what;
        int w, h, width, height, fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {"exact width", 819, 900, 819, 614, 819, 900},
        {"exact height", 2000, 614, 819, 614, 2000, 614},
        {"exact size", 640, 480, 640, 480, 640, 480},
        {"larger in width only", 960, 468, 640, 480, 960, 468},
        {"larger in height only", 300, 1000, 640, 480, 300, 1000},
        {"smaller", 320, 240, 640, 480, 320, 240},
        {"larger in both, height decides", 1280, 960, 819, 614, 819, 614},
        {"larger in both, width decides", 1600, 900, 640, 480, 640, 360},
        {"larger in both, same proportions", 1600, 1200, 640, 480, 640, 480},
        {"rounded to the nearest", 200, 150, 160, 100, 133, 100},
        {"a target of nothing keeps a pixel", 50, 50, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fw = 0, fh = 0;
        PieceSprite::fittedSize(c.w, c.h, c.width, c.height, fw, fh);
        EXPECT_EQ(fw, c.fittedWidth);
        EXPECT_EQ(fh, c.fittedHeight);
    }
}

// The picture read from a puzzle file, fitted, refitted without the file,
// and made opaque again after the area average.
TEST(PictureFitting, StartFitsRefitReusesThePictureAsRead) {
    PieceSettings keep;
    testsupport::TempFolder tmp;
    // A 200 x 150 GIF of 16 colours in bands.
    gifenc::Palette palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(i * 0x0F0D0B);
    gifenc::Bytes indices;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            indices.push_back(static_cast<uint8_t>((x / 7 + y / 5) % 16));
    gifenc::Builder gif;
    gif.header(200, 150, palette)
        .image(gifenc::ImageBlock(200, 150, 4, gifenc::encodeLzw(indices, 4)))
        .trailer();
    jighandler::JigWriter writer;
    writer.name = "Bands";
    writer.thumbnail = gif.bytes();
    writer.picture = gif.bytes();
    const std::string path = tmp / "bands.jig";
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;

    PieceSprite::start(lang::String(path.c_str()), 160, 100);
    EXPECT_EQ(PieceSprite::getOrigWidth(), 200);
    EXPECT_EQ(PieceSprite::getOrigHeight(), 150);
    EXPECT_EQ(PieceSprite::getScaledWidth(), 133);
    EXPECT_EQ(PieceSprite::getScaledHeight(), 100);
    window::Image* fitted = PieceSprite::getPuzzleImage();
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->getWidth(), 133);
    EXPECT_FALSE(fitted->hasAlpha());
    for (uint32_t p : pixelsOf(*fitted))
        ASSERT_EQ(p >> 24, 0xFFu) << "an opaque picture stays opaque after averaging";

    // The file goes away; a live resize refits what was read.
    std::remove(path.c_str());
    PieceSprite::refit(640, 480);
    EXPECT_EQ(PieceSprite::getScaledWidth(), 200);
    EXPECT_EQ(PieceSprite::getScaledHeight(), 150);
    PieceSprite::refit(100, 100);
    EXPECT_EQ(PieceSprite::getScaledWidth(), 100);
    EXPECT_EQ(PieceSprite::getScaledHeight(), 75);
    ASSERT_NE(PieceSprite::getPuzzleImage(), nullptr);
    EXPECT_EQ(PieceSprite::getPuzzleImage()->getWidth(), 100);

    // Starting from the missing file throws and leaves the pictures as they
    // were.
    window::Image* before = PieceSprite::getPuzzleImage();
    bool thrown = false;
    try {
        PieceSprite::start(lang::String(path.c_str()), 160, 100);
    } catch (lang::Exception* e) {
        thrown = true;
        e->release();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(PieceSprite::getPuzzleImage(), before);
    PieceSprite::refit(160, 100);
    EXPECT_EQ(PieceSprite::getScaledWidth(), 133);

    // Without a picture as read, refitting does nothing.
    PieceSprite::clearPictures();
    PieceSprite::refit(50, 50);
    EXPECT_EQ(PieceSprite::getPuzzleImage(), nullptr);
}

// Every piece image of several cuts equals the image made the plain way,
// bit for bit: borders, corners and inner pieces, lobed and straight cuts,
// coarse curves, turned pieces, pieces too small for jitter, a picture
// smaller than the grid.
TEST_F(PieceImages, EqualThePlainWayBitForBit) {
    struct Case {
        const char* what;
        int w, h;
        jigsaw::CutStyleT style;
        int skew;
        bool rotation;
        int smoothness;
        int pictureWidth, pictureHeight, rows, cols;
    };
    const Case cases[] = {
        {"smooth", 64, 48, jigsaw::CutSmooth, 5, false, 41, 192, 144, 3, 3},
        {"turned, not square", 40, 60, jigsaw::CutSmooth, 7, true, 41, 160, 180, 3, 4},
        {"straight, full skew", 50, 50, jigsaw::CutStraight, 22, true, 41, 150, 100, 2, 3},
        {"jagged, coarse curves", 48, 36, jigsaw::CutJagged, 4, false, 6, 144, 108, 3, 3},
        {"tiny pieces", 15, 10, jigsaw::CutSmooth, 2, true, 41, 60, 40, 4, 4},
        {"picture short of the grid", 33, 26, jigsaw::CutSmooth, 3, false, 41, 97, 76, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useCut(c.w, c.h, c.style, c.skew, c.rotation, c.smoothness);
        lang::TRelease<window::Image> picture(patternPicture(c.pictureWidth, c.pictureHeight));
        PieceSprite::setPuzzleImage(picture);
        cutPuzzle(c.rows, c.cols, 1234);
        for (int row = 1; row <= c.rows; ++row)
            for (int col = 1; col <= c.cols; ++col) {
                SCOPED_TRACE(testing::Message() << "piece " << row << ", " << col);
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                lang::TRelease<window::Image> made(imageOf(*piece));
                lang::TRelease<window::Image> plain(referenceImage(*piece, *picture, c.smoothness));
                ASSERT_EQ(made->getWidth(), plain->getWidth());
                ASSERT_EQ(made->getHeight(), plain->getHeight());
                ASSERT_TRUE(pixelsOf(*made) == pixelsOf(*plain));
                EXPECT_TRUE(made->hasAlpha());
            }
        PieceSprite::releasePieces();
    }
}

// fillMask of any offset equals the plain mask's alpha.
TEST_F(PieceImages, FillMaskEqualsThePlainMask) {
    useCut(64, 48, jigsaw::CutSmooth, 5, false, 41);
    PieceSprite::setPuzzleSize(3, 3);
    util::Random random;
    random.seed(5);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col)
            new PieceSprite(row, col, false);
    PieceSprite* piece = PieceSprite::getPiece(2, 2);
    for (auto [dx, dy] :
         {std::pair{0, 0}, std::pair{2, 2}, std::pair{-2, -2}, std::pair{5, -1}, std::pair{0, 3}}) {
        SCOPED_TRACE(testing::Message() << dx << ", " << dy);
        lang::TRelease<window::Image> image(
            new window::Image(piece->getWidth(), piece->getHeight(), 1, false));
        piece->fillMask(*image, 0, dx, dy);
        lang::TRelease<window::Image> plain(referenceMask(*piece, dx, dy, 41));
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                ASSERT_EQ(pixelAt(*image, x, y) >> 24, 255 - (pixelAt(*plain, x, y) & 0xFF))
                    << x << ", " << y;
    }
}

// The smoothness of the cut is the one in force when it began: changing the
// drawing layer's smoothness meanwhile changes no piece.
TEST_F(PieceImages, DrawnAtTheCutSmoothnessWhateverTheGlobalOne) {
    useCut(64, 48, jigsaw::CutSmooth, 5, false, 41);
    lang::TRelease<window::Image> picture(patternPicture(192, 144));
    PieceSprite::setPuzzleImage(picture);
    window::Graphics::setBezierSmoothness(41);
    cutPuzzle(3, 3, 9);
    lang::TRelease<window::Image> at41(imageOf(*PieceSprite::getPiece(2, 2)));

    window::Graphics::setBezierSmoothness(6);
    cutPuzzle(3, 3, 9);
    lang::TRelease<window::Image> globalChanged(imageOf(*PieceSprite::getPiece(2, 2)));
    EXPECT_TRUE(pixelsOf(*at41) == pixelsOf(*globalChanged));
    EXPECT_EQ(window::Graphics::getBezierSmoothness(), 6) << "the cut never writes it";

    PieceSprite::setCutSmoothness(6);
    cutPuzzle(3, 3, 9);
    lang::TRelease<window::Image> at6(imageOf(*PieceSprite::getPiece(2, 2)));
    EXPECT_FALSE(pixelsOf(*at41) == pixelsOf(*at6));
}

// Border pieces show the picture only inside their outline: every pixel
// outside the picture is transparent, and the picture's colours come through
// unchanged wherever neither rim reaches.
TEST_F(PieceImages, OpaqueInsideTransparentOutsideThePicture) {
    for (uint32_t alpha : {0xFFu, 0xFEu, 0xFDu}) {
        SCOPED_TRACE(testing::Message() << "picture alpha " << alpha);
        useCut(33, 26, jigsaw::CutSmooth, 3, false);
        lang::TRelease<window::Image> picture(patternPicture(100, 80, alpha));
        PieceSprite::setPuzzleImage(picture);
        cutPuzzle(3, 3, 31);
        const int margin = PieceSprite::getMaxLobe();
        int inside = 0;
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col) {
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                lang::TRelease<window::Image> image(imageOf(*piece));
                const int w = piece->getWidth();
                const int h = piece->getHeight();
                const std::vector<bool> clear = clearOfTheRims(*piece);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int px = x - margin + (col - 1) * 33;
                        const int py = y - margin + (row - 1) * 26;
                        const uint32_t p = pixelAt(*image, x, y);
                        if (px < 0 || py < 0 || px >= 100 || py >= 80) {
                            ASSERT_EQ(p >> 24, 0u) << "outside the picture at " << px << ", " << py;
                        } else if (clear[y * w + x]) {
                            ++inside;
                            ASSERT_EQ(p, pixelAt(*picture, px, py) | 0xFF000000u)
                                << "inside at " << px << ", " << py;
                        }
                    }
            }
        // Most of the picture lies inside some piece, clear of the rims.
        EXPECT_GT(inside, 100 * 80 / 2);
        PieceSprite::releasePieces();
    }
}

// A piece turned four times shows what it showed at first, in the same
// place; each turn shows the unrotated image turned by the scaler.
TEST_F(PieceImages, FourQuarterTurnsGiveTheFirstImage) {
    useCut(40, 30, jigsaw::CutSmooth, 4, true);
    cutFrom(120, 90, 3, 3);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 3; ++col) {
            SCOPED_TRACE(testing::Message() << "piece " << row << ", " << col);
            PieceSprite* piece = PieceSprite::getPiece(row, col);
            piece->setPosition(100 + 7 * col, 50 + 3 * row);
            lang::TRelease<window::Image> first(imageOf(*piece));
            const int rotation = piece->getRotation();
            for (int turn = 1; turn <= 4; ++turn) {
                piece->rotate(170, 120, true);
                EXPECT_EQ(piece->getRotation(), (rotation + 90 * turn) % 360);
            }
            EXPECT_EQ(piece->getX(), 100 + 7 * col);
            EXPECT_EQ(piece->getY(), 50 + 3 * row);
            lang::TRelease<window::Image> again(imageOf(*piece));
            EXPECT_TRUE(pixelsOf(*first) == pixelsOf(*again));
        }
}

// While raised, a piece's bounds take in its shadow, 4 pixels down and
// right; the actual bounds are three quarters of the sprite about its
// centre.
TEST_F(PieceImages, BoundsOfRaisedPiecesAndActualBounds) {
    // 50 + 2 x 25 across and 30 + 2 x 25 down: 100 x 80.
    PieceSprite::setPieceSize(50, 48);
    PieceSprite::gHeight = 30;
    PieceSprite::setRotationAllowed(false);
    PieceSprite::setPuzzleSize(1, 1);
    auto* piece = new PieceSprite(1, 1, 10, 20, 0, 0);
    ASSERT_EQ(piece->getWidth(), 100);
    ASSERT_EQ(piece->getHeight(), 80);
    const util::RectangleNM actual = piece->getActualBounds();
    EXPECT_EQ(actual.width, 75);
    EXPECT_EQ(actual.height, 60);
    EXPECT_EQ(actual.x + actual.width / 2, 10 + 50);
    EXPECT_EQ(actual.y + actual.height / 2, 20 + 40);

    util::RectangleNM* flat = piece->getBounding();
    EXPECT_EQ(flat->width, 100);
    EXPECT_EQ(flat->height, 80);
    piece->setHasShadow(true);
    util::RectangleNM* raised = piece->getBounding();
    EXPECT_EQ(raised->x, 10);
    EXPECT_EQ(raised->y, 20);
    EXPECT_EQ(raised->width, 104);
    EXPECT_EQ(raised->height, 84);
}

// Dropping the shadow repaints where the shadow was, not only the sprite.
TEST_F(PieceImages, ClearingTheShadowRepaintsItsArea) {
    useCut(40, 30, jigsaw::CutSmooth, 4, false);
    PieceSprite::setPuzzleSize(1, 1);
    auto* piece = new PieceSprite(1, 1, 10, 20, 0, 0);
    auto settle = [&] {
        util::RectangleNM rect;
        util::Region region;
        piece->nextFrame(0, rect, region);
        return rect;
    };
    settle();
    piece->setHasShadow(true);
    const util::RectangleNM raised = settle();
    piece->setHasShadow(false);
    const util::RectangleNM lowered = settle();
    for (const util::RectangleNM& r : {raised, lowered}) {
        EXPECT_EQ(r.x, 10);
        EXPECT_EQ(r.y, 20);
        EXPECT_EQ(r.width, piece->getWidth() + 4);
        EXPECT_EQ(r.height, piece->getHeight() + 4);
    }
    piece->setHasShadow(false);
    EXPECT_EQ(settle().width, 0) << "an unchanged shadow marks nothing";
}

// The shadow darkens the table under the piece's opaque pixels, 4 pixels
// down and right, at a quarter of full strength, and leaves the
// compositor's balance as it found it.
TEST_F(PieceImages, ShadowDarkensBelowAndRight) {
    useCut(40, 30, jigsaw::CutSmooth, 4, false);
    cutFrom(40, 30, 1, 1);
    PieceSprite* piece = PieceSprite::getPiece(1, 1);
    piece->setPosition(0, 0);
    const int w = piece->getWidth();
    const int h = piece->getHeight();
    lang::TRelease<window::Image> table(new window::Image(w + 8, h + 8, 1, false));
    auto* pixels = reinterpret_cast<uint32_t*>(table->getImageBuffer());
    std::fill(pixels, pixels + (w + 8) * (h + 8), 0xFFC8C8C8u);
    lang::TRelease<window::GraphicsI> g(table->getGraphics());
    g->getFancyHelper()->setAlphaBalance(100);
    piece->drawShadow(*g);
    EXPECT_EQ(g->getFancyHelper()->getAlphaBalance(), 100);
    const int cx = PieceSprite::getMaxLobe() + 20;
    const int cy = PieceSprite::getMaxLobe() + 15;
    // Under the piece's middle, moved 4 down and right: 200 darkened by
    // 255 x 64 >> 8 = 63 / 256.
    EXPECT_EQ(pixelAt(*table, cx + 4, cy + 4), window::blend::shadowPixel(0xFFC8C8C8u, 63));
    // Outside the outline and its shadow nothing changes.
    EXPECT_EQ(pixelAt(*table, 0, 0), 0xFFC8C8C8u);
    EXPECT_EQ(pixelAt(*table, 3, 3), 0xFFC8C8C8u);
}

// Two puzzles cut from the same seed are the same: rotations, outlines and
// every pixel.
TEST_F(PieceImages, SameSeedCutsTheSamePuzzle) {
    useCut(32, 24, jigsaw::CutSmooth, 5, true);
    lang::TRelease<window::Image> picture(patternPicture(128, 96));
    PieceSprite::setPuzzleImage(picture);
    auto cutAndKeep = [&](long seed) {
        cutPuzzle(4, 4, seed);
        std::vector<int> rotations;
        std::vector<Points> sides;
        std::vector<uint32_t> pixels;
        for (int row = 1; row <= 4; ++row)
            for (int col = 1; col <= 4; ++col) {
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                rotations.push_back(piece->getRotation());
                for (int k = 0; k < 4; ++k)
                    sides.push_back(pointsOf(piece->getSide(k)));
                lang::TRelease<window::Image> image(imageOf(*piece));
                const std::vector<uint32_t> p = pixelsOf(*image);
                pixels.insert(pixels.end(), p.begin(), p.end());
            }
        return std::make_tuple(rotations, sides, pixels);
    };
    const auto first = cutAndKeep(2024);
    EXPECT_TRUE(cutAndKeep(2024) == first);
    EXPECT_FALSE(cutAndKeep(2025) == first);
}

// Without a picture a piece has no image; completing it once a picture is
// set gives it the image a new piece would have.
TEST_F(PieceImages, ImageFollowsOnceAPictureIsSet) {
    useCut(40, 30, jigsaw::CutSmooth, 4, false);
    cutPuzzle(2, 2, 3);
    PieceSprite* piece = PieceSprite::getPiece(2, 1);
    EXPECT_EQ(piece->makeImage(), nullptr);
    lang::TRelease<window::Image> picture(patternPicture(80, 60));
    PieceSprite::setPuzzleImage(picture);
    piece->completeInit(4);
    lang::TRelease<window::Image> plain(referenceImage(*piece, *picture, 41));
    lang::TRelease<window::Image> made(imageOf(*piece));
    EXPECT_TRUE(pixelsOf(*made) == pixelsOf(*plain));
    EXPECT_TRUE(piece->hittestImage(piece->getX() + PieceSprite::getMaxLobe() + 20,
                                    piece->getY() + PieceSprite::getMaxLobe() + 15));
}
