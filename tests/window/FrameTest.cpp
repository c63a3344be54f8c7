// SPDX-License-Identifier: MIT
// Frames: fitting the window to the screen, user resize limits, deferred
// destroy and the display-mode switch.
#include "ToolkitFixture.h"

#include "window/CustomEvents.h"

#include <SDL.h>

#include <thread>

using namespace toolkit_test;

// Adds nothing to ToolkitTest; it only gives these tests their own name.
class FrameTest : public ToolkitTest {};
using platform::Box;
using platform::Window;

// A negative asked width or height asks the frame to fit the screen, and a positive width turns
// fitting off. For example, asking -1024 x -768 on a 1024 x 746 screen gives 1020 x 742, four less
// on each side, while a 640 x 480 screen keeps its full size.
TEST_F(FrameTest, FittingRuleOnAFakeScreen) {
    struct Case {
        const char* name;
        Box screen;
        util::RectangleNM asked;
        int32_t width;
        int32_t height;
    };
    // The dummy desktop draws no window frame, so its widths are zero.
    const Case cases[] = {
        {"cut to the screen less 4", {0, 0, 1024, 746}, {0, 0, -1024, -768}, 1020, 742},
        {"fits as asked", {0, 0, 1280, 1024}, {0, 0, -800, -600}, 800, 600},
        {"positive width: no fitting", {0, 0, 1024, 500}, {0, 0, 800, -600}, 800, 600},
        {"mode-sized screen keeps its 4", {0, 0, 640, 480}, {0, 0, -1000, -1000}, 640, 480},
        {"only the wide side loses 4", {0, 0, 800, 480}, {0, 0, -900, -900}, 796, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the fake screen the frame fits itself into when opened.
        gScreen = c.screen;
        window::Frame* frame = openFrame(c.asked);
        Window* w = frame->topLevelWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->size(), (Window::Size{c.width, c.height}));
        EXPECT_EQ(frame->getSize().width, c.width);
        EXPECT_EQ(frame->getBounds().height, c.height);
        const Box at = w->bounds();
        const int32_t screenW = c.screen.right - c.screen.left;
        const int32_t screenH = c.screen.bottom - c.screen.top;
        // Centring is checked only when the window fits: 800 x 600 on 1280 x 1024 sits at left
        // 240, top 212.
        if (c.width <= screenW && c.height <= screenH) {
            EXPECT_EQ(at.left, c.screen.left + (screenW - c.width) / 2);
            EXPECT_EQ(at.top, c.screen.top + (screenH - c.height) / 2);
        }
        // Opening a frame does not show its window.
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(FrameTest, UserResizeKeepsTheModeSizeAtLeast) {
    window::Frame* frame = openFrame(util::RectangleNM(0, 0, 700, 500));
    Window* w = frame->topLevelWindow();
    // Builds an SDL mouse event for this window; motion events carry the left button as held, so
    // they count as a drag.
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = w->sdlId();
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = w->sdlId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        // A failed ASSERT here returns from the lambda only, and the test goes on.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // Presses near the bottom-right corner of the 700 x 500 window.
    mouse(SDL_MOUSEBUTTONDOWN, 690, 490);
    drain();
    // The grip posts the point, horizontal first.
    window::CarbonEvent ev;
    ev.kind = window::kQvtzUserResize;
    ev.h = 690;
    ev.v = 490;
    window::PostCustomEvent(frame, ev);
    drain();
    // Drags to (10, 10), far below the minimum, so the result shows the clamp at 640 x 480.
    mouse(SDL_MOUSEMOTION, 10, 10);
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    drain();
    EXPECT_EQ(w->size(), (Window::Size{640, 480}));
    // The frame learnt the size from the end of the resize.
    EXPECT_EQ(frame->getSize().width, 640);
    EXPECT_EQ(frame->getSize().height, 480);
}

// A drag on the desktop's border (SDL sizes the window as the desktop
// would) stops where the grip's resize does; the program's own sizes may go
// below, and the drag then stops at them.
TEST_F(FrameTest, TheDesktopCannotMakeTheWindowSmallerThanTheModeSize) {
    // minimum is the expected SDL minimum size: 640 x 480, except that a side the program set
    // smaller becomes the limit, so 600 x 500 gives 600 x 480.
    struct Case {
        const char* name;
        util::RectangleNM asked;
        Window::Size programSize;
        Window::Size minimum;
    };
    const Case cases[] = {
        {"as opened", {0, 0, 800, 600}, {800, 600}, {640, 480}},
        {"made larger", {0, 0, 700, 500}, {1000, 700}, {640, 480}},
        {"made narrower by the program", {0, 0, 800, 600}, {600, 500}, {600, 480}},
        {"opened small", {0, 0, 320, 240}, {320, 240}, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window::Frame* frame = openFrame(c.asked);
        Window* w = frame->topLevelWindow();
        // The program may size the window below the mode size.
        w->setSize(c.programSize.width, c.programSize.height);
        drain();
        ASSERT_EQ(w->size(), c.programSize);
        SDL_Window* sdl = SDL_GetWindowFromID(w->sdlId());
        ASSERT_NE(sdl, nullptr);
        int minW = 0;
        int minH = 0;
        SDL_GetWindowMinimumSize(sdl, &minW, &minH);
        EXPECT_EQ(minW, c.minimum.width);
        EXPECT_EQ(minH, c.minimum.height);
        // Resizes as the desktop would; the window must stop at the minimum, not at 200 x 100.
        SDL_SetWindowSize(sdl, 200, 100);
        drain();
        EXPECT_EQ(w->size(), c.minimum);
    }
}

// The expected 400 x 1 shows a width of -400 ending as 400 and a height of 0 raised to 1.
TEST_F(FrameTest, SizesAreKeptWithinWhatAWindowCanHold) {
    window::Frame* frame = openFrame(util::RectangleNM(0, 0, -300, -200));
    frame->resize(-400, 0);
    drain();
    EXPECT_EQ(frame->topLevelWindow()->size(), (Window::Size{400, 1}));
}

namespace {

// Counts destroy calls; calling quit from inside destroy checks that a quit made while ending does
// not start another destroy.
class CountingFrame : public window::Frame {
public:
    void destroy() override {
        ++destroys;
        // Ending, a frame may ask to quit once more.
        quit();
    }
    int destroys = 0;
};

} // namespace

TEST_F(FrameTest, DeferredDestroyRunsOnceOnTheMainTask) {
    CountingFrame* frame = openFrame<CountingFrame>();
    // One quit from another thread and one from the main thread: two requests that must end in one
    // destroy.
    std::thread([&] { frame->quit(); }).join();
    frame->quit();
    // Deferred: nothing runs until the loop dispatches.
    EXPECT_EQ(frame->destroys, 0);
    // A stray destroy request is not a second end either.
    frame->PostCarbonEvent(window::kEventClassQvtz, window::kQvtzDestroy, 2);
    drain();
    EXPECT_EQ(frame->destroys, 1);
}

TEST_F(FrameTest, DisplayModeSwitchIsPostedOnlyWhenItChangesSomething) {
    window::Frame* frame = openFrame();
    // Setting the mode it already has must queue nothing; removePosted returns how many queued
    // events it removed.
    frame->setFullScreen(false);
    EXPECT_EQ(platform::EventLoop::removePosted(window::kEventClassQvtz, window::kQvtzDisplayMode), 0);
    // A real change is queued, and drain runs it.
    frame->setFullScreen(true);
    drain();
    EXPECT_TRUE(frame->getFullScreen());
    frame->setFullScreen(true);
    EXPECT_EQ(platform::EventLoop::removePosted(window::kEventClassQvtz, window::kQvtzDisplayMode), 0);
    frame->setFullScreen(false);
    drain();
    EXPECT_FALSE(frame->getFullScreen());
}

TEST_F(FrameTest, FrameEndedElsewhereDisposesOfItsWindowOnTheMainTask) {
    auto* frame = new window::Frame;
    ASSERT_TRUE(frame->create(nullptr, util::RectangleNM(0, 0, 200, 100)));
    // The shared_ptr keeps the Window object alive after the frame goes, so its state can still be
    // read.
    std::shared_ptr<Window> w = frame->topLevelWindow()->shared_from_this();
    std::atomic<bool> done{false};
    // Releasing on another thread; pumpUntil keeps the main loop running while it waits, so the
    // disposal, which is done on the main task, can happen.
    std::thread ender([&] {
        frame->release();
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    ender.join();
    EXPECT_TRUE(w->isDisposed());
    // A disposed window no longer points to its handler.
    EXPECT_EQ(w->handler(), nullptr);
}
