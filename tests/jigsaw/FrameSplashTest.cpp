// SPDX-License-Identifier: MIT
// The game window's loading screen: the overlay's pulse, the picture the
// screen is composed in when the window changes size during the splash, and
// a window narrower than the loading picture.
#include "GameMediaFixture.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/JigsawFrame.h"
#include "lang/TRelease.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "util/RectangleNM.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

using jigsaw::MyFrame;

// The overlay fades in and out once every 24 ticks: invisible at tick 0 and
// every 24th, full at tick 12.
TEST(FrameOverlay, AlphaPulsesEvery24Ticks) {
    struct Case {
        int ticks, alpha;
    };
    const Case cases[] = {
        {0, 0},   {24, 0},  {48, 0}, {240, 0}, {12, 128}, {36, 128},        {6, 90},
        {18, 90}, {30, 90}, {1, 16}, {23, 16}, {3, 48},   {INT_MAX - 7, 0}, {INT_MAX - 19, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyFrame::overlayAlpha(c.ticks), c.alpha) << "tick " << c.ticks;
}

// A game window that runs its splash but neither reads options nor loads:
// the canvas reads its data file and is handed over as init hands it, and
// start does nothing.
class SplashOnlyFrame : public MyFrame {
public:
    void init(sprite::GameCanvas* canvas, const lang::String& dataFile, const lang::String&) override {
        setBaseFolder();
        canvas->InitCanvas(baseFolder(), nullptr, dataFile, -1);
        goCanvas(canvas);
    }
    void start() override {}
};

class FrameSplash : public testsupport::GameResources {
protected:
    void SetUp() override {
        GameResources::SetUp();
        if (HasFatalFailure()) return;
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        m_previousScreen = platform::Window::setScreenBoundsSource(&screen);
    }
    void TearDown() override {
        platform::EventLoop::discardPosted();
        while (platform::EventLoop::dispatchOne(0.01)) {
        }
        platform::Window::setScreenBoundsSource(m_previousScreen);
        GameResources::TearDown();
    }
    static platform::Box screen() { return platform::Box{0, 0, 1280, 1024}; }

    // Sizes the window as the player would, and tells the frame.
    static void resizeWindow(MyFrame& frame, int w, int h) {
        frame.topLevelWindow()->setSize(w, h);
        platform::WindowEvent resize;
        resize.kind = platform::WindowEventKind::Resize;
        frame.handleWindowEvent(resize);
    }

    platform::Window::ScreenBoundsSource m_previousScreen = nullptr;
};

// A resize while the splash is up composes the loading screen at the new
// size; the picture keeps the place it was given first. Once loading is
// over there is no picture left to compose.
TEST_F(FrameSplash, AResizeDuringTheSplashRemakesTheBackBuffer) {
    auto* frame = new SplashOnlyFrame();
    struct Seen {
        int ticks = -1, bufferW = 0, bufferH = 0, canvasW = 0, loadingTop = 0, firstTop = 0;
    } seen;
    // Waits on the event loop for the splash's second tick, then resizes.
    std::function<void()> during = [&] {
        if (!frame->backBuffer() || frame->ticks() < 2) {
            platform::EventLoop::post(platform::PostedEvent{0, 0, during},
                                      platform::EventPriority::Low);
            return;
        }
        seen.firstTop = frame->loadingTop();
        resizeWindow(*frame, 700, 500);
        seen.ticks = frame->ticks();
        seen.bufferW = frame->backBuffer() ? frame->backBuffer()->getWidth() : 0;
        seen.bufferH = frame->backBuffer() ? frame->backBuffer()->getHeight() : 0;
        seen.canvasW = frame->canvas() ? frame->canvas()->size().width : 0;
        seen.loadingTop = frame->loadingTop();
    };
    platform::EventLoop::post(platform::PostedEvent{0, 0, during}, platform::EventPriority::Low);
    ASSERT_TRUE(frame->create(nullptr, util::RectangleNM(0, 0, 800, 600)));

    ASSERT_GE(seen.ticks, 2) << "no resize during the splash";
    EXPECT_EQ(seen.bufferW, 700);
    EXPECT_EQ(seen.bufferH, 500);
    EXPECT_EQ(seen.canvasW, 700);
    EXPECT_EQ(seen.loadingTop, seen.firstTop);
    EXPECT_EQ(seen.firstTop, (600 - frame->loadingImage()->getHeight()) / 2);

    frame->loaded();
    EXPECT_EQ(frame->backBuffer(), nullptr);
    resizeWindow(*frame, 640, 480);
    EXPECT_EQ(frame->backBuffer(), nullptr);
    EXPECT_EQ(frame->canvas()->size().width, 640);
    frame->release();
}

// The pixel at (x, y) of an image, as 0x00RRGGBB.
uint32_t rgbAt(window::Image& image, int x, int y) {
    const unsigned char* row =
        image.getImageBuffer() + static_cast<size_t>(y) * image.getImageBufferWidth();
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
}

// A window narrower than the loading picture centres it all the same: the
// picture starts left of the window and is cut at both sides, never pushed
// back to the window's left edge.
TEST_F(FrameSplash, AWindowNarrowerThanThePictureCutsItAtBothSides) {
    auto* frame = new SplashOnlyFrame();
    int x0 = 0;
    int width = 0;
    std::vector<std::pair<uint32_t, uint32_t>> shownAndPicture;
    std::function<void()> during = [&] {
        window::Image* picture = frame->loadingImage();
        if (!frame->backBuffer() || frame->ticks() < 1 || !picture) {
            platform::EventLoop::post(platform::PostedEvent{0, 0, during},
                                      platform::EventPriority::Low);
            return;
        }
        width = picture->getWidth() - 40;
        resizeWindow(*frame, width, 600);
        x0 = (width - picture->getWidth()) / 2;
        // The window's paint, into a picture of the test's.
        lang::TRelease<window::Image> shown(new window::Image(width, 600, 1, false));
        lang::TRelease<window::GraphicsI> g(shown->getGraphics());
        frame->update(*g);
        g->dispose();
        // Row 2 of the picture lies clear of the logo and the overlay.
        const int y = frame->loadingTop() + 2;
        for (int x : {0, 1, width / 2, width - 2, width - 1})
            shownAndPicture.emplace_back(rgbAt(*shown, x, y), rgbAt(*picture, x - x0, 2));
    };
    platform::EventLoop::post(platform::PostedEvent{0, 0, during}, platform::EventPriority::Low);
    ASSERT_TRUE(frame->create(nullptr, util::RectangleNM(0, 0, 800, 600)));

    ASSERT_FALSE(shownAndPicture.empty()) << "no paint during the splash";
    EXPECT_EQ(x0, -20);
    for (size_t i = 0; i < shownAndPicture.size(); ++i)
        EXPECT_EQ(shownAndPicture[i].first, shownAndPicture[i].second) << "point " << i;
    frame->release();
}

} // namespace
