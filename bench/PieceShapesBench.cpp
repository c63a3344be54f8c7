// SPDX-License-Identifier: MIT
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/Rand.h"
#include "lang/TRelease.h"
#include "platform/Port.h"
#include "util/Random.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

namespace {

// The largest grid the start dialog offers: 40 columns by 25 rows of a
// 640 x 480 picture.
constexpr int kRows = 25;
constexpr int kCols = 40;
constexpr int kPieceWidth = 16;
constexpr int kPieceHeight = 19;
constexpr long kSeed = 1234567;

void buildGrid() {
    jigsaw::PieceSprite::setPuzzleSize(kRows, kCols);
    for (int row = 1; row <= kRows; ++row)
        for (int col = 1; col <= kCols; ++col)
            new jigsaw::PieceSprite(row, col, false);
}

// Cutting every outline of a 1000-piece puzzle the way a resume regenerates
// them: seed, piece size, then the sides of each piece in row-major order.
void BM_CutOutlines(benchmark::State& state) {
    const auto style = static_cast<jigsaw::CutStyleT>(state.range(0));
    jigsaw::Side::setStyle(style);
    jigsaw::Side::gCornerVariability = 2;
    jigsaw::PieceSprite::setPieceSize(kPieceWidth, kPieceHeight);
    buildGrid();
    util::Random random;
    for (auto _ : state) {
        random.seed(kSeed);
        jigsaw::PieceSprite::setPieceSize(kPieceWidth, kPieceHeight);
        for (int row = 1; row <= kRows; ++row)
            for (int col = 1; col <= kCols; ++col)
                jigsaw::PieceSprite::getPiece(row, col)->initSides(row, col);
        benchmark::ClobberMemory();
    }
    jigsaw::PieceSprite::releasePieces();
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    state.SetLabel(style == jigsaw::CutStraight ? "straight"
                   : style == jigsaw::CutSmooth ? "smooth"
                                                : "jagged");
}
BENCHMARK(BM_CutOutlines)
    ->Arg(jigsaw::CutStraight)
    ->Arg(jigsaw::CutSmooth)
    ->Arg(jigsaw::CutJagged)
    ->Unit(benchmark::kMicrosecond);

// Baseline: the seed and the 44505 draws of a lobed 40 x 25 cut alone.
void BM_SeedAndDrawsBaseline(benchmark::State& state) {
    util::Random random;
    for (auto _ : state) {
        random.seed(kSeed);
        int sum = 0;
        for (int i = 0; i < 44505; ++i)
            sum += lang::rand();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_SeedAndDrawsBaseline)->Unit(benchmark::kMicrosecond);

// One 80 x 80 piece with four lobed sides (the middle of a 3 x 3 cut), its
// mask canvas three times the sprite's size and a context drawing into it.
struct MaskFixture {
    MaskFixture() {
        jigsaw::Side::setStyle(jigsaw::CutSmooth);
        jigsaw::Side::gCornerVariability = 4;
        jigsaw::PieceSprite::setPieceSize(80, 80);
        window::Graphics::setBezierSmoothness(41);
        jigsaw::PieceSprite::setPuzzleSize(3, 3);
        util::Random random;
        random.seed(kSeed);
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col)
                new jigsaw::PieceSprite(row, col, false);
        piece = jigsaw::PieceSprite::getPiece(2, 2);
        size = 3 * jigsaw::PieceSprite::getMaxWidth();
        mask = new window::Image(size, size, 1, true);
        g = mask->getGraphics();
        port = g->getMacPort();
    }
    ~MaskFixture() {
        g->release();
        mask->release();
        jigsaw::PieceSprite::releasePieces();
    }

    void clear() {
        port->setForeColor(0xFFFFFFFFu);
        port->paintRect({0, 0, size, size});
    }

    jigsaw::PieceSprite* piece = nullptr;
    int size = 0;
    window::Image* mask = nullptr;
    window::GraphicsI* g = nullptr;
    platform::Port* port = nullptr;
};

// The outline of one piece recorded as a single polygon from its four
// curves at three times the size, then painted black over a white canvas:
// the work behind every piece's anti-aliased mask.
void BM_FillPieceOutline(benchmark::State& state) {
    MaskFixture f;
    if (!f.port) {
        state.SkipWithError("no drawing port for the mask");
        return;
    }
    using jigsaw::PieceSprite;
    const jigsaw::Side& top = f.piece->getSide(PieceSprite::kTop);
    const jigsaw::Side& right = f.piece->getSide(PieceSprite::kRight);
    const jigsaw::Side& bottom = f.piece->getSide(PieceSprite::kBottom);
    const jigsaw::Side& left = f.piece->getSide(PieceSprite::kLeft);
    const int margin = 3 * PieceSprite::getMaxLobe();
    for (auto _ : state) {
        f.clear();
        f.port->openPolygon();
        auto curve = [&](const jigsaw::Side& side, int x, int y) {
            f.g->drawBezier(const_cast<tagPOINT*>(side.getBezierPoints()), side.getBezierCount(), x,
                            y, 3);
        };
        curve(top, 0, 0);
        curve(right, right.getWidth(), 0);
        curve(bottom, 0, bottom.getHeight());
        curve(left, 0, 0);
        platform::Polygon outline = f.port->closePolygon();
        outline.offset(margin, margin);
        f.port->setForeColor(0xFF000000u);
        f.port->paintPolygon(outline);
        benchmark::DoNotOptimize(f.mask->getImageBuffer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPieceOutline)->Unit(benchmark::kMicrosecond);

// Baseline: clearing the same canvas, which every mask starts with.
void BM_ClearMaskBaseline(benchmark::State& state) {
    MaskFixture f;
    if (!f.port) {
        state.SkipWithError("no drawing port for the mask");
        return;
    }
    for (auto _ : state) {
        f.clear();
        benchmark::DoNotOptimize(f.mask->getImageBuffer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClearMaskBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
