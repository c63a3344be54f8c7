// SPDX-License-Identifier: MIT
// Setting a puzzle out: the cut preview of a large grid drawn with fewer
// curve segments, and the play time a resumed puzzle shows from its first
// frame.
#include "CanvasFixture.h"

#include "jigsaw/PieceThread.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "jigsaw/screens/RestartDialog.h"
#include "lang/String.h"
#include "sprite/NumberSprite.h"
#include "window/Graphics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::SavedPuzzleRecord;

using CanvasStart = CanvasFixture;

// The outlines of the preview of n pieces are drawn with the smoothness in
// force lowered by n: 1 above 63 pieces, 5 above 125, 7 above 250, 16 above
// 500 and 20 above 1000; a smoothness of 20 or less stays as it is. The
// smoothness in force does not change.
TEST_F(CanvasStart, ThePreviewOfALargeGridIsDrawnWithFewerSegments) {
    struct Case {
        int rows, cols, smoothness, drawn;
    };
    const Case cases[] = {
        {7, 9, 41, 41},   {8, 8, 41, 40},   {5, 25, 41, 40},  {9, 14, 41, 36},  {10, 25, 41, 36},
        {1, 251, 41, 34}, {20, 25, 41, 34}, {3, 167, 41, 25}, {25, 40, 41, 25}, {13, 77, 41, 21},
        {13, 77, 20, 20}, {13, 77, 21, 1},  {25, 40, 6, 6},   {2, 2, 6, 6},
    };
    chooseThumbnail(0);
    ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
    auto* preview = static_cast<jigsaw::PreviewSprite*>(canvas->layer(Canvas::LayerPreview));
    ASSERT_NE(preview, nullptr);
    PieceSprite::setPieceSize(8, 6);
    lang::TRelease<lang::String> command(new lang::String("UPDATECUT"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " at " << c.smoothness);
        window::Graphics::setBezierSmoothness(c.smoothness);
        PieceSprite::setPuzzleSize(c.rows, c.cols);
        lang::TRelease<window::Event> update(
            new window::Event(canvas, window::Event::ANIMATION_FINISHED, command));
        canvas->action(update);
        ASSERT_NE(preview->getPiece(c.rows, c.cols), nullptr) << "the preview was cut";
        EXPECT_EQ(preview->getSmoothness(), c.drawn);
        EXPECT_EQ(window::Graphics::getBezierSmoothness(), c.smoothness);
    }
}

// The record's play time is on the timer, in whole seconds, as soon as play
// starts, before any frame has counted on from it.
TEST_F(CanvasStart, AResumedPuzzleShowsItsTimeFromTheFirstFrame) {
    startPuzzle(2, 2);
    leaveForGallery();
    ASSERT_TRUE(canvas->gallery()->visible());
    const std::string key = savedKey();
    SavedPuzzleRecord record;
    const std::vector<uint8_t> saved = options->block(key);
    ASSERT_EQ(SavedPuzzleRecord::decode(saved.data(), saved.size(), record), nullptr);
    record.elapsed = 75999;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(record.encode(bytes), nullptr);
    options->blocks[key] = bytes;
    canvas->timer()->setNumber(0);

    chooseThumbnail(0);
    auto* restart = static_cast<jigsaw::RestartDialog*>(canvas->layer(Canvas::LayerRestartDialog));
    ASSERT_TRUE(restart->visible());
    press(at(restart, restart->resumeButton()));
    ASSERT_EQ(canvas->state(), Canvas::StateCutting);
    lang::TRelease<jigsaw::PieceThread> work(
        new jigsaw::PieceThread(*canvas, false, canvas->puzzlePath()));
    work->run();
    ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(canvas->elapsed(), 75999);
    EXPECT_EQ(canvas->timer()->getNumber(), 75);
    frames(1);
    EXPECT_GE(canvas->timer()->getNumber(), 75);
}

} // namespace
