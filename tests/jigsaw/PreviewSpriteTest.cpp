// SPDX-License-Identifier: MIT
#include "PieceTestSupport.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/PreviewOutlines.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "platform/Port.h"
#include "platform/Surface.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/GraphicsI.h"

#include <memory>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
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

    // The same with a cut of the caller's, placed as the canvas places
    // preview pieces.
    void cutPreview(int rows, int cols, int w, int h, jigsaw::CutStyleT style, int corner) {
        useCut(w, h, style, corner, false);
        PieceSprite::setPuzzleSize(rows, cols);
        util::Random random;
        random.seed(31);
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col)
                (new PieceSprite(row, col, false))->setPosition((col - 1) * w, (row - 1) * h);
    }

    // The preview's outlines as it drew them before it kept them: every
    // held piece's lines, one by one, moved by the preview's position.
    static void linesOneByOne(PreviewSprite& preview, window::Graphics& g) {
        g.setOffset(preview.getX(), preview.getY());
        for (int row = 1; row <= preview.getHeldRows(); ++row)
            for (int col = 1; col <= preview.getHeldCols(); ++col)
                if (PieceSprite* piece = preview.getPiece(row, col))
                    piece->drawEdges(g, preview.getSmoothness());
        g.setOffset(-preview.getX(), -preview.getY());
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

// The outlines the preview keeps in an image of their own are drawn anew for
// every cut (grid, style, skew, smoothness) and every colour, and each
// drawing sets exactly the pixels the lines drawn one by one set.
TEST_F(PreviewSpriteTest, KeptOutlinesFollowEachCutAndColour) {
    struct Cut {
        const char* name;
        int rows, cols, w, h;
        jigsaw::CutStyleT style;
        int corner;
        int smoothness;
        uint32_t rgb;
    };
    const Cut cuts[] = {
        {"smooth, half skew", 3, 4, 40, 30, jigsaw::CutSmooth, 4, 41, 0xFF0000},
        {"the same cut in blue", 3, 4, 40, 30, jigsaw::CutSmooth, 4, 41, 0x0000FF},
        {"a finer grid", 5, 7, 26, 21, jigsaw::CutSmooth, 4, 41, 0x0000FF},
        {"the same grid at a lower smoothness", 5, 7, 26, 21, jigsaw::CutSmooth, 4, 21, 0x0000FF},
        {"straight, full skew", 5, 7, 26, 21, jigsaw::CutStraight, 7, 41, 0x0000FF},
        {"straight, no skew", 5, 7, 26, 21, jigsaw::CutStraight, 0, 41, 0x0000FF},
        {"jagged, in black", 4, 5, 36, 26, jigsaw::CutJagged, 3, 6, 0x000000},
    };
    lang::TRelease<PreviewSprite> preview(new PreviewSprite());
    preview->setPosition(13, 6);
    const Cut* last = nullptr;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        const bool sameCut = last && last->rows == c.rows && last->cols == c.cols &&
                             last->style == c.style && last->corner == c.corner &&
                             last->smoothness == c.smoothness;
        if (!sameCut) {
            cutPreview(c.rows, c.cols, c.w, c.h, c.style, c.corner);
            preview->copyPieces(c.smoothness);
            EXPECT_EQ(preview->getOutlineImage(), nullptr) << "a new cut drops the kept outlines";
        }
        last = &c;
        auto drawn = [&](const std::function<void(window::Graphics&)>& draw) {
            lang::TRelease<window::Image> image(canvas());
            lang::TRelease<window::GraphicsI> g(image->getGraphics());
            g->setColor(window::Color(static_cast<int>(c.rgb)));
            draw(*g);
            return pixelsOf(*image);
        };
        const std::vector<uint32_t> expected =
            drawn([&](window::Graphics& g) { linesOneByOne(*preview, g); });
        ASSERT_GT(std::count(expected.begin(), expected.end(), 0xFF000000u | c.rgb), 200);
        EXPECT_TRUE(drawn([&](window::Graphics& g) { preview->drawSprite(g); }) == expected);

        window::Image* kept = preview->getOutlineImage();
        ASSERT_NE(kept, nullptr);
        const std::vector<uint32_t> keptPixels = pixelsOf(*kept);
        for (uint32_t p : keptPixels)
            ASSERT_TRUE(p == 0 || p == (0xFF000000u | c.rgb)) << std::hex << p;
        // Drawn again, the kept image serves as it is.
        EXPECT_TRUE(drawn([&](window::Graphics& g) { preview->drawSprite(g); }) == expected);
        EXPECT_EQ(preview->getOutlineImage(), kept);
    }
    preview->releasePieces();
    EXPECT_EQ(preview->getOutlineImage(), nullptr);
}

