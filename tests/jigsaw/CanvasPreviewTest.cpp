// SPDX-License-Identifier: MIT
// The cut preview's outlines with the canvas's render and input threads on:
// the input thread draws them after its event, away from the canvas's
// monitor, so that the frames go on meanwhile; a slider moved many times
// ends on the last grid, and leaving the start dialog or quitting while
// they are drawn neither hangs nor crashes.
#include "CanvasFixture.h"

#include "jigsaw/screens/PreviewOutlines.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "lang/Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace canvas_test;
using jigsaw::PreviewOutlines;
using jigsaw::PreviewSprite;

// Holds up the first drawing of outlines after it is armed: until it is
// opened, or until the outlines are abandoned, as a long drawing would go
// on until then. Opened for good when the test ends, whatever happened,
// and by itself after a while: a test that never opens it fails instead of
// hanging.
class Gate {
public:
    enum class Until { Opened, Abandoned };

    void arm(Until until) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_armed = true;
        m_until = until;
        m_open = false;
        if (m_held) m_held->release();
        m_held = nullptr;
        m_heldDrawn = false;
    }
    void pass(PreviewOutlines& outlines, const sprite::GameCanvas& canvas) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_armed) return;
        m_armed = false;
        outlines.addRef();
        m_held = &outlines;
        m_heldAtFrame.store(canvas.frameCounter());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        if (m_until == Until::Opened) {
            m_opened.wait_until(hold, deadline, [this] { return m_open; });
            return;
        }
        // Abandoning wakes no one: it is looked for, as the drawing does.
        while (!outlines.abandoned() && !m_open && std::chrono::steady_clock::now() < deadline)
            m_opened.wait_for(hold, std::chrono::milliseconds(1));
        m_sawAbandoned.store(outlines.abandoned());
    }
    void open() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    // Outlines whose drawing came to its end.
    void drawn(const PreviewOutlines& outlines) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (&outlines == m_held) m_heldDrawn = true;
    }
    ~Gate() {
        open();
        if (m_held) m_held->release();
    }
    // The outlines held up, once they are; a reference of the gate's.
    PreviewOutlines* held() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_held;
    }
    int heldAtFrame() const { return m_heldAtFrame.load(); }
    // Whether the outlines held until abandoned were.
    bool sawAbandoned() const { return m_sawAbandoned.load(); }
    // Whether the drawing of the outlines held came to its end.
    bool heldDrawn() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_heldDrawn;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_armed = false;
    Until m_until = Until::Opened;
    bool m_open = false;
    PreviewOutlines* m_held = nullptr;
    bool m_heldDrawn = false;
    std::atomic<int> m_heldAtFrame{-1};
    std::atomic<bool> m_sawAbandoned{false};
};

class CanvasPreview : public CanvasFixture {
public:
    void SetUp() override {
        CanvasFixture::SetUp();
        if (HasFatalFailure()) return;
        // Set before the threads start, read by the input thread.
        canvas->beforeOutlines = [this](PreviewOutlines& o) { gate.pass(o, *canvas); };
        canvas->afterOutlines = [this](PreviewOutlines& o) {
            drawings.fetch_add(1);
            gate.drawn(o);
        };
        canvas->setThreadsEnabled(true);
        canvas->start();
    }
    void TearDown() override {
        gate.open();
        CanvasFixture::TearDown();
    }

    // Serves the main task (the render thread's screen updates wait for
    // it) until done() holds, asked under the canvas's monitor, or a minute
    // has passed.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            {
                lang::Lock hold(*canvas, lang::Lock::NoRef);
                if (done()) return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            platform::EventLoop::dispatchOne(0.01);
        }
    }
    void queuePress(util::Point p) {
        lang::TRelease<window::Event> e(event(window::Event::MOUSE_DOWN, p.x, p.y, 0));
        canvas->setEvent(e);
    }
    PreviewSprite* preview() {
        return static_cast<PreviewSprite*>(canvas->layer(Canvas::LayerPreview));
    }
    // Preview updates waiting in the queue, which the input thread empties
    // under the queue's own monitor.
    int updatesWaiting() {
        lang::Lock queue(canvas->eventQueue(), lang::Lock::NoRef);
        return queued(window::Event::ANIMATION_FINISHED);
    }
    // The preview holds the grid the slider chose, with its outlines in:
    // no update waits, none is in the input thread's hands (taken from the
    // queue but not yet ordered: opening the dialog may queue a second
    // update while the first is handled) and none is being drawn.
    bool previewDone() {
        PreviewSprite* p = preview();
        return p && !canvas->eventsPending() && p->getHeldRows() == PieceSprite::getRows() &&
               p->getHeldCols() == PieceSprite::getCols() && !p->getOrderedOutlines() &&
               p->getOutlineImage();
    }
    // The start dialog of the first puzzle, its preview done, as the
    // player's press opens it.
    void openStartDialog() {
        queuePress(thumbnailPoint(0));
        ASSERT_TRUE(pumpUntil([&] { return startDialog()->visible() && previewDone(); }));
    }
    // The knob moved to x as the input thread moves it while dragged.
    void slide(int x) {
        lang::Lock hold(*canvas, lang::Lock::NoRef);
        startDialog()->piecesFromSlider(x);
    }
    int trackLeft() { return startDialog()->track().x; }
    int trackRight() { return startDialog()->track().x + startDialog()->track().width; }

    Gate gate;
    std::atomic<int> drawings{0};
};

