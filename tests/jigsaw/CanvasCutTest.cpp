// SPDX-License-Identifier: MIT
// Cutting a puzzle: the picture's practical size and its fitting, the cut
// preview's queued updates and when they act, where new pieces start, the
// sameness of two cuts from one seed, and the gallery after a cut that
// failed.
#include "CanvasFixture.h"

#include "jigsaw/screens/RestartDialog.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace canvas_test;
using jigsaw::GallerySprite;
using jigsaw::ThumbnailSprite;

// Holds the gallery's reader at the first puzzle file it opens once armed,
// until it is opened: a category read arrives when the test says so.
class ReaderGate {
public:
    void arm() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_armed = true;
        m_held = false;
        m_open = false;
    }
    void pass() {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_armed) return;
        m_armed = false;
        m_held = true;
        m_changed.notify_all();
        // A reader the test never lets go of goes on by itself after a
        // while, so that the test fails instead of hanging.
        m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_open; });
    }
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_held; });
    }
    void open() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_armed = false;
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_held = false;
    bool m_open = false;
};

class CanvasCut : public CanvasFixture {
public:
    // The preview update as the input thread hands it to the canvas.
    void updatePreview() {
        lang::TRelease<lang::String> command(new lang::String("UpdateCut"));
        lang::TRelease<window::Event> e(
            new window::Event(canvas, window::Event::ANIMATION_FINISHED, command));
        canvas->action(e);
    }
    void resizeCanvas(int w, int h) {
        frame->topLevelWindow()->setSize(w, h);
        canvas->resize(w, h);
        drain();
        ASSERT_EQ(canvas->size().width, w);
        ASSERT_EQ(canvas->size().height, h);
    }

    // What a cut is made of: every piece's cell, place, turn and outline,
    // and the stacking order.
    struct PieceShape {
        int row, col, x, y, rotation, cornerDx, cornerDy;
        std::vector<Points> sides;
        bool operator==(const PieceShape&) const = default;
    };
    struct CutShape {
        std::vector<PieceShape> pieces;
        std::vector<std::pair<int, int>> stacking;
        bool operator==(const CutShape&) const = default;
    };
    CutShape shapeOfCut() {
        CutShape cut;
        for (PieceSprite* p : pieces()) {
            PieceShape s{p->getRow(),      p->getCol(),      p->getX(),        p->getY(),
                         p->getRotation(), p->getCornerDx(), p->getCornerDy(), {}};
            for (int k = 0; k < 4; ++k)
                s.sides.push_back(pointsOf(p->getSide(k)));
            cut.pieces.push_back(s);
        }
        for (PieceSprite* p : stacking())
            cut.stacking.emplace_back(p->getRow(), p->getCol());
        return cut;
    }
    // From play to a new cut of the same puzzle: the gallery, the resume
    // dialog's new game, and the start dialog.
    void cutAgain(int rows, int cols, const Cut& cut) {
        leaveForGallery();
        chooseThumbnail(0);
        auto* restart =
            static_cast<jigsaw::RestartDialog*>(canvas->layer(Canvas::LayerRestartDialog));
        ASSERT_TRUE(restart->visible());
        press(at(restart, restart->newGameButton()));
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
        startPuzzle(rows, cols, cut);
    }
};

// --- The practical size and the picture --------------------------------------------------

