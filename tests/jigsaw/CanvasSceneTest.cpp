// SPDX-License-Identifier: MIT
// The scene as the canvas builds and lays it out: the stored table colour
// and pattern at start and the player's later choices, and the layout after
// a resize with the start dialog up, during play, and during a cut, and as
// play begins.
#include "CanvasFixture.h"

#include "lang/TRelease.h"
#include "sprite/TiledSprite.h"
#include "util/Region.h"
#include "window/GraphicsI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::gColors;

// Image entries of the table's patterns.
constexpr int kPattern1 = 18;
constexpr int kPattern2 = 19;
constexpr int kPlaceholder = 56;

class CanvasScene : public CanvasFixture {
public:
    // The table's first two children: the colour tile and the pattern tile.
    sprite::Sprite* colorTile() {
        return static_cast<sprite::Sprite*>(canvas->table()->elementAt(0));
    }
    sprite::Sprite* patternTile() {
        return static_cast<sprite::Sprite*>(canvas->table()->elementAt(1));
    }

    // The top left 16 x 16 pixels a sprite draws over a transparent
    // picture, its visibility latched as a frame latches it.
    static std::vector<uint32_t> corner(sprite::Sprite& s) {
        util::RectangleNM rect;
        util::Region region;
        s.nextFrame(0, rect, region);
        lang::TRelease<window::Image> picture(new window::Image(16, 16, 1, false));
        lang::TRelease<window::GraphicsI> g(picture->getGraphics());
        s.drawSprite(*g);
        g->dispose();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 16; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(picture->getImageBuffer() +
                                                                static_cast<size_t>(y) *
                                                                    picture->getImageBufferWidth());
            pixels.insert(pixels.end(), row, row + 16);
        }
        return pixels;
    }
    // What a tile made as the table's tiles are made draws: with the image
    // of entry i, or with no image and no colour of its own when i is -1.
    std::vector<uint32_t> tileOf(int i) {
        lang::TRelease<sprite::TiledSprite> tile(new sprite::TiledSprite(
            kWidth, kHeight, i < 0 ? nullptr : static_cast<window::Image*>(m_images[i]), 0, 0, 0,
            0));
        return corner(*tile);
    }
    std::vector<uint32_t> filledWith(uint32_t rgb) {
        lang::TRelease<sprite::TiledSprite> tile(
            new sprite::TiledSprite(kWidth, kHeight, nullptr, 0, 0, 0, 0));
        tile->setColor(window::Color(static_cast<int>(rgb)));
        return corner(*tile);
    }

    void resizeCanvas(int w, int h) {
        frame->topLevelWindow()->setSize(w, h);
        canvas->resize(w, h);
        drain();
        ASSERT_EQ(canvas->size().width, w);
        ASSERT_EQ(canvas->size().height, h);
    }
    static std::pair<int, int> centre(PieceSprite* p) { return {p->getCenterX(), p->getCenterY()}; }
    // A new rows x cols puzzle of the first thumbnail cut from seed, up to
    // the moment play begins: the piece thread's work, on this thread.
    void cutUpToPlay(int rows, int cols, const Cut& cut, int32_t seed) {
        chooseThumbnail(0);
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
        canvas->seedFixed = true;
        canvas->fixedSeed = seed;
        options->ints["SHOWPREVIEW"] = 0;
        PieceSprite::setPieceSize(cut.pieceWidth, cut.pieceHeight);
        PieceSprite::setRotationAllowed(cut.rotation);
        PieceSprite::setPuzzleSize(rows, cols);
        canvas->startGame(jigsaw::StartDialog::kResultStart);
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        ASSERT_TRUE(canvas->newPuzzle());
    }
    std::vector<std::pair<int, int>> placesOfPieces() {
        std::vector<std::pair<int, int>> out;
        for (PieceSprite* p : pieces())
            out.emplace_back(p->getX(), p->getY());
        return out;
    }
    // The top of the highest piece; the table's top is 0.
    int highestTop() {
        int top = INT_MAX;
        for (PieceSprite* p : pieces())
            top = std::min(top, p->getY());
        return top;
    }
    // Moves p so that its centre lies at c.
    static void centreAt(PieceSprite* p, util::Point c) {
        p->setPosition(c.x - p->getHalfWidth(), c.y - p->getHalfHeight());
    }
};

