// SPDX-License-Identifier: MIT
// One frame of the game canvas at 1024 x 768 with 1000 sprites, some of which
// move each frame: the dirty-area update against a full repaint of the same
// scene, measured in the same run. Each also on the screen (OnScreen): the
// frame up to its present to the X screen, as the game's frames end, run
// under Xvfb as `make bench` runs it (skipped without an X display).
//
// The mixes: scattered pieces of 24 or 48 pixels, every tenth one moving; a
// compact carried group (a block of overlapping pieces on top, moving as one);
// and every piece moving at once. The sprites are the canvas's layers, or the
// children of one container filling the canvas, as on the game's table.
#include "ToScreen.h"

#include "lang/TRelease.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "sprite/FancyContainer.h"
#include "sprite/GameCanvas.h"
#include "sprite/Sprite.h"
#include "util/RectangleNM.h"
#include "window/Color.h"
#include "window/Frame.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSprites = 1000;

platform::Box screen() {
    return platform::Box{0, 0, 1920, 1080};
}

enum class Layout { Scattered, Group };
enum class Holder { Layers, Table };

struct Mix {
    int size;
    int moving;
    Layout layout;
    Holder holder;
    auto key() const { return std::tuple(size, moving, layout, holder); }
    bool operator<(const Mix& o) const { return key() < o.key(); }
};

class Scene {
public:
    explicit Scene(const Mix& mix) : m_mix(mix) {
        bench::chooseVideo();
        platform::Window::setScreenBoundsSource(&screen);
        // Only the drawing is measured, but by the OnScreen benchmarks.
        bench::drawOnly();
        m_frame = new window::Frame();
        m_frame->create(nullptr, util::RectangleNM(0, 0, kWidth, kHeight));
        m_canvas = new sprite::GameCanvas();
        m_canvas->setThreadsEnabled(false);
        m_canvas->create(m_frame, util::RectangleNM(0, 0, kWidth, kHeight));
        m_canvas->setBackground(window::Color(80, 80, 76));
        m_canvas->setFillBackground(true);
        m_frame->show(true);
        m_canvas->start();
        while (platform::EventLoop::dispatchOne(0.02)) {
        }

        // Pieces whose pictures are transparent at their edges, as a piece's
        // tabs and blanks leave them.
        const int n = mix.size;
        lang::TRelease<window::Image> picture(new window::Image(n, n, 1, false));
        auto* pixels = reinterpret_cast<uint32_t*>(picture->getImageBuffer());
        const int edge = n / 6;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const bool inner = x >= edge && x < n - edge && y >= edge && y < n - edge;
                pixels[y * n + x] = inner ? 0xFFC08040u : 0x40204080u;
            }

        sprite::FancyContainer* table = nullptr;
        if (mix.holder == Holder::Table) {
            table = new sprite::FancyContainer(kWidth, kHeight);
            m_canvas->layers().setSize(1);
            m_canvas->layers()[0] = table;
        } else {
            m_canvas->layers().setSize(kSprites);
        }
        uint32_t seed = 12345;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        // The group is a block of pieces two thirds of a piece apart, on top.
        const int groupColumns = mix.moving > 100 ? 20 : 10;
        const int pitch = n * 2 / 3;
        const int firstOfGroup = kSprites - mix.moving;
        for (int i = 0; i < kSprites; ++i) {
            auto* s = new sprite::Sprite();
            s->setImage(picture);
            if (mix.layout == Layout::Group && i >= firstOfGroup) {
                const int k = i - firstOfGroup;
                s->setPosition(120 + (k % groupColumns) * pitch, 100 + (k / groupColumns) * pitch);
                m_moving.push_back(s);
            } else {
                s->setPosition(int(next() % (kWidth - n)), int(next() % (kHeight - n)));
                if (mix.layout == Layout::Scattered && i % (kSprites / mix.moving) == 0)
                    m_moving.push_back(s);
            }
            if (table) {
                table->add(s);
                s->release();
            } else {
                m_canvas->layers()[i] = s;
            }
        }
        // A few frames of both kinds first, so that whichever benchmark of
        // a mix runs first does not pay for the scene's memory coming in.
        for (int i = 0; i < 8; ++i)
            frame(i % 2 == 0, i);
    }
    ~Scene() {
        m_canvas->destroy();
        m_canvas->release();
        m_frame->release();
    }

    void moveSome(int frameNo) {
        const int d = (frameNo & 1) ? 3 : -3;
        for (sprite::Sprite* s : m_moving)
            s->movePosition(d, d);
    }

    void frame(bool whole, int frameNo) {
        moveSome(frameNo);
        if (whole) m_canvas->changed(nullptr);
        m_canvas->nextFrame();
        m_canvas->doUpdate();
    }