// 640 x 480, scaled up in proportion on canvases larger than 800 x 600; the
// picture (4:3, larger than any of these) fits it and lies centred above
// the dialogs' height.
TEST_F(CanvasCut, ThePictureFitsThePracticalSizeOfTheCanvas) {
    struct Case {
        int w, h, practicalW, practicalH;
    };
    const Case cases[] = {
        {800, 600, 640, 480},  {1024, 768, 819, 614}, {640, 480, 640, 480},
        {1400, 600, 640, 480}, {801, 601, 641, 481},  {1300, 1200, 1040, 780},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        rebuild();
        resizeCanvas(c.w, c.h);
        chooseThumbnail(0);
        EXPECT_EQ(canvas->getPracticalWidth(), c.practicalW);
        EXPECT_EQ(canvas->getPracticalHeight(), c.practicalH);
        auto* preview = static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerPreview));
        ASSERT_NE(preview, nullptr);
        const int pw = preview->getWidth();
        const int ph = preview->getHeight();
        EXPECT_EQ(pw, PieceSprite::getScaledWidth());
        EXPECT_EQ(ph, PieceSprite::getScaledHeight());
        // Fitted: within the size, touching it on one side at least.
        EXPECT_LE(pw, c.practicalW);
        EXPECT_LE(ph, c.practicalH);
        EXPECT_TRUE(pw == c.practicalW || ph == c.practicalH);
        const int dialogH =
            static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerRestartDialog))->getHeight();
        EXPECT_EQ(preview->getX(), (c.w - pw) / 2);
        EXPECT_EQ(preview->getY(), std::max(0, (c.h - dialogH - ph) / 2));
    }
}

// --- The cut preview ------------------------------------------------------------------------

// However often the start dialog asks, one update waits at a time, and the
// start of the cut drops it.
TEST_F(CanvasCut, PreviewUpdatesQueueOneAtATime) {
    chooseThumbnail(0);
    ASSERT_EQ(queued(window::Event::ANIMATION_FINISHED), 1);
    canvas->needsUpdate();
    EXPECT_EQ(queued(window::Event::ANIMATION_FINISHED), 1);
    // Other events queued in between stay.
    lang::TRelease<window::Event> down(event(window::Event::MOUSE_DOWN, 1, 1, 0));
    canvas->setEvent(down);
    canvas->needsUpdate();
    canvas->needsUpdate();
    EXPECT_EQ(queued(window::Event::ANIMATION_FINISHED), 1);
    EXPECT_EQ(queued(window::Event::MOUSE_DOWN), 1);
    PieceSprite::setPuzzleSize(2, 2);
    canvas->startGame(jigsaw::StartDialog::kResultStart);
    EXPECT_EQ(queued(window::Event::ANIMATION_FINISHED), 0);
    EXPECT_EQ(queued(window::Event::MOUSE_DOWN), 1);
}

// An update cuts the preview only while the start dialog is shown and no
// cut runs: one that arrives later must not touch the pieces of the cut.
TEST_F(CanvasCut, PreviewUpdatesActOnlyBeforeTheCut) {
    chooseThumbnail(0);
    PieceSprite::setPieceSize(64, 48);
    PieceSprite::setPuzzleSize(3, 3);
    updatePreview();
    ASSERT_NE(piece(1, 1), nullptr) << "no preview cut while the start dialog is shown";

    {
        SCOPED_TRACE("back in the gallery");
        press(at(startDialog(), startDialog()->backButton()));
        ASSERT_FALSE(canvas->layerShown(Canvas::LayerStartDialog));
        ASSERT_EQ(piece(1, 1), nullptr);
        updatePreview();
        EXPECT_EQ(piece(1, 1), nullptr);
    }
    {
        SCOPED_TRACE("during the cut");
        chooseThumbnail(0);
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(3, 3);
        canvas->startGame(jigsaw::StartDialog::kResultStart);
        ASSERT_TRUE(canvas->newPuzzle());
        std::vector<PieceSprite*> cut = pieces();
        ASSERT_EQ(cut.size(), 9u);
        updatePreview();
        EXPECT_EQ(piece(1, 1), cut[0]);
        EXPECT_EQ(piece(3, 3), cut[8]);
        canvas->startedGame();
        EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
        EXPECT_EQ(pieces(), cut);
    }
}

