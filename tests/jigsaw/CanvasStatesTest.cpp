// SPDX-License-Identifier: MIT
// The canvas's states: the stack through pause, options and back, a pause
// during a carry, and the play timer, which counts play and nothing else.
#include "CanvasFixture.h"

#include "jigsaw/screens/OptionsDialog.h"
#include "lang/System.h"
#include "sprite/NumberSprite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace {

using namespace canvas_test;
using jigsaw::JigsawCanvas;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class CanvasStates : public CanvasFixture {
protected:
    std::vector<JigsawCanvas::StateT> stack() {
        std::vector<JigsawCanvas::StateT> out;
        for (int i = 0; i < canvas->stackDepth(); ++i)
            out.push_back(canvas->stackEntry(i));
        return out;
    }
    jigsaw::OptionsDialog* optionsDialog() {
        return static_cast<jigsaw::OptionsDialog*>(canvas->layer(Canvas::LayerOptions));
    }
    bool piecesShown() {
        for (PieceSprite* p : pieces())
            if (!p->visible()) return false;
        return true;
    }
};

TEST_F(CanvasStates, PopOnAnEmptyStackAnswersNotStartedAndLeavesItEmpty) {
    ASSERT_EQ(canvas->stackDepth(), 0);
    EXPECT_EQ(canvas->popState(), Canvas::StateNotStarted);
    EXPECT_EQ(canvas->stackDepth(), 0);
    canvas->pushState(Canvas::StatePaused);
    EXPECT_EQ(canvas->popState(), Canvas::StatePaused);
    EXPECT_EQ(canvas->popState(), Canvas::StateNotStarted);
    EXPECT_EQ(canvas->stackDepth(), 0);
}

// Pause, options from the pause, close, resume: each step returns to the
// state below it.
TEST_F(CanvasStates, OptionsFromThePauseReturnToThePauseAndTheResumeToPlay) {
    startPuzzle(2, 2);
    spreadPieces();
    press(at(nullptr, canvas->pauseButton()));
    ASSERT_EQ(canvas->state(), Canvas::StatePaused);
    EXPECT_EQ(stack(), (std::vector{Canvas::StatePlaying}));
    EXPECT_TRUE(canvas->layerShown(Canvas::LayerPauseOverlay));
    EXPECT_FALSE(pieces()[0]->visible());

    menuItem(1);
    ASSERT_EQ(canvas->state(), Canvas::StateOptions);
    EXPECT_TRUE(optionsDialog()->visible());
    EXPECT_EQ(stack(), (std::vector{Canvas::StatePlaying, Canvas::StatePaused}));

    press(at(optionsDialog(), optionsDialog()->closeButton()));
    EXPECT_FALSE(optionsDialog()->visible());
    EXPECT_EQ(canvas->state(), Canvas::StatePaused);
    EXPECT_EQ(stack(), (std::vector{Canvas::StatePlaying}));

    // Any press on the paused table resumes.
    press(kWidth / 2, kHeight / 3);
    EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(canvas->stackDepth(), 0);
    EXPECT_FALSE(canvas->layerShown(Canvas::LayerPauseOverlay));
    EXPECT_TRUE(piecesShown());
}

// The window collapsed while a group is carried: the pause keeps the carry,
// and leaving it picks the carry up again.
TEST_F(CanvasStates, APauseDuringACarryReturnsToCarrying) {
    startPuzzle(2, 2);
    spreadPieces();
    PieceSprite* p = piece(1, 1);
    const int x = p->getX();
    const util::Point g = grip(p);
    press(g, 5000);
    ASSERT_EQ(canvas->state(), Canvas::StateDragging);

    canvas->pause();
    EXPECT_EQ(canvas->state(), Canvas::StatePaused);
    EXPECT_EQ(stack(), (std::vector{Canvas::StateDragging}));
    EXPECT_FALSE(p->visible());

    EXPECT_TRUE(key('a'));
    EXPECT_EQ(canvas->state(), Canvas::StateDragging);
    EXPECT_EQ(canvas->carried(), p);
    EXPECT_TRUE(piecesShown());
    // The group still follows the pointer and goes down on release.
    drag(util::Point(g.x + 30, g.y + 20));
    EXPECT_EQ(p->getX(), x + 30);
    release(g.x + 30, g.y + 20, 7000);
    EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
}

// Losing the window ends the carry first: the group goes down, and the
// pause returns to play.
TEST_F(CanvasStates, DeactivatingDuringACarryDropsTheGroupBeforeThePause) {
    startPuzzle(2, 2);
    spreadPieces();
    PieceSprite* p = piece(1, 1);
    press(grip(p), 5000);
    ASSERT_EQ(canvas->state(), Canvas::StateDragging);
    canvas->deactivated();
    EXPECT_EQ(canvas->state(), Canvas::StatePaused);
    EXPECT_EQ(stack(), (std::vector{Canvas::StatePlaying}));
    EXPECT_EQ(canvas->carried(), nullptr);
    EXPECT_FALSE(p->hasShadow());
}

