// SPDX-License-Identifier: MIT
// What a saved record leads to when its puzzle is chosen again: a finished
// puzzle is cut anew, and a resumed one is fitted to the size its record
// holds, or, for a record of version 5, which holds none, to the size in
// force.
#include "CanvasFixture.h"

#include "jigsaw/PieceThread.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/screens/RestartDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::SavedPuzzleRecord;

// Where the picture's sizes lie in a version 6 record: after the version,
// the kind, the seed and the first rotation byte.
constexpr size_t kPictureSizes = 7;
constexpr size_t kPictureSizesLength = 16;

class CanvasResume : public CanvasFixture {
public:
    jigsaw::RestartDialog* restartDialog() {
        return static_cast<jigsaw::RestartDialog*>(canvas->layer(Canvas::LayerRestartDialog));
    }
    SavedPuzzleRecord stored() {
        const std::vector<uint8_t> bytes = options->block(savedKey());
        SavedPuzzleRecord record;
        EXPECT_EQ(SavedPuzzleRecord::decode(bytes.data(), bytes.size(), record), nullptr);
        return record;
    }
    // The resume dialog's resume and the piece thread's work, done on this
    // thread.
    void resume() {
        ASSERT_TRUE(restartDialog()->visible());
        press(at(restartDialog(), restartDialog()->resumeButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        lang::TRelease<jigsaw::PieceThread> work(
            new jigsaw::PieceThread(*canvas, false, canvas->puzzlePath()));
        work->run();
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    }
};

// A finished puzzle's record is the three bytes 06 0F 74; the gallery marks
// it done, and choosing it again offers a new cut, not a resume.
TEST_F(CanvasResume, AFinishedPuzzleChosenAgainIsCutAnew) {
    startPuzzle(1, 1);
    ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
    leaveForGallery();
    ASSERT_TRUE(canvas->gallery()->visible());
    EXPECT_EQ(options->block(savedKey()), (std::vector<uint8_t>{6, 15, 't'}));
    EXPECT_EQ(canvas->gallery()->getThumbnail(0)->getState(), 15);

    chooseThumbnail(0);
    EXPECT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
    EXPECT_FALSE(restartDialog()->visible());
}

// A version 6 record holds the size its picture was fitted to, and the
// resumed puzzle gets that size whatever the preview showed. A version 5
// record holds none: its picture takes the size in force, the preview's.
TEST_F(CanvasResume, ThePictureTakesTheRecordsSizeOrForVersion5TheSizeInForce) {
    startPuzzle(2, 2);
    spreadPieces();
    leaveForGallery();
    ASSERT_TRUE(canvas->gallery()->visible());
    SavedPuzzleRecord record = stored();
    ASSERT_EQ(record.version, 6);
    record.scaledWidth = 400;
    record.scaledHeight = 300;
    std::vector<uint8_t> version6;
    ASSERT_EQ(record.encode(version6), nullptr);
    std::vector<uint8_t> version5 = version6;
    version5[0] = 5;
    version5.erase(version5.begin() + kPictureSizes,
                   version5.begin() + kPictureSizes + kPictureSizesLength);
    int recordWidth = 0;
    int recordHeight = 0;
    PieceSprite::fittedSize(record.origWidth, record.origHeight, 400, 300, recordWidth,
                            recordHeight);

    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool recordsSize;
    };
    const Case cases[] = {{"version 6", version6, true}, {"version 5", version5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->blocks[savedKey()] = c.bytes;
        chooseThumbnail(0);
        // The size in force: the preview's, fitted to the table.
        const int previewWidth = PieceSprite::getScaledWidth();
        const int previewHeight = PieceSprite::getScaledHeight();
        ASSERT_NE(previewWidth, recordWidth);
        resume();
        window::Image* picture = PieceSprite::getPuzzleImage();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getWidth(), c.recordsSize ? recordWidth : previewWidth);
        EXPECT_EQ(picture->getHeight(), c.recordsSize ? recordHeight : previewHeight);
        EXPECT_EQ(pieces().size(), 4u);
        leaveForGallery();
        ASSERT_TRUE(canvas->gallery()->visible());
    }
}

} // namespace
