// SPDX-License-Identifier: MIT
#include "PieceTestSupport.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/GraphicsI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using jigsaw::PieceSprite;
using jigsaw::PreviewSprite;

namespace {

class PreviewSpriteTest : public ::testing::Test {
protected:
    // A preview cut of rows x cols pieces standing at their grid corners,
    // as the canvas places them.
    void cutPreview(int rows, int cols) {
        useCut(40, 30, jigsaw::CutSmooth, 4, false);
        PieceSprite::setPuzzleSize(rows, cols);
        util::Random random;
        random.seed(31);
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col)
                (new PieceSprite(row, col, false))->setPosition((col - 1) * 40, (row - 1) * 30);
    }

    // A white canvas and a red pen.
    static window::Image* canvas() {
        auto* image = new window::Image(200, 120, 1, true);
        auto* pixels = reinterpret_cast<uint32_t*>(image->getImageBuffer());
        std::fill(pixels, pixels + 200 * 120, 0xFFFFFFFFu);
        return image;
    }

    PieceSettings m_keep;
};

} // namespace

// The preview keeps its pieces while the class-wide table moves on to the
// next cut, and lets them go when told or destroyed.
TEST_F(PreviewSpriteTest, HoldsItsOwnReferences) {
    cutPreview(2, 3);
    lang::TRelease<PreviewSprite> preview(new PreviewSprite());
    EXPECT_EQ(preview->getPiece(1, 1), nullptr);
    preview->copyPieces(25);
    EXPECT_EQ(preview->getHeldRows(), 2);
    EXPECT_EQ(preview->getHeldCols(), 3);
    EXPECT_EQ(preview->getSmoothness(), 25);
    PieceSprite* corner = PieceSprite::getPiece(2, 3);
    EXPECT_EQ(preview->getPiece(2, 3), corner);
    EXPECT_EQ(preview->getPiece(3, 1), nullptr);
    EXPECT_EQ(preview->getPiece(0, 1), nullptr);

    PieceSprite::setPuzzleSize(4, 4);
    ASSERT_EQ(PieceSprite::getPiece(2, 3), nullptr);
    EXPECT_EQ(preview->getPiece(2, 3), corner);
    EXPECT_EQ(corner->refCount(), 1) << "the preview's reference is the last one";
    EXPECT_EQ(corner->getRow(), 2);

    // A new cut with an empty cell: the cell stays empty.
    cutPreview(1, 2);
    lang::Object* second = PieceSprite::gPieces[1];
    PieceSprite::gPieces[1] = nullptr;
    preview->copyPieces(41);
    EXPECT_EQ(preview->getPiece(1, 2), nullptr);
    EXPECT_NE(preview->getPiece(1, 1), nullptr);
    second->release();
    preview->releasePieces();
    EXPECT_EQ(preview->getHeldRows(), 0);
    EXPECT_EQ(preview->getPiece(1, 1), nullptr);
}

// The outlines are drawn at the preview's own smoothness, moved by the
// preview's position, whatever the class-wide smoothness says, and that
// stays as it was.
TEST_F(PreviewSpriteTest, DrawsOutlinesAtItsOwnSmoothness) {
    cutPreview(3, 4);
    lang::TRelease<PreviewSprite> preview(new PreviewSprite());
    preview->setPosition(12, 7);
    preview->copyPieces(6);
    auto drawn = [&](const std::function<void(window::Graphics&)>& draw) {
        lang::TRelease<window::Image> image(canvas());
        lang::TRelease<window::GraphicsI> g(image->getGraphics());
        g->setColor(window::Color(255, 0, 0));
        draw(*g);
        int x = 0, y = 0;
        g->getOffset(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        return pixelsOf(*image);
    };
    auto edgesAt = [&](int smoothness) {
        return drawn([&](window::Graphics& g) {
            g.setOffset(12, 7);
            for (int row = 1; row <= 3; ++row)
                for (int col = 1; col <= 4; ++col)
                    PieceSprite::getPiece(row, col)->drawEdges(g, smoothness);
            g.setOffset(-12, -7);
        });
    };
    const std::vector<uint32_t> at6 = edgesAt(6);
    const std::vector<uint32_t> at41 = edgesAt(41);
    ASSERT_FALSE(at6 == at41);
    EXPECT_GT(std::count(at6.begin(), at6.end(), 0xFFFF0000u), 300);

    for (int global : {2, 41, 50}) {
        SCOPED_TRACE(global);
        window::Graphics::setBezierSmoothness(global);
        EXPECT_TRUE(drawn([&](window::Graphics& g) { preview->drawSprite(g); }) == at6);
        EXPECT_EQ(window::Graphics::getBezierSmoothness(), global);
    }

    // Hidden, it draws nothing.
    preview->show(false);
    util::RectangleNM rect;
    util::Region region;
    preview->nextFrame(0, rect, region);
    const std::vector<uint32_t> blank = drawn([](window::Graphics&) {});
    EXPECT_TRUE(drawn([&](window::Graphics& g) { preview->drawSprite(g); }) == blank);
}