// The cut's thread is in place when startGame leaves: the first frame in
// the cutting state starts it, and the cut ends in play.
TEST_F(CanvasCut, TheFirstFrameStartsTheCutWhichEndsInPlay) {
    chooseThumbnail(0);
    PieceSprite::setPieceSize(64, 48);
    PieceSprite::setPuzzleSize(3, 3);
    canvas->startGame(jigsaw::StartDialog::kResultStart);
    ASSERT_EQ(canvas->state(), Canvas::StateCutting);
    canvas->nextFrame();
    EXPECT_GE(canvas->getPercent(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (canvas->state() != Canvas::StatePlaying && std::chrono::steady_clock::now() < deadline) {
        canvas->nextFrame();
        platform::EventLoop::dispatchOne(0.01);
    }
    ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(pieces().size(), 9u);
    EXPECT_EQ(canvas->getPercent(), 100);
    // The next frame lets go of the finished thread.
    canvas->nextFrame();
}

// --- A cut that fails ---------------------------------------------------------------------

class CanvasFailedCut : public CanvasCut {
public:
    void SetUp() override {
        CanvasCut::SetUp();
        GallerySprite::setFileHook([this](const lang::String&) { gate.pass(); });
    }
    void TearDown() override {
        gate.open();
        CanvasCut::TearDown();
        GallerySprite::setFileHook(nullptr);
    }

    // From the gallery to a cut of thumbnail 0 that fails, as the piece
    // thread ends it; the gallery's reader is held at the category's first
    // file, its read not yet in.
    void failACutWithTheReadHeld() {
        chooseThumbnail(0);
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
        startOneOfOne();
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        canvas->gallery()->waitForReader();
        gate.arm();
        canvas->cutFailed(platform::MessageText("The disk is full."));
        ASSERT_TRUE(gate.waitUntilHeld()) << "the category is read again";
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerGallery));
        ASSERT_TRUE(canvas->gallery()->categoryPending());
    }
    // Start on the start dialog, for a puzzle of one piece (whole at once).
    void startOneOfOne() {
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(1, 1);
        press(at(startDialog(), startDialog()->startButton()));
    }
    int shownThumbnails() {
        int shown = 0;
        GallerySprite* g = canvas->gallery();
        for (int i = 0; i < g->getThumbnailCount(); ++i)
            shown += g->getThumbnail(i)->visible() ? 1 : 0;
        return shown;
    }

    ReaderGate gate;
};

// After a cut fails, the gallery shows at once and its category is read
// again. The player who opens a start dialog before that read comes in
// keeps what the dialog shows and what was chosen: no thumbnail appears
// beside the dialog, the chosen thumbnail stays current, and the puzzle
// started keeps its pack and its leave to become the desktop picture.
// Once the gallery shows again, it shows what was read.
TEST_F(CanvasFailedCut, ACategoryReadLeavesTheStartDialogAndTheChoiceAlone) {
    enum class End { Plays, Back, FailsAgain };
    struct Case {
        const char* what;
        bool afterStart;
        End end;
    };
    const Case cases[] = {
        {"read under the dialog, then Start", false, End::Plays},
        {"read after Start", true, End::Plays},
        {"read under the dialog, then Back", false, End::Back},
        {"read after Start, and that cut fails too", true, End::FailsAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        failACutWithTheReadHeld();
        if (HasFatalFailure()) return;
        GallerySprite* g = canvas->gallery();
        chooseThumbnail(0);
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
        ThumbnailSprite* chosen = g->getCurThumbnail();
        ASSERT_NE(chosen, nullptr);
        ASSERT_TRUE(chosen->getDesktopPictureAllowed());
        chosen->addRef();
        lang::TRelease<ThumbnailSprite> keep(chosen);
        const std::string pack = chosen->getPackId()->c_str();
        ASSERT_FALSE(pack.empty());
        const int item = g->getCurItem();
        if (c.afterStart) {
            startOneOfOne();
            ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        }

        gate.open();
        g->waitForCategory();
        EXPECT_FALSE(canvas->layerShown(Canvas::LayerGallery));
        EXPECT_EQ(canvas->layerShown(Canvas::LayerStartDialog), !c.afterStart);
        EXPECT_EQ(shownThumbnails(), 0) << "thumbnails beside the dialog";
        EXPECT_EQ(g->getCurThumbnail(), chosen);
        EXPECT_EQ(g->getCurItem(), item);

        switch (c.end) {
        case End::Plays:
            if (!c.afterStart) startOneOfOne();
            ASSERT_EQ(canvas->state(), Canvas::StateCutting);
            ASSERT_TRUE(canvas->newPuzzle());
            canvas->startedGame();
            ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
            EXPECT_STREQ(canvas->packId().c_str(), pack.c_str());
            EXPECT_TRUE(canvas->getDesktopPictureAllowed());
            EXPECT_TRUE(static_cast<jigsaw::CompletedDialog*>(
                            canvas->layer(Canvas::LayerCompleted))
                            ->desktopButton()
                            ->visible());
            break;
        case End::Back:
            press(at(startDialog(), startDialog()->backButton()));
            break;
        case End::FailsAgain:
            canvas->cutFailed(platform::MessageText());
            g->waitForCategory();
            break;
        }
        if (c.end == End::Plays) continue;
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerGallery));
        EXPECT_GT(shownThumbnails(), 0);
        EXPECT_NE(g->getThumbnail(0), chosen) << "the thumbnails read after the cut failed";
        EXPECT_EQ(g->getCurThumbnail(), nullptr);
    }
}