// --- The play timer ---------------------------------------------------------------

// Elapsed play time over frames that span ms of the clock, stepped as the
// render thread steps them.
class CanvasTimer : public CanvasStates {
public:
    int elapsedAcross(int ms) {
        canvas->nextFrame();
        sleepMs(ms);
        canvas->nextFrame();
        return canvas->elapsed();
    }

    // The moments in which the timer stands still.
    void paused() {
        startPuzzle(2, 2);
        canvas->togglePause();
        ASSERT_EQ(canvas->state(), Canvas::StatePaused);
    }
    void options() {
        startPuzzle(2, 2);
        menuItem(1);
        ASSERT_EQ(canvas->state(), Canvas::StateOptions);
    }
    void saving() {
        startPuzzle(2, 2);
        menuItem(5);
        ASSERT_EQ(canvas->state(), Canvas::StateSaving);
    }
    void cutting() {
        chooseThumbnail(0);
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(2, 2);
        canvas->startGame(jigsaw::StartDialog::kResultStart);
        // The cut is called off before the first frame starts it: the
        // canvas stays in the cutting state.
        canvas->stopThreads();
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
    }
    void completed() {
        startPuzzle(1, 1);
        ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
    }
    // Back in the gallery after a puzzle, in the state that puzzle had.
    void gallery() {
        startPuzzle(2, 2);
        leaveForGallery();
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        ASSERT_TRUE(canvas->gallery()->visible());
    }
    void startDialog() {
        gallery();
        chooseThumbnail(1);
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
    }
    void resumeDialog() {
        gallery();
        chooseThumbnail(0);
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerRestartDialog));
    }
};

struct TimerCase {
    const char* name;
    void (CanvasTimer::*arrange)();
};

// Named by its name in test lists.
void PrintTo(const TimerCase& c, std::ostream* out) {
    *out << c.name;
}

class TimerStandsStill : public CanvasTimer, public testing::WithParamInterface<TimerCase> {};

TEST_P(TimerStandsStill, OverFramesThatSpanTheClock) {
    (this->*GetParam().arrange)();
    if (HasFatalFailure()) return;
    const int before = elapsedAcross(0);
    const int shown = canvas->timer()->getNumber();
    EXPECT_EQ(elapsedAcross(40), before);
    EXPECT_EQ(canvas->timer()->getNumber(), shown);
}

INSTANTIATE_TEST_SUITE_P(Canvas, TimerStandsStill,
                         testing::Values(TimerCase{"Paused", &CanvasTimer::paused},
                                         TimerCase{"Options", &CanvasTimer::options},
                                         TimerCase{"Saving", &CanvasTimer::saving},
                                         TimerCase{"Cutting", &CanvasTimer::cutting},
                                         TimerCase{"Completed", &CanvasTimer::completed},
                                         TimerCase{"Gallery", &CanvasTimer::gallery},
                                         TimerCase{"StartDialog", &CanvasTimer::startDialog},
                                         TimerCase{"ResumeDialog", &CanvasTimer::resumeDialog}),
                         [](const testing::TestParamInfo<TimerCase>& info) {
                             return info.param.name;
                         });

TEST_F(CanvasTimer, PlayIsCounted) {
    startPuzzle(2, 2);
    const int before = elapsedAcross(0);
    EXPECT_GE(elapsedAcross(40) - before, 40);
}

// Whether frames ran during the pause or not, the time from the pause to
// the resume is never counted: what the timer gains is at most the time
// since the resume.
TEST_F(CanvasTimer, PausedTimeIsNeverCounted) {
    startPuzzle(2, 2);
    for (bool framesWhilePaused : {true, false}) {
        SCOPED_TRACE(framesWhilePaused ? "frames while paused" : "no frames while paused");
        const int before = elapsedAcross(0);
        canvas->togglePause();
        ASSERT_EQ(canvas->state(), Canvas::StatePaused);
        const int32_t pausedAt = lang::System::currentTimeMillis();
        while (lang::System::currentTimeMillis() - pausedAt < 300) {
            if (framesWhilePaused) canvas->nextFrame();
            sleepMs(20);
        }
        const int32_t resumedAt = lang::System::currentTimeMillis();
        canvas->togglePause();
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        canvas->nextFrame();
        const int32_t counted = lang::System::currentTimeMillis();
        EXPECT_LE(canvas->elapsed() - before, counted - resumedAt);
    }
}

} // namespace
