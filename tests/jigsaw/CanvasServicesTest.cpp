// SPDX-License-Identifier: MIT
// The canvas's small services: the sounds it plays only when the data file
// has them, keeping a sprite inside the canvas, and when the desktop
// picture is offered.
#include "CanvasFixture.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "lang/TRelease.h"
#include "sprite/TiledSprite.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::GallerySprite;

using CanvasServices = CanvasFixture;

// The click of buttons is sound 7 and the turn sound 8: each plays only
// when the data file's list reaches it, and no other sound stands in.
TEST_F(CanvasServices, TheClickAndTheTurnPlayOnlyWhenTheListHasThem) {
    struct Case {
        int count;
        bool click, turn;
    };
    const Case cases[] = {{7, false, false}, {8, true, false}, {9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " sounds");
        soundCount = c.count;
        rebuild();
        sounds.clear();
        press(at(canvas->gallery(), canvas->gallery()->getButton(GallerySprite::Button::Quit)));
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerExit));
        EXPECT_EQ(sounds, c.click ? std::vector<int>{Canvas::SoundClick} : std::vector<int>{});
        rebuild();

        Cut cut;
        cut.rotation = true;
        startPuzzle(2, 2, cut);
        spreadPieces();
        press(grip(piece(1, 1)), 1000);
        ASSERT_EQ(canvas->state(), Canvas::StateDragging);
        const int rotation = piece(1, 1)->getRotation();
        sounds.clear();
        EXPECT_TRUE(key(' '));
        EXPECT_EQ(piece(1, 1)->getRotation(), (rotation + 90) % 360) << "the turn itself";
        EXPECT_EQ(sounds, c.turn ? std::vector<int>{Canvas::SoundTurn} : std::vector<int>{});
    }
    soundCount = 9;
}

// A sprite is kept inside the canvas: pushed back from the far edges, then
// from the near ones, so that one larger than the canvas ends with its far
// edges on the canvas's and its near ones beyond.
TEST_F(CanvasServices, PinKeepsASpriteInsideAndALargerOneAtTheFarEdges) {
    struct Case {
        int x, y, w, h;
        int pinnedX, pinnedY;
    };
    const Case cases[] = {
        {10, 20, 100, 50, 10, 20},
        {-30, -40, 100, 50, 0, 0},
        {1000, 760, 100, 50, kWidth - 100, kHeight - 50},
        {-30, 10, kWidth + 100, 50, -100, 10},
        {500, 300, kWidth + 100, kHeight + 60, -100, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << ", " << c.y);
        lang::TRelease<sprite::TiledSprite> s(
            new sprite::TiledSprite(c.w, c.h, nullptr, 0, 0, 0, 0));
        s->setPosition(c.x, c.y);
        canvas->pin(s);
        EXPECT_EQ(s->getX(), c.pinnedX);
        EXPECT_EQ(s->getY(), c.pinnedY);
    }
    canvas->pin(nullptr);
}

// The desktop picture is offered for a puzzle that allows it only when the
// data file gives the completion screen its places beside the desktop
// button (entries 163 to 166).
TEST_F(CanvasServices, TheDesktopPictureNeedsThePlacesOfItsButtons) {
    const int shipped = canvas->integerList().length;
    ASSERT_GE(shipped, Canvas::kMinDesktopIntegers);
    for (int count : {164, 166, 167, shipped}) {
        SCOPED_TRACE(testing::Message() << count << " integers");
        rebuild();
        auto* done = static_cast<jigsaw::CompletedDialog*>(canvas->layer(Canvas::LayerCompleted));
        canvas->integerList().setSize(count);
        chooseThumbnail(0);
        frames(10);
        ASSERT_TRUE(canvas->gallery()->getCurThumbnail()->getDesktopPictureAllowed());
        // A puzzle of one piece, started as the player starts it.
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(1, 1);
        press(at(startDialog(), startDialog()->startButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        ASSERT_TRUE(canvas->newPuzzle());
        canvas->startedGame();
        ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
        ASSERT_TRUE(done->visible());
        const bool offered = count >= Canvas::kMinDesktopIntegers;
        EXPECT_EQ(canvas->getDesktopPictureAllowed(), offered);
        EXPECT_EQ(done->desktopButton()->visible(), offered);
    }
}

} // namespace