// --- The stored colour and pattern --------------------------------------------

// Colours 1 to 15 are applied at start; any other stored value stays stored
// and changes nothing: the colour tile keeps the fill it was made with
// until the player chooses a colour.
TEST_F(CanvasScene, OnlyAStoredColourFrom1To15IsAppliedAtStart) {
    struct Case {
        const char* name;
        int stored;
        int applied;
    };
    const Case cases[] = {
        {"none stored", -1, 4}, {"7", 7, 7}, {"0", 0, 0}, {"16", 16, 0}, {"-3", -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storedOptions.clear();
        if (c.stored != -1) storedOptions["BACKGROUND"] = c.stored;
        rebuild();
        EXPECT_EQ(canvas->backgroundColor(), c.applied);
        EXPECT_EQ(options->ints["BACKGROUND"], c.stored == -1 ? 4 : c.stored);
        if (c.applied) {
            EXPECT_EQ(corner(*colorTile()), filledWith(gColors[c.applied]));
            EXPECT_EQ(canvas->getBackground().getRGB() & 0xFFFFFFu, gColors[c.applied]);
            continue;
        }
        EXPECT_EQ(corner(*colorTile()), tileOf(-1));
        // The first colour chosen from 1 to 15 takes effect.
        canvas->setBackgroundColor(3);
        EXPECT_EQ(canvas->backgroundColor(), 3);
        EXPECT_EQ(options->ints["BACKGROUND"], 3);
        EXPECT_EQ(corner(*colorTile()), filledWith(gColors[3]));
    }
    storedOptions.clear();
}

// Pattern 4 is none: the pattern tile is hidden and the colour shows; any
// other pattern from 1 to 5 shows the tile with its image again. Stored
// values outside 1 to 5 leave the tile as it was made, on the placeholder.
TEST_F(CanvasScene, PatternFourHidesTheTileAndTwoBringsItBackWithItsImage) {
    ASSERT_EQ(canvas->backgroundPattern(), 1);
    EXPECT_TRUE(patternTile()->visible());
    EXPECT_EQ(corner(*patternTile()), tileOf(kPattern1));

    canvas->setBackgroundColor(7);
    canvas->setBackgroundPattern(4);
    EXPECT_EQ(canvas->backgroundPattern(), 4);
    EXPECT_EQ(options->ints["BACKGROUNDPATTERN"], 4);
    EXPECT_FALSE(patternTile()->visible());
    EXPECT_EQ(canvas->backgroundColor(), 7);
    EXPECT_EQ(corner(*colorTile()), filledWith(gColors[7]));

    canvas->setBackgroundPattern(2);
    EXPECT_EQ(canvas->backgroundPattern(), 2);
    EXPECT_TRUE(patternTile()->visible());
    EXPECT_EQ(corner(*patternTile()), tileOf(kPattern2));
    ASSERT_NE(tileOf(kPattern2), tileOf(kPattern1)) << "patterns 1 and 2 look alike";

    for (int stored : {0, 6}) {
        SCOPED_TRACE(stored);
        storedOptions = {{"BACKGROUNDPATTERN", stored}};
        rebuild();
        EXPECT_EQ(canvas->backgroundPattern(), 0);
        EXPECT_EQ(options->ints["BACKGROUNDPATTERN"], stored);
        EXPECT_TRUE(patternTile()->visible());
        EXPECT_EQ(corner(*patternTile()), tileOf(kPlaceholder));
    }
    storedOptions.clear();
}

// --- The layout after a resize --------------------------------------------------

// With the start dialog up the picture is fitted to the new size, a fresh
// preview is queued, and the pieces label stays 12 pixels above the dialog.
TEST_F(CanvasScene, AResizeUnderTheStartDialogFitsThePictureAgain) {
    chooseThumbnail(0);
    ASSERT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
    auto* before = static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerPreview));
    ASSERT_NE(before, nullptr);
    ASSERT_GT(before->getWidth(), 640) << "fitted to the larger table first";
    canvas->clearEvents(window::Event::ANIMATION_FINISHED);

    resizeCanvas(800, 600);
    EXPECT_TRUE(canvas->layerShown(Canvas::LayerStartDialog));
    auto* preview = static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerPreview));
    ASSERT_NE(preview, nullptr);
    EXPECT_LE(preview->getWidth(), 640);
    EXPECT_LE(preview->getHeight(), 480);
    const int dialogHeight = startDialog()->getHeight();
    EXPECT_EQ(preview->getX(), (800 - preview->getWidth()) / 2);
    EXPECT_EQ(preview->getY(), std::max(0, (600 - dialogHeight - preview->getHeight()) / 2));
    EXPECT_EQ(queued(window::Event::ANIMATION_FINISHED), 1) << "one new cut of the preview";
    auto* label = static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerPiecesLabel));
    EXPECT_TRUE(label->visible());
    EXPECT_EQ(label->getX(), 400);
    EXPECT_EQ(label->getY(), 600 - dialogHeight - 12);
}

