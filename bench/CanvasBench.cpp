// SPDX-License-Identifier: MIT
// One frame of the game canvas at 1024 x 768 with 1000 small sprites, 100 of
// which move each frame: the dirty-area update against a full repaint of the
// same scene.
#include "lang/TRelease.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "sprite/GameCanvas.h"
#include "sprite/Sprite.h"
#include "util/RectangleNM.h"
#include "window/Color.h"
#include "window/Frame.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprites = 1000;
constexpr int kMoving = 100;

platform::Box screen() { return platform::Box{0, 0, 1920, 1080}; }
void noScreen(platform::Window&, const platform::Box*, int) {}

struct Scene {
    Scene() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        platform::Window::setScreenBoundsSource(&screen);
        // Only the drawing is measured, not the copy to a display.
        platform::Window::setScreenUpdate(&noScreen);
        frame = new window::Frame();
        frame->create(nullptr, util::RectangleNM(0, 0, kWidth, kHeight));
        canvas = new sprite::GameCanvas();
        canvas->setThreadsEnabled(false);
        canvas->create(frame, util::RectangleNM(0, 0, kWidth, kHeight));
        canvas->setBackground(window::Color(80, 80, 76));
        canvas->setFillBackground(true);
        frame->show(true);
        canvas->start();
        while (platform::EventLoop::dispatchOne(0.02)) {
        }

        // Pieces of 24 x 24, half of each picture transparent at its edges.
        lang::TRelease<window::Image> picture(new window::Image(24, 24, 1, false));
        auto* pixels = reinterpret_cast<uint32_t*>(picture->getImageBuffer());
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                pixels[y * 24 + x] = (x > 3 && x < 20 && y > 3 && y < 20) ? 0xFFC08040u : 0x40204080u;
        canvas->layers().setSize(kSprites);
        uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int i = 0; i < kSprites; ++i) {
            auto* s = new sprite::Sprite();
            s->setImage(picture);
            s->setPosition(int(next() % (kWidth - 24)), int(next() % (kHeight - 24)));
            canvas->layers()[i] = s;
            sprites.push_back(s);
        }
        canvas->changed(nullptr);
        canvas->nextFrame();
        canvas->doUpdate();
    }
    ~Scene() {
        canvas->destroy();
        canvas->release();
        frame->release();
    }

    void moveSome(int frameNo) {
        const int d = (frameNo & 1) ? 3 : -3;
        for (int i = 0; i < kMoving; ++i) sprites[size_t(i * (kSprites / kMoving))]->movePosition(d, d);
    }

    window::Frame* frame = nullptr;
    sprite::GameCanvas* canvas = nullptr;
    std::vector<sprite::Sprite*> sprites;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_CanvasFrameDirtyAreas(benchmark::State& state) {
    Scene& s = scene();
    int n = 0;
    for (auto _ : state) {
        s.moveSome(n++);
        s.canvas->nextFrame();
        s.canvas->doUpdate();
    }
}
BENCHMARK(BM_CanvasFrameDirtyAreas)->Unit(benchmark::kMicrosecond);

void BM_CanvasFrameFullRepaint(benchmark::State& state) {
    Scene& s = scene();
    int n = 0;
    for (auto _ : state) {
        s.moveSome(n++);
        s.canvas->changed(nullptr);
        s.canvas->nextFrame();
        s.canvas->doUpdate();
    }
}
BENCHMARK(BM_CanvasFrameFullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
