// SPDX-License-Identifier: MIT
#include "platform/Polygon.h"
#include "platform/Port.h"
#include "platform/Raster.h"
#include "platform/Region.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A piece-like outline of 500 corners filling most of a side x side square:
// a rectangle whose four sides each carry sinusoidal lobes, 125 corners a
// side, as a piece mask is drawn.
platform::Polygon lobedOutline(int side) {
    const double margin = side * 0.1, inner = side - 2 * margin, amp = side * 0.06;
    const double corners[4][2] = {{margin, margin},
                                  {margin + inner, margin},
                                  {margin + inner, margin + inner},
                                  {margin, margin + inner}};
    platform::Polygon poly;
    for (int s = 0; s < 4; ++s) {
        const double* a = corners[s];
        const double* b = corners[(s + 1) % 4];
        const double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
        for (int i = 0; i < 125; ++i) {
            const double t = i / 125.0;
            const double off = amp * std::sin(3 * 2 * M_PI * t) * std::sin(M_PI * t);
            poly.add(static_cast<int32_t>(std::lround(a[0] + dx * t + dy / len * off)),
                     static_cast<int32_t>(std::lround(a[1] + dy * t - dx / len * off)));
        }
    }
    return poly;
}

struct Target {
    explicit Target(int side)
        : words(static_cast<size_t>(side) * side), buf{words.data(), side, side, side} {}
    std::vector<uint32_t> words;
    platform::PixelBuffer buf;
};

// The even-odd fill of the lobed outline; range(0) is the canvas side (240
// for a sprite-sized mask, 720 for the three-times mask canvas).
void BM_FillLobedPolygon(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Target t(side);
    const platform::Polygon poly = lobedOutline(side);
    for (auto _ : state) {
        platform::fillPolygon(t.buf, nullptr, poly, 0xFF000000u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_FillLobedPolygon)->Arg(240)->Arg(720)->Unit(benchmark::kMicrosecond);

// The same fill through a port with a clip of two rectangles, recording
// the outline with lineTo first, as the drawing contexts do.
void BM_RecordAndPaintThroughPort(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Target t(side);
    const platform::Polygon poly = lobedOutline(side);
    platform::Port port(t.buf);
    platform::Region clip(0, 0, side, side / 2);
    clip.unite(platform::Region(0, side / 2, side, side));
    port.setClip(clip);
    for (auto _ : state) {
        port.openPolygon();
        const auto& vs = poly.vertices();
        port.moveTo(vs[0].x, vs[0].y);
        for (const platform::Vertex& v : vs)
            port.lineTo(v.x, v.y);
        port.lineTo(vs[0].x, vs[0].y);
        port.paintPolygon(port.closePolygon());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_RecordAndPaintThroughPort)->Arg(240)->Arg(720)->Unit(benchmark::kMicrosecond);

// Baseline: writing every word of the canvas once.
void BM_FillWholeCanvasBaseline(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Target t(side);
    for (auto _ : state) {
        std::fill(t.words.begin(), t.words.end(), 0xFF000000u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_FillWholeCanvasBaseline)->Arg(240)->Arg(720)->Unit(benchmark::kMicrosecond);

// Framing the outline with one-pixel lines.
void BM_FrameLobedPolygon(benchmark::State& state) {
    Target t(240);
    const platform::Polygon poly = lobedOutline(240);
    for (auto _ : state) {
        platform::framePolygon(t.buf, nullptr, poly, 0xFF000000u);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameLobedPolygon)->Unit(benchmark::kMicrosecond);

} // namespace
