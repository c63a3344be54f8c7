// SPDX-License-Identifier: MIT
#include "sprite/GameCanvas.h"

#include "CanvasTestSupport.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "sprite/AnimateSprite.h"
#include "window/Event.h"
#include "window/ImageArray.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using canvas_test::block;
using canvas_test::CountingClip;
using canvas_test::gPresented;
using canvas_test::presentedArea;
using lang::TRelease;
using sprite::GameCanvas;
using util::RectangleNM;
using window::Event;

namespace {

Event* mouseEvent(lang::Object& target, int id, int x = 0) {
    auto* e = new Event(target, id, target);
    e->x = x;
    return e;
}

std::vector<int> queuedIds(GameCanvas& canvas) {
    std::vector<int> ids;
    for (int i = 0; i < canvas.eventQueue().size(); ++i)
        ids.push_back(static_cast<Event*>(canvas.eventQueue().elementAtUnsafe(i))->id);
    return ids;
}

TEST(GameCanvasDirty, FramesCollectWhatTheLayersChanged) {
    TRelease<GameCanvas> canvas(new GameCanvas());
    // No layers: the clock still runs, nothing is pending.
    for (int i = 0; i < 3; ++i) canvas->nextFrame();
    EXPECT_EQ(canvas->frameCounter(), 3);
    EXPECT_FALSE(canvas->updatePending());

    canvas->layers().setSize(3);
    sprite::Sprite* a = block(10, 10, 4, 4, 0xFFFF0000u);
    sprite::Sprite* b = block(40, 20, 4, 4, 0xFF00FF00u);
    canvas->layers()[0] = a;
    canvas->layers()[2] = b; // a null layer between them is skipped
    canvas->nextFrame();
    // Both were made at the origin and then placed.
    EXPECT_TRUE(canvas->updatePending());
    EXPECT_EQ(canvas->dirtyRect().x, 0);
    EXPECT_EQ(canvas->dirtyRect().width, 44);
    EXPECT_EQ(canvas->dirtyRect().height, 24);
    EXPECT_EQ(canvas->frameCounter(), 4);
}

TEST(GameCanvasEvents, QueueFollowsStartAndStop) {
    TRelease<GameCanvas> canvas(new GameCanvas());
    canvas->setThreadsEnabled(false);
    TRelease<Event> down(mouseEvent(*canvas, Event::MOUSE_DOWN));
    // Before the first start the hooks leave the event to others.
    EXPECT_FALSE(canvas->mouseDown(down, 0, 0));
    EXPECT_FALSE(canvas->keyDown(down, 's'));
    EXPECT_EQ(canvas->eventQueue().size(), 0);

    canvas->start();
    EXPECT_TRUE(canvas->mouseDown(down, 0, 0));
    for (int id : {7, Event::MOUSE_MOVE, 7, Event::MOUSE_UP, 7}) {
        TRelease<Event> e(mouseEvent(*canvas, id));
        canvas->setEvent(e);
    }
    canvas->setEvent(nullptr);
    EXPECT_EQ(down->refCount(), 2);
    canvas->clearEvents(7);
    EXPECT_EQ(queuedIds(*canvas), (std::vector<int>{Event::MOUSE_DOWN, Event::MOUSE_MOVE, Event::MOUSE_UP}));

    // 's' toggles sound while started.
    EXPECT_TRUE(canvas->keyDown(down, 'S'));
    EXPECT_FALSE(canvas->soundEnabled());
    EXPECT_TRUE(canvas->keyDown(down, 's'));
    EXPECT_TRUE(canvas->soundEnabled());
    EXPECT_FALSE(canvas->keyDown(down, 'x'));

    // Nothing queued survives a stop, and nothing is queued after it.
    canvas->stop();
    EXPECT_EQ(canvas->eventQueue().size(), 0);
    EXPECT_EQ(down->refCount(), 1);
    TRelease<Event> late(mouseEvent(*canvas, Event::MOUSE_DOWN));
    canvas->setEvent(late);
    EXPECT_EQ(late->refCount(), 1);
    EXPECT_EQ(canvas->eventQueue().size(), 0);
}

TEST(GameCanvasSound, HelpersFollowTheSwitchAndStayInRange) {
    TRelease<GameCanvas> canvas(new GameCanvas());
    auto* clip = new CountingClip();
    lang::ObjectArray clips(2);
    clips.data[0] = clip; // entry 1 stays empty
    window::ImageArray images;
    canvas->setImages(images, clips);
    EXPECT_EQ(clip->refCount(), 1); // the canvas owns it now

    canvas->playSound(0);
    canvas->loopSound(0);
    for (int i : {-1, 1, 2, 99}) {
        canvas->playSound(i);
        canvas->loopSound(i);
        canvas->stopSound(i);
    }
    EXPECT_EQ(clip->plays, 1);
    EXPECT_EQ(clip->loops, 1);
    EXPECT_EQ(clip->stops, 0);

    canvas->enableSound(false); // stops every clip
    EXPECT_EQ(clip->stops, 1);
    canvas->playSound(0);
    canvas->loopSound(clip);
    canvas->stopSound(0);
    EXPECT_EQ(clip->plays, 1);
    EXPECT_EQ(clip->loops, 1);
    EXPECT_EQ(clip->stops, 2);
}

TEST(GameCanvasMedia, SetImagesEmptiesTheNameLists) {
    TRelease<GameCanvas> canvas(new GameCanvas());
    canvas->getImageList().setSize(2);
    canvas->getImageList()[0] = new lang::String("a.png");
    canvas->getImageList()[1] = new lang::String("b.png");
    canvas->getSoundList().setSize(1);
    canvas->getSoundList()[0] = new lang::String("snap.ogg");
    lang::ObjectArray clips(1);
    window::ImageArray images;
    EXPECT_FALSE(canvas->isLoaded());
    canvas->setImages(images, clips);
    EXPECT_TRUE(canvas->isLoaded());
    EXPECT_EQ(canvas->getImageList().length, 0);
    ASSERT_EQ(canvas->getSoundList().length, 1);
    EXPECT_EQ(canvas->getSoundList()[0], nullptr);
    EXPECT_TRUE(canvas->updatePending());
}

TEST(GameCanvasLife, AnimatedLayersPauseAndShutdownRefusesStart) {
    TRelease<GameCanvas> canvas(new GameCanvas());
    canvas->setThreadsEnabled(false);
    canvas->layers().setSize(2);
    auto* animated = new sprite::AnimateSprite();
    canvas->layers()[0] = animated;
    canvas->layers()[1] = block(0, 0, 2, 2, 0xFFFFFFFFu);
    canvas->setAnimateSpritesPaused(true);
    EXPECT_TRUE(animated->isPaused());
    canvas->setAnimateSpritesPaused(false);
    EXPECT_FALSE(animated->isPaused());

    canvas->start();
    canvas->stop();
    canvas->start(); // a stop may be followed by a start
    EXPECT_FALSE(canvas->isStopped());
    canvas->stop();
    canvas->beginShutdown();
    canvas->start();
    EXPECT_TRUE(canvas->isStopped());
}

// --- With a window -------------------------------------------------------------

using CanvasWindowTest = canvas_test::CanvasFixture<>;

TEST_F(CanvasWindowTest, ChangedMarksAreas) {
    struct Case {
        const char* name;
        std::vector<RectangleNM> marks;
        bool whole;
        bool pending;
        RectangleNM rect;
    };
    const Case cases[] = {
        {"width 0 changes nothing", {RectangleNM(5, 5, 0, 9)}, false, false, RectangleNM(0, 0, 0, 0)},
        {"one rectangle", {RectangleNM(5, 6, 7, 8)}, false, true, RectangleNM(5, 6, 7, 8)},
        {"union of two", {RectangleNM(0, 0, 10, 10), RectangleNM(20, 30, 5, 5)}, false, true,
         RectangleNM(0, 0, 25, 35)},
        {"null marks the component", {RectangleNM(5, 6, 7, 8)}, true, true, RectangleNM(0, 0, kWidth, kHeight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->redraw(); // starts from a clean slate
        for (RectangleNM r : c.marks) canvas->changed(r);
        if (c.whole) canvas->changed(nullptr);
        EXPECT_EQ(canvas->updatePending(), c.pending);
        EXPECT_EQ(canvas->dirtyRect().x, c.rect.x);
        EXPECT_EQ(canvas->dirtyRect().y, c.rect.y);
        EXPECT_EQ(canvas->dirtyRect().width, c.rect.width);
        EXPECT_EQ(canvas->dirtyRect().height, c.rect.height);
        if (c.pending) {
            // The region is exact: a point between two marked rectangles is
            // not in it unless the whole component was marked.
            EXPECT_EQ(canvas->dirtyRegion().inRegion(RectangleNM(15, 15, 1, 1)), c.whole);
        }
    }
}

TEST_F(CanvasWindowTest, OnlyTheChangedRegionReachesTheWindow) {
    canvas->layers().setSize(2);
    sprite::Sprite* still = block(120, 90, 10, 10, 0xFF00FF00u);
    sprite::Sprite* moving = block(20, 20, 10, 10, 0xFFFF0000u);
    canvas->layers()[0] = still;
    canvas->layers()[1] = moving;
    canvas->start();
    toolkit_test::drain();
    ASSERT_NE(canvas->offscreenImage(), nullptr) << "the first paint makes the off-screen picture";

    // The first update shows everything.
    canvas->changed(nullptr);
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_FALSE(canvas->updatePending());
    window::Image& offscreen = *canvas->offscreenImage();
    EXPECT_EQ(canvas_test::pixel(offscreen, 25, 25), 0xFFFF0000u);
    EXPECT_EQ(canvas_test::pixel(offscreen, 125, 95), 0xFF00FF00u);

    gPresented.clear();
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_TRUE(gPresented.empty()) << "a frame without changes shows nothing";

    // Two sprites at opposite corners move a little: their areas reach the
    // window, the space between them does not.
    moving->setPosition(24, 20);
    still->setPosition(124, 90);
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_EQ(presentedArea(), 2 * 14 * 10);
    for (const platform::Box& b : gPresented) {
        const bool first = b.left >= 20 && b.right <= 34 && b.top >= 20 && b.bottom <= 30;
        const bool second = b.left >= 120 && b.right <= 134 && b.top >= 90 && b.bottom <= 100;
        EXPECT_TRUE(first || second) << b.left << "," << b.top << " - " << b.right << "," << b.bottom;
    }
    EXPECT_EQ(canvas_test::pixel(offscreen, 30, 25), 0xFFFF0000u);
    EXPECT_EQ(canvas_test::pixel(offscreen, 130, 95), 0xFF00FF00u);
}

TEST_F(CanvasWindowTest, FillBackgroundClearsWhatMoved) {
    canvas->layers().setSize(1);
    sprite::Sprite* moving = block(0, 0, 10, 10, 0xFFFF0000u);
    canvas->layers()[0] = moving;
    canvas->start();
    toolkit_test::drain();
    ASSERT_NE(canvas->offscreenImage(), nullptr);
    canvas->changed(nullptr);
    canvas->nextFrame();
    canvas->doUpdate();
    window::Image& offscreen = *canvas->offscreenImage();
    canvas->setFillBackground(true);
    moving->setPosition(4, 0);
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_EQ(canvas_test::pixel(offscreen, 1, 5), 0xFF0000FFu) << "uncovered: filled";
    EXPECT_EQ(canvas_test::pixel(offscreen, 13, 5), 0xFFFF0000u);

    // Two areas far apart: what lies between them, inside the dirty
    // rectangle but outside the region, keeps what it shows.
    canvas->layers().setSize(2);
    sprite::Sprite* far = block(100, 0, 10, 10, 0xFFFF0000u);
    canvas->layers()[1] = far;
    canvas->nextFrame();
    canvas->doUpdate();
    canvas_test::pixel(offscreen, 50, 5) = 0xFF123456u;
    moving->setPosition(6, 0);
    far->setPosition(102, 0);
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_EQ(canvas_test::pixel(offscreen, 50, 5), 0xFF123456u);
    EXPECT_EQ(canvas_test::pixel(offscreen, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(canvas_test::pixel(offscreen, 101, 5), 0xFF0000FFu);
    EXPECT_EQ(canvas_test::pixel(offscreen, 111, 5), 0xFFFF0000u);
}

TEST_F(CanvasWindowTest, OffscreenPictureIsKeptForItsSizeAndStartsCleared) {
    canvas->start();
    toolkit_test::drain();
    window::Image* first = canvas->offscreenImage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), kWidth);
    canvas->setImageSize(kWidth, kHeight);
    EXPECT_EQ(canvas->offscreenImage(), first);

    canvas->resize(100, 80);
    window::Image* second = canvas->offscreenImage();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getWidth(), 100);
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 100; x += 7) ASSERT_EQ(canvas_test::pixel(*second, x, y), 0u) << x << "," << y;

    // Sizes of 0 are left alone.
    canvas->setImageSize(0, 50);
    EXPECT_EQ(canvas->offscreenImage(), second);

    // After stop, an update that was already on its way draws nothing.
    canvas->changed(nullptr);
    canvas->stop();
    gPresented.clear();
    canvas->safeUpdate();
    EXPECT_TRUE(gPresented.empty());
}

// A window whose size changes gets new pixels from the display and the old
// ones are freed, perhaps before the toolkit hears of the change: the next
// updates draw into the new pixels, never into the freed ones.
TEST_F(CanvasWindowTest, UpdatesFollowTheWindowsPixelsWhenTheyMove) {
    canvas->layers().setSize(1);
    sprite::Sprite* moving = block(10, 10, 10, 10, 0xFFFF0000u);
    canvas->layers()[0] = moving;
    canvas->start();
    toolkit_test::drain();
    canvas->changed(nullptr);
    canvas->nextFrame();
    canvas->doUpdate();

    platform::Window* window = frame->topLevelWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(SDL_GetWindowFromID(window->sdlId()), kWidth + 40, kHeight + 40);
    // The first update after the change shows its area, and with that the
    // display hands out the new pixels; the second draws after that.
    for (int x : {14, 18}) {
        moving->setPosition(x, 10);
        canvas->nextFrame();
        canvas->doUpdate();
    }
    const platform::PixelBuffer pixels = window->pixels();
    ASSERT_EQ(pixels.width, kWidth + 40);
    EXPECT_EQ(pixels.row(15)[25] & 0xFFFFFFu, 0xFF0000u) << "the moved sprite reaches the window";
}

} // namespace
