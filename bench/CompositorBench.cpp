// SPDX-License-Identifier: MIT
// The compositor against memcpy of the same bytes, measured in the same run:
// a 256 x 256 sprite drawn with alpha onto a 1024 x 768 canvas. The copy of
// the same rows (each row of the sprite copied where the compositor draws
// it) is the baseline to divide by; the copy of one block of the same size
// is the fastest that memory goes.
#include "util/RectangleNM.h"
#include "window/FancyHelper.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kSprite = 256;
constexpr int kCanvasWidth = 1024;
constexpr int kCanvasHeight = 768;
constexpr int64_t kSpriteBytes = int64_t(kSprite) * kSprite * 4;

enum Content { Piece, Translucent };
enum Effect { Plain, Add, Shadow, Faded };

// Piece: an opaque disc with a soft 3-pixel rim on a transparent ground,
// like a puzzle piece. Translucent: every pixel's alpha between 1 and 254,
// the compositor's slowest case.
window::Image* makeSprite(Content content) {
    auto* image = new window::Image(kSprite, kSprite, 1, false);
    auto* p = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            uint32_t alpha;
            if (content == Piece) {
                const double r = std::hypot(x - 127.5, y - 127.5);
                const double edge = (120.0 - r) / 3.0;
                alpha = edge >= 1 ? 255 : edge <= 0 ? 0 : static_cast<uint32_t>(edge * 255);
            } else {
                alpha = 1 + static_cast<uint32_t>((x * 7 + y * 13) % 254);
            }
            const uint32_t rgb =
                (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x ^ y) & 0xFF);
            p[y * kSprite + x] = (alpha << 24) | rgb;
        }
    image->setHasAlpha(true);
    return image;
}

window::Image* makeCanvas() {
    auto* canvas = new window::Image(kCanvasWidth, kCanvasHeight, 2, true);
    auto* p = reinterpret_cast<uint32_t*>(canvas->getImageBuffer());
    for (int i = 0; i < kCanvasWidth * kCanvasHeight; ++i)
        p[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return canvas;
}

// The faded draw is a picture fading in or out (the completion picture):
// every pixel at part of its alpha. The shadow darkens the canvas under
// the sprite's alpha.
void compositorRun(benchmark::State& state, Effect effect) {
    window::Image* sprite = makeSprite(static_cast<Content>(state.range(0)));
    window::Image* canvas = makeCanvas();
    window::FancyHelper fancy;
    fancy.setImage(*sprite);
    if (effect == Faded) fancy.setColorBalance(70, 128, 128, 128);
    util::RectangleNM clip(0, 0, kCanvasWidth, kCanvasHeight);
    int* dst = reinterpret_cast<int*>(canvas->getImageBuffer());
    const int stride = canvas->getImageBufferWidth();
    for (auto _ : state) {
        if (effect == Add)
            fancy.drawAdd(dst, stride, kCanvasWidth, kCanvasHeight, 300, 200, clip, nullptr, false);
        else if (effect == Shadow)
            fancy.drawShadow(dst, stride / 4, kCanvasHeight, 300, 200, clip, nullptr);
        else
            fancy.draw(dst, stride, kCanvasWidth, kCanvasHeight, 300, 200, clip, nullptr, false);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSpriteBytes);
    state.SetLabel(state.range(0) == Piece ? "piece" : "translucent");
    canvas->release();
    sprite->release();
}

void BM_DrawAlpha(benchmark::State& state) {
    compositorRun(state, Plain);
}
void BM_DrawAdd(benchmark::State& state) {
    compositorRun(state, Add);
}
void BM_DrawShadow(benchmark::State& state) {
    compositorRun(state, Shadow);
}
void BM_DrawFaded(benchmark::State& state) {
    compositorRun(state, Faded);
}

void BM_MemcpySpriteBytes(benchmark::State& state) {
    std::vector<unsigned char> from(kSpriteBytes, 1), to(kSpriteBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSpriteBytes);
}

void BM_MemcpySpriteRows(benchmark::State& state) {
    window::Image* sprite = makeSprite(Piece);
    window::Image* canvas = makeCanvas();
    const auto* from = reinterpret_cast<const unsigned char*>(sprite->getImageBuffer());
    auto* to = reinterpret_cast<unsigned char*>(canvas->getImageBuffer());
    const int64_t fromStride = sprite->getImageBufferWidth();
    const int64_t toStride = canvas->getImageBufferWidth();
    for (auto _ : state) {
        for (int y = 0; y < kSprite; ++y)
            std::memcpy(to + (200 + y) * toStride + 300 * 4, from + y * fromStride, kSprite * 4);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSpriteBytes);
    canvas->release();
    sprite->release();
}

} // namespace

BENCHMARK(BM_MemcpySpriteBytes);
BENCHMARK(BM_MemcpySpriteRows);
BENCHMARK(BM_DrawAlpha)->Arg(Piece)->Arg(Translucent);
BENCHMARK(BM_DrawAdd)->Arg(Piece)->Arg(Translucent);
BENCHMARK(BM_DrawShadow)->Arg(Piece)->Arg(Translucent);
BENCHMARK(BM_DrawFaded)->Arg(Piece)->Arg(Translucent);