// While the input thread draws the outlines of a new grid, the frames go on
// (the render thread's and the main task's: the drawing holds neither the
// canvas's monitor nor the main task) and the slider goes on moving; the
// update queued last is drawn after the one held up, and the preview ends
// on the last grid, its outlines the very ones it would draw itself.
TEST_F(CanvasPreview, ASliderMovedQuicklyEndsOnTheLastGrid) {
    openStartDialog();
    if (HasFatalFailure()) return;
    const int before = drawings.load();
    gate.arm(Gate::Until::Opened);
    slide(trackLeft() + 10);
    ASSERT_TRUE(pumpUntil([&] { return gate.held() != nullptr; }));

    // Back and forth across the track, ending at its right end, whose grid
    // no earlier position gives.
    for (int i = 0; i < 40; ++i)
        slide(trackLeft() + (i * 37) % (trackRight() - trackLeft() - 20));
    slide(trackRight());
    int rows = 0;
    int cols = 0;
    {
        lang::Lock hold(*canvas, lang::Lock::NoRef);
        rows = PieceSprite::getRows();
        cols = PieceSprite::getCols();
        EXPECT_EQ(updatesWaiting(), 1) << "one update waits";
    }
    // The piece count's label changed: a frame draws it.
    ASSERT_TRUE(pumpUntil([&] { return canvas->frameCounter() > gate.heldAtFrame(); }))
        << "the frames wait for the outlines";
    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return previewDone(); }));

    lang::Lock hold(*canvas, lang::Lock::NoRef);
    PreviewSprite* p = preview();
    EXPECT_EQ(p->getHeldRows(), rows);
    EXPECT_EQ(p->getHeldCols(), cols);
    EXPECT_EQ(drawings.load() - before, 2) << "the one held up and the last";
    EXPECT_NE(gate.held()->getImage(), p->getOutlineImage());

    std::vector<PieceSprite*> held;
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            held.push_back(p->getPiece(row, col));
    lang::TRelease<PreviewOutlines> own(new PreviewOutlines(
        held, p->getSmoothness(), canvas->getBackground().getRGB() & 0xFFFFFFu));
    own->draw();
    ASSERT_NE(own->getImage(), nullptr);
    EXPECT_EQ(p->getOutlineX(), own->getX());
    EXPECT_EQ(p->getOutlineY(), own->getY());
    EXPECT_TRUE(pixelsOf(*p->getOutlineImage()) == pixelsOf(*own->getImage()));
}

// The preview is let go (removed, or laid out anew for a resized window)
// while its outlines are drawn: the drawing is abandoned,
// nothing lands on a preview that is gone, and a new preview gets outlines
// of its own.
TEST_F(CanvasPreview, LeavingWhileOutlinesAreDrawn) {
    struct Case {
        const char* name;
        std::function<void(CanvasPreview&)> leave;
        bool previewAfter;
    };
    const Case cases[] = {
        {"removed, as the way back to the gallery removes it",
         [](CanvasPreview& t) { t.canvas->removePreview(); }, false},
        {"the window resized",
         [](CanvasPreview& t) {
             t.frame->topLevelWindow()->setSize(kWidth - 100, kHeight - 60);
             t.canvas->resize(kWidth - 100, kHeight - 60);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        openStartDialog();
        if (HasFatalFailure()) return;
        PreviewSprite* old = preview();
        old->addRef();
        const int before = drawings.load();
        gate.arm(Gate::Until::Opened);
        slide(trackRight());
        ASSERT_TRUE(pumpUntil([&] { return gate.held() != nullptr; }));
        c.leave(*this);
        gate.open();
        ASSERT_TRUE(pumpUntil([&] {
            return drawings.load() > before && updatesWaiting() == 0 &&
                   (!c.previewAfter || previewDone());
        }));
        lang::Lock hold(*canvas, lang::Lock::NoRef);
        EXPECT_TRUE(gate.held()->abandoned());
        EXPECT_EQ(gate.held()->getImage(), nullptr);
        EXPECT_EQ(old->getOutlineImage(), nullptr);
        EXPECT_NE(preview(), old);
        EXPECT_EQ(preview() != nullptr, c.previewAfter);
        old->release();
    }
}

// The window is closed while the input thread draws the outlines: the end
// of the game abandons them, the drawing stops and the input thread ends,
// so that the canvas is destroyed without waiting out its threads.
TEST_F(CanvasPreview, QuittingWhileOutlinesAreDrawn) {
    openStartDialog();
    if (HasFatalFailure()) return;
    gate.arm(Gate::Until::Abandoned);
    slide(trackRight());
    ASSERT_TRUE(pumpUntil([&] { return gate.held() != nullptr; }));
    // As the frame quits: the threads are told to stop, then the canvas is
    // destroyed, which joins them.
    canvas->stopThreads();
    canvas->destroy();
    EXPECT_TRUE(gate.sawAbandoned());
    EXPECT_EQ(gate.held()->getImage(), nullptr) << "the drawing went on after the end";
    EXPECT_TRUE(gate.heldDrawn()) << "the input thread did not get to the end of it";
}

} // namespace