// Shrinking the table pulls every piece whose centre falls outside back to
// the new edge, its group with it, and lifts a piece that the gadgets now
// cover by the pause button's height.
TEST_F(CanvasScene, ShrinkingDuringPlayPullsPiecesBackAndLiftsThemFromTheGadgets) {
    startPuzzle(2, 2);
    spreadPieces();
    const int newW = 800;
    const int newH = 600;
    // A pair of which only the right piece leaves the table.
    centreAt(piece(1, 1), util::Point(770, 300));
    makeGroup({{1, 1}, {1, 2}});
    ASSERT_GT(piece(1, 2)->getCenterX(), newW);
    // A piece beyond both new edges.
    centreAt(piece(2, 2), util::Point(1000, 700));
    // A piece where the status bar will lie.
    sprite::Sprite* bar = canvas->statusBar();
    const int buttonW = canvas->pauseButton()->getWidth();
    const int buttonH = canvas->pauseButton()->getHeight();
    const util::Point underBar(newW - bar->getWidth() - buttonW - 20 + bar->getWidth() / 2,
                               newH - bar->getHeight() / 2);
    centreAt(piece(2, 1), underBar);
    ASSERT_FALSE(canvas->isPieceUnderSomething(*piece(2, 1))) << "covered before the resize";
    const int pairGap = piece(1, 2)->getX() - piece(1, 1)->getX();

    resizeCanvas(newW, newH);
    ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(canvas->table()->getWidth(), newW);
    EXPECT_EQ(bar->getY(), newH - bar->getHeight());
    EXPECT_EQ(piece(1, 2)->getCenterX(), newW);
    EXPECT_EQ(piece(1, 2)->getX() - piece(1, 1)->getX(), pairGap) << "the group moved as one";
    EXPECT_EQ(piece(1, 1)->getCenterY(), 300);
    EXPECT_EQ(centre(piece(2, 2)), std::pair(newW, newH));
    EXPECT_EQ(centre(piece(2, 1)), std::pair(underBar.x, underBar.y - buttonH));
}

// A group that a gadget covers is lifted clear of it by the pause button's
// height, but no piece of it above the table's top: a group reaching
// nearer the top is lifted only that far, and one already above it not at
// all. The group is a column of pieces whose lowest lies under the pause
// button.
TEST_F(CanvasScene, ALiftFromUnderTheGadgetsStopsAtTheTablesTop) {
    const int buttonH = canvas->pauseButton()->getHeight();
    for (int rows : {14, 15, 16}) {
        SCOPED_TRACE(testing::Message() << "a column of " << rows);
        rebuild();
        startPuzzle(rows, 2);
        spreadPieces();
        std::vector<std::pair<int, int>> column;
        for (int row = 1; row <= rows; ++row)
            column.emplace_back(row, 1);
        makeGroup(column);
        sprite::ButtonSprite* pause = canvas->pauseButton();
        PieceSprite* lowest = piece(rows, 1);
        const int dx = pause->getX() + pause->getWidth() / 2 - lowest->getCenterX();
        const int dy = pause->getY() + pause->getHeight() / 2 - lowest->getCenterY();
        lowest->moveGroupBy(dx, dy);
        ASSERT_TRUE(canvas->isPieceUnderSomething(*lowest));
        const int top = piece(1, 1)->getY();
        const std::vector<std::pair<int, int>> before = placesOfPieces();

        canvas->resizeGameArea(true);
        const int lift = std::min(buttonH, std::max(0, top));
        EXPECT_EQ(piece(1, 1)->getY(), top - lift);
        EXPECT_EQ(lowest->getY(), before[(rows - 1) * 2].second - lift) << "the group moved as one";
        EXPECT_GE(highestTop(), std::min(0, top));
    }
}

