// SPDX-License-Identifier: MIT
// The compositor's AVX2 rows hand the thread back with the upper halves of
// the vector registers cleared: left in use, they slow every legacy SSE
// instruction the thread runs afterwards (the C library's maths among
// them), which made a puzzle cut after a redraw half as slow again.
#include "lang/TRelease.h"
#include "util/RectangleNM.h"
#include "window/FancyHelper.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace {

using window::FancyHelper;
using window::Image;

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the machine runs the AVX2 rows and can report the registers'
// state (XGETBV with ECX = 1).
bool canTell() {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(0xD, 1, &a, &b, &c, &d) && (a & 4u) != 0;
}

// Bit 2 of the state in use: the upper halves of YMM0 to YMM15.
bool upperHalvesInUse() {
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4u) != 0;
}
#else
bool canTell() {
    return false;
}
bool upperHalvesInUse() {
    return false;
}
#endif

enum class Op { DrawOntoOpaque, DrawOntoAlpha, Add, Shadow };

TEST(CompositorVectorState, EveryVectorRowLeavesTheUpperHalvesClear) {
    if (!canTell()) GTEST_SKIP() << "no AVX2 rows on this machine, or no way to see the state";
    constexpr int w = 64;
    constexpr int h = 4;
    // Half-transparent pixels of every alpha, so that the rows blend rather
    // than copy or skip.
    lang::TRelease<Image> source(new Image(w, h, 1, false));
    auto* s = reinterpret_cast<uint32_t*>(source->getImageBuffer());
    const int sourceStride = source->getImageBufferWidth() / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s[y * sourceStride + x] = uint32_t(x * 4 + y) << 24 | 0x00804020u;
    source->setHasAlpha(true);

    for (Op op : {Op::DrawOntoOpaque, Op::DrawOntoAlpha, Op::Add, Op::Shadow}) {
        SCOPED_TRACE(static_cast<int>(op));
        std::vector<uint32_t> dest(size_t(w) * h, 0xFF102030u);
        int* d = reinterpret_cast<int*>(dest.data());
        util::RectangleNM clip(0, 0, w, h);
        FancyHelper fancy;
        fancy.setImage(*source);
        switch (op) {
        case Op::DrawOntoOpaque:
            fancy.draw(d, w * 4, w, h, 0, 0, clip, nullptr, false);
            break;
        case Op::DrawOntoAlpha:
            fancy.draw(d, w * 4, w, h, 0, 0, clip, nullptr, true);
            break;
        case Op::Add:
            fancy.drawAdd(d, w * 4, w, h, 0, 0, clip, nullptr, false);
            break;
        case Op::Shadow:
            fancy.drawShadow(d, w, h, 0, 0, clip, nullptr);
            break;
        }
        EXPECT_FALSE(upperHalvesInUse());
        EXPECT_NE(dest[size_t(w) * h - 1], 0xFF102030u) << "the rows drew nothing";
    }
}

} // namespace
