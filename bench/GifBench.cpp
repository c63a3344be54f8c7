// SPDX-License-Identifier: MIT
#include "platform/Surface.h"
#include "tests/window/GifEncoder.h"
#include "window/decoders/GifReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Measures how long ReadGIF takes to decode one 1280 x 960 single-frame, 256-colour GIF that is
// built once in memory. A baseline only creates a surface of the same size and writes every pixel.
// Both benchmarks count pixels as items, so their rates compare directly.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// A 256-colour picture with smooth bands and some noise, compressing about
// as well as a dithered photograph does.
const gifenc::Bytes& benchGif() {
    // The static lambda runs on the first call only. BM_ReadGIF makes that call before its timed
    // loop, so encoding is never timed.
    static const gifenc::Bytes gif = [] {
        gifenc::Palette palette;
        for (int i = 0; i < 256; ++i)
            palette.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 3 & 255));
        // A fixed seed gives the same file bytes, and so the same figures, in every run.
        std::mt19937 random(7);
        gifenc::Bytes indices(size_t(kWidth) * kHeight);
        // Each index is the sum of x/9 and y/13 bands, a drift of (x*y)/4000 and noise from 0 to
        // 2, wrapped to 8 bits. For example, x=18 and y=26 give 2+0+2+noise.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                indices[size_t(y) * kWidth + size_t(x)] =
                    uint8_t((x / 9 + (x * y) / 4000 + y / 13 + int(random() % 3)) & 255);
        gifenc::Builder b;
        b.header(kWidth, kHeight, palette)
            .image(gifenc::ImageBlock(kWidth, kHeight, 8, gifenc::encodeLzw(indices, 8)))
            .trailer();
        return b.bytes();
    }();
    return gif;
}

void BM_ReadGIF(benchmark::State& state) {
    const gifenc::Bytes& gif = benchGif();
    for (auto _ : state) {
        platform::Surface* world = nullptr;
        unsigned char* pixels = nullptr;
        unsigned char transparency = 0;
        const bool ok = ReadGIF(reinterpret_cast<const char*>(gif.data()), int(gif.size()), world,
                                pixels, transparency);
        // A failed decode ends the loop at once, so no rate is reported for a broken reader.
        if (!ok) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        delete world;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    // This reports the compressed size beside the time, showing how much input the decoder read.
    state.counters["file_bytes"] = double(gif.size());
}
BENCHMARK(BM_ReadGIF)->Unit(benchmark::kMillisecond);

// Baseline: making the same surface and writing every pixel once.
void BM_FillSurfaceBaseline(benchmark::State& state) {
    for (auto _ : state) {
        platform::Surface* world = platform::Surface::create(kWidth, kHeight);
        // The surface holds 4 bytes per pixel, so this writes each byte exactly once.
        std::memset(world->pixels(), 0xFF, size_t(kWidth) * kHeight * 4);
        benchmark::DoNotOptimize(world->pixels());
        delete world;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FillSurfaceBaseline)->Unit(benchmark::kMillisecond);

} // namespace