// --- New pieces ---------------------------------------------------------------------------

// Every piece of a new puzzle starts with its top left corner within
// W - gWidth - gMaxLobe and H - gHeight - gMaxLobe.
TEST_F(CanvasCut, NoNewPieceStartsBeyondTheTablesReach) {
    canvas->seedFixed = true;
    for (int32_t seed : {1, 31, 20240611, -5}) {
        for (bool rotation : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (rotation ? ", turned" : ""));
            rebuild();
            canvas->seedFixed = true;
            canvas->fixedSeed = seed;
            Cut cut;
            cut.pieceWidth = 40;
            cut.pieceHeight = 30;
            cut.rotation = rotation;
            startPuzzle(10, 12, cut);
            ASSERT_EQ(canvas->seed(), seed);
            const int maxX = kWidth - PieceSprite::getPieceWidth() - PieceSprite::getMaxLobe();
            const int maxY = kHeight - PieceSprite::getPieceHeight() - PieceSprite::getMaxLobe();
            int atRight = 0;
            for (PieceSprite* p : pieces()) {
                EXPECT_GE(p->getX(), 0);
                EXPECT_LE(p->getX(), maxX);
                EXPECT_GE(p->getY(), 0);
                EXPECT_LE(p->getY(), maxY);
                if (p->getX() > maxX - 40) ++atRight;
            }
            // The range is used to its end, not cut short.
            EXPECT_GT(atRight, 0);
        }
    }
}

// Two cuts from one seed are the same puzzle: shapes, places, turns and
// stacking. Another seed makes another.
TEST_F(CanvasCut, TwoCutsFromOneSeedAreTheSame) {
    Cut cut;
    cut.rotation = true;
    canvas->seedFixed = true;
    canvas->fixedSeed = 4242;
    startPuzzle(4, 5, cut);
    const CutShape first = shapeOfCut();
    // Other draws on this thread in between change nothing.
    EXPECT_TRUE(key('x'));
    cutAgain(4, 5, cut);
    EXPECT_EQ(canvas->seed(), 4242);
    EXPECT_TRUE(shapeOfCut() == first);
    canvas->fixedSeed = 4243;
    cutAgain(4, 5, cut);
    const CutShape other = shapeOfCut();
    EXPECT_FALSE(other.pieces == first.pieces);
    EXPECT_FALSE(other.stacking == first.stacking);
}

} // namespace