private:
    Mix m_mix;
    window::Frame* m_frame = nullptr;
    sprite::GameCanvas* m_canvas = nullptr;
    std::vector<sprite::Sprite*> m_moving;
};

Scene& scene(const Mix& mix) {
    static std::map<Mix, std::unique_ptr<Scene>> scenes;
    auto& slot = scenes[mix];
    if (!slot) slot = std::make_unique<Scene>(mix);
    return *slot;
}

void BM_CanvasFrameDirtyAreas(benchmark::State& state, Mix mix) {
    Scene& s = scene(mix);
    int n = 0;
    for (auto _ : state)
        s.frame(false, n++);
}

void BM_CanvasFrameFullRepaint(benchmark::State& state, Mix mix) {
    Scene& s = scene(mix);
    int n = 0;
    for (auto _ : state)
        s.frame(true, n++);
}

void framesOnScreen(benchmark::State& state, Mix mix, bool whole) {
    if (!bench::hasScreen()) {
        state.SkipWithError("no X display: run under scripts/with-xvfb");
        return;
    }
    Scene& s = scene(mix);
    bench::ToScreen toScreen;
    int n = 0;
    for (auto _ : state)
        s.frame(whole, n++);
}

void BM_CanvasFrameDirtyAreasOnScreen(benchmark::State& state, Mix mix) {
    framesOnScreen(state, mix, false);
}

void BM_CanvasFrameFullRepaintOnScreen(benchmark::State& state, Mix mix) {
    framesOnScreen(state, mix, true);
}

// The benchmarks of a mix run one after the other, so that they are
// measured under the same conditions.
const bool registered = [] {
    const Mix mixes[] = {
        {24, 100, Layout::Scattered, Holder::Layers},  {48, 100, Layout::Scattered, Holder::Layers},
        {48, 100, Layout::Group, Holder::Layers},      {48, 300, Layout::Group, Holder::Layers},
        {48, 1000, Layout::Scattered, Holder::Layers}, {24, 100, Layout::Scattered, Holder::Table},
        {48, 100, Layout::Scattered, Holder::Table},   {48, 100, Layout::Group, Holder::Table},
        {48, 300, Layout::Group, Holder::Table},       {48, 1000, Layout::Scattered, Holder::Table},
    };
    for (const Mix& m : mixes) {
        const std::string name = std::string(m.holder == Holder::Table ? "table" : "layers") +
                                 "/px:" + std::to_string(m.size) +
                                 "/moving:" + std::to_string(m.moving) +
                                 (m.layout == Layout::Group ? "/group" : "/scattered");
        benchmark::RegisterBenchmark(("BM_CanvasFrameDirtyAreas/" + name).c_str(),
                                     BM_CanvasFrameDirtyAreas, m)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_CanvasFrameFullRepaint/" + name).c_str(),
                                     BM_CanvasFrameFullRepaint, m)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_CanvasFrameDirtyAreasOnScreen/" + name).c_str(),
                                     BM_CanvasFrameDirtyAreasOnScreen, m)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_CanvasFrameFullRepaintOnScreen/" + name).c_str(),
                                     BM_CanvasFrameFullRepaintOnScreen, m)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
