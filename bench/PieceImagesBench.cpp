// SPDX-License-Identifier: MIT
#include "jigsaw/BitmapScaler.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/TRelease.h"
#include "platform/Port.h"
#include "util/Random.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using jigsaw::PieceSprite;

// A 1280 x 960 puzzle picture fitted to the practical size of a 1024 x 768
// canvas, 819 x 614, and cut into 25 rows of 40 pieces of 20 x 24 pixels.
constexpr int kPictureWidth = 1280;
constexpr int kPictureHeight = 960;
constexpr int kFittedWidth = 819;
constexpr int kFittedHeight = 614;
constexpr int kRows = 25;
constexpr int kCols = 40;
constexpr long kSeed = 20240611;

window::Image* benchPicture() {
    auto* image = new window::Image(kPictureWidth, kPictureHeight, 1, false);
    auto* p = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(kPictureWidth) * kPictureHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = 0xFF000000u | (seed >> 8);
    }
    return image;
}

// The fitted picture set as the puzzle picture, and the cut's settings as
// the start dialog leaves them for this grid.
struct CutFixture {
    explicit CutFixture(bool rotation) {
        lang::TRelease<window::Image> picture(benchPicture());
        BitmapScaler scaler(picture);
        scaler.scale(kFittedWidth, kFittedHeight, nullptr, BitmapScaler::kAreaAverage);
        lang::TRelease<window::Image> fitted(scaler.detach());
        PieceSprite::setPuzzleImage(fitted);
        PieceSprite::setPieceSize(kFittedWidth / kCols, kFittedHeight / kRows);
        jigsaw::Side::setStyle(jigsaw::CutSmooth);
        jigsaw::Side::gCornerVariability = PieceSprite::getPieceHeight() / 4 - 2;
        PieceSprite::setRotationAllowed(rotation);
        PieceSprite::setCutSmoothness(41);
    }
    ~CutFixture() {
        PieceSprite::setPuzzleSize(0, 0);
        PieceSprite::clearPictures();
    }
};

// Cutting the whole puzzle as the piece thread does: every outline, every
// piece image (turned ones too when rotation is allowed), on one core.
void BM_CutThousandPieces(benchmark::State& state) {
    const bool rotation = state.range(0) != 0;
    CutFixture fixture(rotation);
    util::Random random;
    for (auto _ : state) {
        PieceSprite::setPuzzleSize(kRows, kCols);
        random.seed(kSeed);
        for (int row = 1; row <= kRows; ++row)
            for (int col = 1; col <= kCols; ++col)
                new PieceSprite(row, col, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    state.SetLabel(rotation ? "turned, 50 x 50 sprites" : "upright, 46 x 50 sprites");
}
BENCHMARK(BM_CutThousandPieces)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Fitting the picture as read to the table, which start does once.
void BM_FitPicture(benchmark::State& state) {
    lang::TRelease<window::Image> picture(benchPicture());
    BitmapScaler scaler(picture);
    for (auto _ : state) {
        window::Image* out =
            scaler.scale(kFittedWidth, kFittedHeight, nullptr, BitmapScaler::kAreaAverage);
        benchmark::DoNotOptimize(out->getImageBuffer());
    }
}
BENCHMARK(BM_FitPicture)->Unit(benchmark::kMillisecond);

// Baseline: one piece's three masks made the plain way (the outline painted
// on a canvas three times the sprite's size through a drawing context,
// averaged down by the scaler), which the piece images must equal.
void BM_PlainMasksOfOnePiece(benchmark::State& state) {
    CutFixture fixture(true);
    PieceSprite::setPuzzleSize(kRows, kCols);
    util::Random random;
    random.seed(kSeed);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            new PieceSprite(row, col, false);
    PieceSprite& piece = *PieceSprite::getPiece(1, 1);
    const int w = piece.getWidth();
    const int h = piece.getHeight();
    lang::TRelease<window::Image> canvas(new window::Image(3 * w, 3 * h, 1, true));
    lang::TRelease<window::GraphicsI> g(canvas->getGraphics());
    platform::Port* port = g->getMacPort();
    const int origin[4][2] = {{0, 0},
                              {piece.getSide(PieceSprite::kRight).getWidth(), 0},
                              {0, piece.getSide(PieceSprite::kBottom).getHeight()},
                              {0, 0}};
    const int margin = 3 * PieceSprite::getMaxLobe();
    for (auto _ : state) {
        for (int offset : {0, 2, -2}) {
            port->setForeColor(0xFFFFFFFFu);
            port->paintRect({0, 0, 3 * w, 3 * h});
            port->openPolygon();
            for (int k = 0; k < 4; ++k) {
                jigsaw::Side& side = piece.getSide(k);
                g->drawBezier(side.getBezierPoints(), side.getBezierCount(), origin[k][0],
                              origin[k][1], 3, 41);
            }
            platform::Polygon outline = port->closePolygon();
            outline.offset(margin, margin);
            port->setForeColor(0xFF000000u);
            port->paintPolygon(outline);
            if (offset != 0) {
                outline.offset(3 * offset, 3 * offset);
                port->setForeColor(0xFFFFFFFFu);
                port->paintPolygon(outline);
            }
            BitmapScaler scaler(canvas);
            benchmark::DoNotOptimize(scaler.scale(w, h, nullptr, BitmapScaler::kAreaAverage));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainMasksOfOnePiece)->Unit(benchmark::kMicrosecond);

} // namespace
