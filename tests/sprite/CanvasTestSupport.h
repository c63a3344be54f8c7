// SPDX-License-Identifier: MIT
// A canvas in a frame on SDL's dummy video driver, sprites of plain colour
// and clips that count their commands, for the tests of the game canvas,
// its threads and the loader frame.
#pragma once

#include "lang/TRelease.h"
#include "platform/Window.h"
#include "sprite/GameCanvas.h"
#include "sprite/Sprite.h"
#include "window/AudioClip.h"
#include "window/Image.h"
#include "window/ToolkitFixture.h"
#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace canvas_test {

using sprite_test::filledImage;
using sprite_test::pixel;

// A sprite showing a w x h block of one colour at (x, y).
inline sprite::Sprite* block(int x, int y, int w, int h, uint32_t argb) {
    auto* s = new sprite::Sprite();
    lang::TRelease<window::Image> image(filledImage(w, h, argb));
    s->setImage(image);
    s->setPosition(x, y);
    return s;
}

// A clip that only counts what it is told.
class CountingClip : public window::AudioClip {
public:
    void play() override { ++plays; }
    void loop() override { ++loops; }
    void stop() override { ++stops; }
    int plays = 0;
    int loops = 0;
    int stops = 0;
};

// Every rectangle handed to the screen since the last clear.
inline std::vector<platform::Box> gPresented;
inline void recordPresent(platform::Window&, const platform::Box* rects, int count) {
    gPresented.insert(gPresented.end(), rects, rects + count);
}
inline int64_t presentedArea() {
    int64_t sum = 0;
    for (const platform::Box& b : gPresented) sum += int64_t{b.right - b.left} * (b.bottom - b.top);
    return sum;
}

// A frame of w x h with a canvas filling it; the canvas runs no threads
// unless a test turns them on, so frames and events are stepped by hand.
template <class Canvas = sprite::GameCanvas>
class CanvasFixture : public toolkit_test::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        m_previousUpdate = platform::Window::setScreenUpdate(&recordPresent);
        gPresented.clear();
        frame = openFrame(util::RectangleNM(0, 0, kWidth, kHeight));
        canvas = new Canvas();
        canvas->setThreadsEnabled(false);
        canvas->create(frame, util::RectangleNM(0, 0, kWidth, kHeight));
        canvas->setBackground(window::Color(0, 0, 255));
        frame->show(true);
        toolkit_test::drain();
    }
    void TearDown() override {
        canvas->destroy();
        canvas->release();
        ToolkitTest::TearDown();
        platform::Window::setScreenUpdate(m_previousUpdate);
    }

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    window::Frame* frame = nullptr;
    Canvas* canvas = nullptr;
    platform::Window::ScreenUpdate m_previousUpdate = nullptr;
};

} // namespace canvas_test