// Through a clip of several parts, moved by the context's offset, hanging
// over the canvas's edges or wholly off it, the kept outlines set the pixels
// the lines would, and no other; a context on a window's port gets the lines
// themselves.
TEST_F(PreviewSpriteTest, KeptOutlinesAreCutAsTheLinesWouldBe) {
    cutPreview(3, 4);
    lang::TRelease<PreviewSprite> preview(new PreviewSprite());
    preview->copyPieces(41);
    struct Case {
        const char* name;
        int x, y;
        int offsetX, offsetY;
        bool clipped;
    };
    const Case cases[] = {
        {"inside", 12, 7, 0, 0, false},
        {"through two strips and a corner", 12, 7, 0, 0, true},
        {"moved by the offset", 2, 3, 17, -9, true},
        {"over the left and top edges", -35, -22, 0, 0, false},
        {"over the right and bottom edges", 90, 50, 0, 0, true},
        {"wholly off the canvas", 300, 10, 0, 0, false},
        {"wholly off by the offset", 10, 10, -400, 0, false},
        // Contexts keep 16-bit coordinates, which wrap around.
        {"beyond 16-bit coordinates", 10, 10, 65536, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preview->setPosition(c.x, c.y);
        auto drawn = [&](const std::function<void(window::Graphics&)>& draw) {
            lang::TRelease<window::Image> image(canvas());
            lang::TRelease<window::GraphicsI> g(image->getGraphics());
            g->setColor(window::Color(255, 0, 0));
            g->setOffset(c.offsetX, c.offsetY);
            if (c.clipped) {
                util::Region parts;
                parts.addRect(0, 10, 200, 12);
                parts.addRect(30, 60, 40, 45);
                parts.addRect(150, 90, 50, 30);
                g->clipRgn(parts);
            }
            draw(*g);
            return pixelsOf(*image);
        };
        const std::vector<uint32_t> expected =
            drawn([&](window::Graphics& g) { linesOneByOne(*preview, g); });
        EXPECT_TRUE(drawn([&](window::Graphics& g) { preview->drawSprite(g); }) == expected);
    }

    preview->setPosition(12, 7);
    auto onPort = [&](const std::function<void(window::Graphics&)>& draw) {
        std::unique_ptr<platform::Surface> surface(platform::Surface::create(200, 120));
        platform::Port port(*surface);
        lang::TRelease<window::GraphicsW> g(new window::GraphicsW(port));
        g->setColor(window::Color(255, 0, 0));
        draw(*g);
        std::vector<uint32_t> out;
        for (int y = 0; y < 120; ++y)
            out.insert(out.end(), surface->row(y), surface->row(y) + 200);
        return out;
    };
    const std::vector<uint32_t> lines =
        onPort([&](window::Graphics& g) { linesOneByOne(*preview, g); });
    EXPECT_GT(std::count(lines.begin(), lines.end(), 0xFFFF0000u), 300);
    EXPECT_TRUE(onPort([&](window::Graphics& g) { preview->drawSprite(g); }) == lines);
}

// Outlines ordered for a new cut are drawn away from the preview, on a
// thread of their own here: until they come in, the preview shows the
// outlines of the cut before where they are in the colour it draws in, and
// never draws the new ones itself; once in, they set exactly the pixels of
// the lines drawn one by one, and are kept.
TEST_F(PreviewSpriteTest, OrderedOutlinesComeInFromAnotherThread) {
    lang::TRelease<PreviewSprite> preview(new PreviewSprite());
    preview->setPosition(12, 7);
    auto drawn = [&](uint32_t rgb, const std::function<void(window::Graphics&)>& draw) {
        lang::TRelease<window::Image> image(canvas());
        lang::TRelease<window::GraphicsI> g(image->getGraphics());
        g->setColor(window::Color(static_cast<int>(rgb)));
        draw(*g);
        return pixelsOf(*image);
    };
    auto byPreview = [&](window::Graphics& g) { preview->drawSprite(g); };
    const std::vector<uint32_t> blank = drawn(0xFF0000, [](window::Graphics&) {});

    cutPreview(3, 4);
    preview->copyPieces(41);
    const std::vector<uint32_t> before = drawn(0xFF0000, byPreview);
    ASSERT_GT(std::count(before.begin(), before.end(), 0xFFFF0000u), 300);

    cutPreview(5, 7, 26, 21, jigsaw::CutStraight, 7);
    preview->copyPieces(41);
    lang::TRelease<jigsaw::PreviewOutlines> ordered(preview->orderOutlines(0xFF0000));
    ASSERT_EQ(preview->getOrderedOutlines(), ordered);
    EXPECT_TRUE(drawn(0xFF0000, byPreview) == before) << "the cut before, while they are drawn";
    EXPECT_TRUE(drawn(0x0000FF, byPreview) == blank) << "none in another colour";
    EXPECT_EQ(preview->getOutlineImage(), nullptr) << "the preview drew the ordered outlines";

    std::thread away([&] { ordered->draw(); });
    away.join();
    ASSERT_NE(ordered->getImage(), nullptr);
    ASSERT_TRUE(preview->takeOutlines(*ordered));
    EXPECT_EQ(preview->getOrderedOutlines(), nullptr);
    EXPECT_EQ(preview->getOutlineImage(), ordered->getImage());
    const std::vector<uint32_t> lines =
        drawn(0xFF0000, [&](window::Graphics& g) { linesOneByOne(*preview, g); });
    EXPECT_FALSE(lines == before);
    EXPECT_TRUE(drawn(0xFF0000, byPreview) == lines);
    EXPECT_EQ(preview->getOutlineImage(), ordered->getImage()) << "drawn again";
}

// Outlines that are no longer the ones ordered last for the preview's cut
// are refused and leave the preview as it was; abandoned ones are not
// drawn. A preview whose ordered outlines were abandoned for the end of the
// game goes on waiting for them rather than drawing them itself.
TEST_F(PreviewSpriteTest, StaleOrAbandonedOutlinesAreRefused) {
    // What the preview waits for afterwards.
    enum class Waits { ForNone, ForLater, ForSame };
    struct Case {
        const char* name;
        // What happens to the preview between the order and the drawing.
        std::function<void(PreviewSprite&)> meanwhile;
        Waits waits;
    };
    const Case cases[] = {
        {"a later order",
         [](PreviewSprite& p) {
             jigsaw::PreviewOutlines* later = p.orderOutlines(0xFF0000);
             later->release();
         },
         Waits::ForLater},
        {"a new cut", [](PreviewSprite& p) { p.copyPieces(41); }, Waits::ForNone},
        {"released", [](PreviewSprite& p) { p.releasePieces(); }, Waits::ForNone},
        {"abandoned for the end", [](PreviewSprite& p) { p.abandonOutlines(); }, Waits::ForSame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cutPreview(3, 4);
        lang::TRelease<PreviewSprite> preview(new PreviewSprite());
        lang::TRelease<PreviewSprite> other(new PreviewSprite());
        preview->copyPieces(41);
        other->copyPieces(41);
        lang::TRelease<jigsaw::PreviewOutlines> ordered(preview->orderOutlines(0xFF0000));
        c.meanwhile(*preview);
        ordered->draw();
        EXPECT_TRUE(ordered->abandoned());
        EXPECT_EQ(ordered->getImage(), nullptr) << "an abandoned drawing went on";
        EXPECT_FALSE(preview->takeOutlines(*ordered));
        EXPECT_EQ(preview->getOutlineImage(), nullptr);
        jigsaw::PreviewOutlines* waited = preview->getOrderedOutlines();
        EXPECT_EQ(waited != nullptr, c.waits != Waits::ForNone);
        EXPECT_EQ(waited == ordered, c.waits == Waits::ForSame);

        // Another preview's outlines, even drawn to the end.
        lang::TRelease<jigsaw::PreviewOutlines> others(other->orderOutlines(0xFF0000));
        others->draw();
        EXPECT_FALSE(others->abandoned());
        EXPECT_FALSE(preview->takeOutlines(*others));
        EXPECT_TRUE(other->takeOutlines(*others));
    }
}
