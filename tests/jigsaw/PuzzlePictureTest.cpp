// SPDX-License-Identifier: MIT
// Starting a puzzle whose picture was just read (resuming follows the press
// on its thumbnail) uses the picture as read instead of decoding the file
// again, and keeps the fitted picture when it already has the size asked;
// a file changed since, or a picture set from elsewhere, is never taken for
// it.
#include "PieceTestSupport.h"
#include "base/PlatformTestSupport.h"
#include "window/GifEncoder.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using jigsaw::PieceSprite;

namespace {

class PuzzlePicture : public ::testing::Test {
protected:
    // A puzzle file whose picture is a w x h GIF of bands.
    void writePuzzle(int w, int h) {
        gifenc::Palette palette;
        for (uint32_t i = 0; i < 16; ++i)
            palette.push_back(i * 0x0F0D0B);
        gifenc::Bytes indices;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indices.push_back(static_cast<uint8_t>((x / 7 + y / 5) % 16));
        gifenc::Builder gif;
        gif.header(w, h, palette)
            .image(gifenc::ImageBlock(w, h, 4, gifenc::encodeLzw(indices, 4)))
            .trailer();
        jighandler::JigWriter writer;
        writer.name = "Bands";
        writer.thumbnail = gif.bytes();
        writer.picture = gif.bytes();
        std::string error;
        ASSERT_TRUE(writer.write(path, error)) << error;
    }
    void start(int w, int h) { PieceSprite::start(lang::String(path.c_str()), w, h); }
    void expectSizes(int origW, int origH, int scaledW, int scaledH) {
        EXPECT_EQ(PieceSprite::getOrigWidth(), origW);
        EXPECT_EQ(PieceSprite::getOrigHeight(), origH);
        EXPECT_EQ(PieceSprite::getScaledWidth(), scaledW);
        EXPECT_EQ(PieceSprite::getScaledHeight(), scaledH);
        window::Image* fitted = PieceSprite::getPuzzleImage();
        ASSERT_NE(fitted, nullptr);
        EXPECT_EQ(fitted->getWidth(), scaledW);
        EXPECT_EQ(fitted->getHeight(), scaledH);
    }

    PieceSettings keep;
    testsupport::TempFolder tmp;
    const std::string path = tmp / "bands.jig";
};

TEST_F(PuzzlePicture, TheSameFileAtTheSameSizeKeepsItsFittedPicture) {
    writePuzzle(200, 150);
    start(160, 100);
    window::Image* fitted = PieceSprite::getPuzzleImage();
    // A saved puzzle's geometry is put in force before its picture is
    // started: the sizes must come back from the picture itself.
    PieceSprite::gOrigWidth = PieceSprite::gOrigHeight = 7;
    PieceSprite::gScaledWidth = PieceSprite::gScaledHeight = 7;
    start(133, 100);
    EXPECT_EQ(PieceSprite::getPuzzleImage(), fitted);
    expectSizes(200, 150, 133, 100);

    // Another size is fitted anew from the same picture.
    start(100, 100);
    EXPECT_NE(PieceSprite::getPuzzleImage(), fitted);
    expectSizes(200, 150, 100, 75);
}

TEST_F(PuzzlePicture, AFileChangedSinceOrAPictureSetElsewhereIsReadAgain) {
    writePuzzle(200, 150);
    start(160, 100);
    writePuzzle(300, 150);
    start(160, 100);
    expectSizes(300, 150, 160, 80);

    lang::TRelease<window::Image> other(patternPicture(160, 80));
    PieceSprite::setPuzzleImage(other);
    start(160, 100);
    EXPECT_NE(PieceSprite::getPuzzleImage(), static_cast<window::Image*>(other));
    expectSizes(300, 150, 160, 80);

    // A file gone is an error, however recently it was read.
    std::remove(path.c_str());
    window::Image* before = PieceSprite::getPuzzleImage();
    bool thrown = false;
    try {
        start(160, 100);
    } catch (lang::Exception* e) {
        thrown = true;
        e->release();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(PieceSprite::getPuzzleImage(), before);
}

} // namespace
