// SPDX-License-Identifier: MIT
#include "jigsaw/BitmapScaler.h"
#include "lang/Math.h"
#include "lang/TRelease.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// A full-size puzzle picture with every channel varying.
window::Image* benchPicture() {
    auto* image = new window::Image(kWidth, kHeight, 1, false);
    auto* p = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = 0xFF000000u | (seed >> 8);
    }
    return image;
}

// Fitting the picture to half its size, as the table and the reference
// picture do.
void BM_ScaleAreaHalf(benchmark::State& state) {
    lang::TRelease<window::Image> picture(benchPicture());
    BitmapScaler scaler(picture);
    for (auto _ : state) {
        window::Image* out =
            scaler.scale(kWidth / 2, kHeight / 2, nullptr, BitmapScaler::kAreaAverage);
        benchmark::DoNotOptimize(out->getImageBuffer());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ScaleAreaHalf)->Unit(benchmark::kMillisecond);

// The exact quarter turn used for turning pieces.
void BM_QuarterTurn(benchmark::State& state) {
    lang::TRelease<window::Image> picture(benchPicture());
    BitmapScaler scaler(picture);
    for (auto _ : state) {
        window::Image* out =
            scaler.rotate(lang::Math::PI / 2, nullptr, BitmapScaler::kNearest, 1.0);
        benchmark::DoNotOptimize(out->getImageBuffer());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// Baseline: a new cleared image of the same size and one copy of every
// pixel into it, the least any resampling into a fresh image costs.
void BM_CopyBaseline(benchmark::State& state) {
    lang::TRelease<window::Image> picture(benchPicture());
    for (auto _ : state) {
        lang::TRelease<window::Image> out(new window::Image(kWidth, kHeight, 1, false));
        std::memcpy(out->getImageBuffer(), picture->getImageBuffer(), size_t(kWidth) * kHeight * 4);
        benchmark::DoNotOptimize(out->getImageBuffer());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

} // namespace
