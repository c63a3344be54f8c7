// SPDX-License-Identifier: MIT
// The window changing size during play while the canvas's own threads run:
// the main task lays the table out for each new size while the render
// thread draws frames and the input thread handles the player's drags,
// which read the size. Run under ThreadSanitizer, this shows whether the
// size is shared safely between them.
#include "CanvasFixture.h"

#include "lang/Lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace {

using namespace canvas_test;

class CanvasResizeDuringPlay : public CanvasFixture {
public:
    void SetUp() override {
        threads = true;
        // The fewest pieces the slider offers, and the reference picture.
        storedOptions["PIECES"] = -100000;
        storedOptions["SHOWPREVIEW"] = 1;
        CanvasFixture::SetUp();
    }

    // Runs the main task's loop until done() holds; false when it never
    // does. The deadline only keeps a broken run from hanging.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            platform::EventLoop::dispatchOne(0.01);
        }
        return true;
    }
    // What the threads change is read under the canvas's monitor, as they
    // change it.
    template <class F> auto locked(F f) {
        lang::Lock lock(*canvas, lang::Lock::NoRef);
        return f();
    }
    // A mouse event handed to the canvas's hooks as the window hands it
    // over, on the main task: queued for the input thread. Each comes a
    // second after the one before, so that a release always drops what
    // its press took.
    void mouse(int id, util::Point p) {
        m_when += 1000;
        lang::TRelease<window::Event> e(event(id, p.x, p.y, m_when));
        switch (id) {
        case window::Event::MOUSE_DOWN:
            canvas->mouseDown(e, p.x, p.y);
            break;
        case window::Event::MOUSE_UP:
            canvas->mouseUp(e, p.x, p.y);
            break;
        case window::Event::MOUSE_DRAG:
            canvas->mouseDrag(e, p.x, p.y);
            break;
        default:
            canvas->mouseMove(e, p.x, p.y);
            break;
        }
    }
    void click(util::Point p) {
        mouse(window::Event::MOUSE_DOWN, p);
        mouse(window::Event::MOUSE_UP, p);
    }
    void resizeWindow(int w, int h) {
        frame->topLevelWindow()->setSize(w, h);
        canvas->resize(w, h);
    }

private:
    int32_t m_when = 0;
};

TEST_F(CanvasResizeDuringPlay, FramesAndDragsGoOnWhileTheWindowChangesSize) {
    // Into play the player's way, through the input thread and the cut's
    // own thread.
    click(locked([&] { return thumbnailPoint(0); }));
    ASSERT_TRUE(pumpUntil([&] {
        return locked([&] {
            jigsaw::StartDialog* start = startDialog();
            return start->visible() && start->getY() == kHeight - start->getHeight();
        });
    })) << "the start dialog shows";
    click(locked([&] { return at(startDialog(), startDialog()->startButton()); }));
    ASSERT_TRUE(pumpUntil([&] { return canvas->state() == Canvas::StatePlaying; }));

    // The reference picture on top of everything at the table's top left,
    // and the pieces clear of it, so that a press in its middle drags it.
    const util::Point middle = locked([&] {
        jigsaw::PictureSprite* picture = canvas->referencePicture();
        EXPECT_TRUE(picture->visible());
        spreadPieces(picture->getWidth() + 20, 20);
        canvas->table()->add(picture);
        canvas->keepGadgetsInFront();
        return util::Point(picture->getX() + picture->getWidth() / 2,
                           picture->getY() + picture->getHeight() / 2);
    });

    const std::pair<int, int> sizes[] = {{900, 700},  {700, 520}, {1024, 768}, {640, 480},
                                         {1200, 900}, {800, 600}, {1024, 768}};
    const int framesBefore = canvas->frameCounter();
    const int rounds = 6;
    for (int i = 0; i < rounds; ++i) {
        for (auto [w, h] : sizes) {
            // A drag of the picture there and back while the window
            // changes size under it.
            mouse(window::Event::MOUSE_DOWN, middle);
            mouse(window::Event::MOUSE_DRAG, util::Point(middle.x + 40, middle.y + 30));
            resizeWindow(w, h);
            mouse(window::Event::MOUSE_DRAG, util::Point(middle.x + 7, middle.y + 3));
            platform::EventLoop::dispatchOne(0);
            mouse(window::Event::MOUSE_DRAG, middle);
            mouse(window::Event::MOUSE_UP, middle);
            platform::EventLoop::dispatchOne(0.005);
        }
    }
    const int w = sizes[std::size(sizes) - 1].first;
    const int h = sizes[std::size(sizes) - 1].second;
    ASSERT_TRUE(pumpUntil([&] {
        lang::Lock queue(canvas->eventQueue(), lang::Lock::NoRef);
        return canvas->eventQueue().size() == 0;
    }));
    ASSERT_TRUE(pumpUntil([&] {
        return locked([&] {
            return canvas->state() == Canvas::StatePlaying && canvas->table()->getWidth() == w &&
                   canvas->table()->getHeight() == h;
        });
    })) << "the last drag ends and the table fits the window: state "
        << static_cast<int>(canvas->state()) << ", window " << canvas->size().width << " x "
        << canvas->size().height;
    // Every drag was handled: each press took the picture up and each
    // release put it down, back where it was taken from.
    const int drops = locked([&] {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), int{Canvas::SoundDrop}));
    });
    EXPECT_EQ(drops, rounds * static_cast<int>(std::size(sizes)));
    EXPECT_TRUE(pumpUntil([&] {
        return locked([&] {
            jigsaw::PictureSprite* picture = canvas->referencePicture();
            return picture->getX() + picture->getWidth() / 2 == middle.x &&
                   picture->getY() + picture->getHeight() / 2 == middle.y;
        });
    }));
    EXPECT_EQ(canvas->size().width, w);
    EXPECT_EQ(canvas->size().height, h);
    // Frames went on meanwhile.
    EXPECT_TRUE(pumpUntil([&] { return canvas->frameCounter() > framesBefore + 10; }));
}

} // namespace