// Play begins on the table the cut laid its pieces on: without a change of
// the window's size during the cut every piece stays where the cut put it,
// those under the gadgets too.
TEST_F(CanvasScene, WithoutAResizeDuringTheCutThePiecesStayWhereTheCutPutThem) {
    struct Case {
        int w, h;
        int rows, cols;
        int pieceWidth, pieceHeight;
        bool rotation;
        int32_t seed;
    };
    const Case cases[] = {
        {1024, 768, 10, 12, 40, 30, false, 1}, {1024, 768, 6, 8, 64, 48, true, 31},
        {640, 480, 2, 3, 213, 240, false, 7},  {640, 480, 12, 16, 40, 30, false, 2024},
        {800, 600, 20, 26, 24, 18, true, -5},  {1300, 1000, 5, 7, 117, 103, false, 77},
    };
    int underGadgets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.rows << " x " << c.cols
                                        << " pieces, seed " << c.seed);
        rebuild();
        resizeCanvas(c.w, c.h);
        Cut cut;
        cut.pieceWidth = c.pieceWidth;
        cut.pieceHeight = c.pieceHeight;
        cut.rotation = c.rotation;
        cutUpToPlay(c.rows, c.cols, cut, c.seed);
        const std::vector<std::pair<int, int>> placed = placesOfPieces();
        for (PieceSprite* p : pieces())
            if (canvas->isPieceUnderSomething(*p)) ++underGadgets;
        canvas->startedGame();
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        EXPECT_TRUE(placesOfPieces() == placed) << "pieces moved as play began";
        EXPECT_GE(highestTop(), 0);
    }
    // The cases put pieces under the gadgets, where a layout would lift them.
    EXPECT_GT(underGadgets, 0);
}

// While the piece thread sets the puzzle out the game area is left as it
// was; play lays it out for the window as it is then: the gadgets at the
// new bottom, every piece's centre on the table and none above its top.
TEST_F(CanvasScene, AResizeDuringTheCutIsLaidOutWhenPlayStarts) {
    struct Case {
        int w, h;
        int rows, cols;
        int pieceWidth, pieceHeight;
        int32_t seed;
    };
    const Case cases[] = {
        {800, 600, 2, 2, 64, 48, 3},   {700, 500, 10, 12, 40, 30, 1},
        {1200, 900, 6, 8, 64, 48, 31}, {640, 480, 3, 4, 150, 120, 2024},
        {640, 480, 2, 2, 300, 240, 5}, {1024, 480, 12, 16, 40, 30, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.w << " x " << c.h << ", " << c.rows << " x "
                                        << c.cols << " pieces, seed " << c.seed);
        rebuild();
        Cut cut;
        cut.pieceWidth = c.pieceWidth;
        cut.pieceHeight = c.pieceHeight;
        chooseThumbnail(0);
        const int barX = canvas->statusBar()->getX();
        cutUpToPlay(c.rows, c.cols, cut, c.seed);

        resizeCanvas(c.w, c.h);
        EXPECT_EQ(canvas->table()->getWidth(), kWidth);
        EXPECT_EQ(canvas->statusBar()->getX(), barX);

        canvas->startedGame();
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        EXPECT_EQ(canvas->table()->getWidth(), c.w);
        EXPECT_EQ(canvas->table()->getHeight(), c.h);
        EXPECT_EQ(canvas->statusBar()->getX(),
                  c.w - canvas->statusBar()->getWidth() - canvas->pauseButton()->getWidth() - 20);
        EXPECT_EQ(canvas->pauseButton()->getY(), c.h - canvas->pauseButton()->getHeight());
        for (PieceSprite* p : pieces()) {
            EXPECT_LE(p->getCenterX(), c.w);
            EXPECT_LE(p->getCenterY(), c.h);
        }
        EXPECT_GE(highestTop(), 0);
    }
}

} // namespace
