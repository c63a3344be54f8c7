// SPDX-License-Identifier: MIT
// The start dialog built from the shipped data file: the grid its slider
// offers, its controls, and what it stores.
#include "GameMediaFixture.h"
#include "PieceTestSupport.h"
#include "ScreenTestSupport.h"
#include "base/PlatformTestSupport.h"
#include "window/GifEncoder.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "jigsaw/screens/StartDialog.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "sprite/ButtonSprite.h"
#include "util/Region.h"
#include "window/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using jigsaw::CutSmooth;
using jigsaw::CutStraight;
using jigsaw::PieceSprite;
using jigsaw::Side;
using jigsaw::StartDialog;
using lang::TRelease;
using screen_test::mouse;
using screen_test::TestCanvas;
using util::Point;
using window::Event;

// Each test gets a fresh 800 x 600 canvas with a practical area of 640 x 480, an options store in
// memory, and class-wide piece settings for a 640 x 480 picture cut smooth into 64 x 48 pieces
// with no corner skew; the dialog itself exists only once build() has run.
class StartDialogTest : public testsupport::GameMedia {
protected:
    void SetUp() override {
        GameMedia::SetUp();
        // A fatal failure in the media setup leaves the pointers null, which TearDown checks for.
        if (HasFatalFailure()) return;
        // The grid is emptied here and again in TearDown, so no pieces carry from one test to the
        // next.
        PieceSprite::setPuzzleSize(0, 0);
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setRotationAllowed(false);
        PieceSprite::gOrigWidth = 640;
        PieceSprite::gOrigHeight = 480;
        Side::setStyle(CutSmooth);
        Side::gCornerVariability = 0;
        // The style tests expect 41 or 6 after a press, so this starting value shows whether the
        // dialog set it.
        window::Graphics::setBezierSmoothness(50);
        user = new screen_test::MemoryUser();
        canvas = new TestCanvas(800, 600, user);
        // The practical area matches the picture's 640 x 480, so the picture is not scaled down.
        canvas->setPracticalSize(640, 480);
    }
    void TearDown() override {
        if (dialog) dialog->release();
        if (canvas) canvas->release();
        if (user) user->release();
        PieceSprite::setPuzzleSize(0, 0);
        GameMedia::TearDown();
    }

    // A new dialog is made on each call, so it reads the integers and stored options as they stand
    // at that moment.
    void build() {
        if (dialog) dialog->release();
        dialog = new StartDialog(canvas, images, integers);
        dialog->setPosition(50, 400);
    }
    // The ends of the knob's x range in the dialog's coordinates, as the track test compares them
    // with knob->getX().
    int sliderMin() const { return integers[20]; }
    int sliderMax() const { return integers[22]; }

    // Coordinates are relative to the dialog and are moved onto the canvas by adding its position;
    // TRelease frees the event once the handler returns.
    int press(int x, int y) {
        TRelease<Event> e(
            mouse(*canvas, Event::MOUSE_DOWN, dialog->getX() + x, dialog->getY() + y));
        return dialog->mouseDown(e);
    }
    // Sprite positions are relative to the dialog, so the sprite's centre goes through press
    // unchanged.
    int pressOn(sprite::Sprite& s) {
        return press(s.getX() + s.getWidth() / 2, s.getY() + s.getHeight() / 2);
    }
    bool move(int x, int y) {
        TRelease<Event> e(
            mouse(*canvas, Event::MOUSE_MOVE, dialog->getX() + x, dialog->getY() + y));
        return dialog->mouseMove(e);
    }
    int release(int x, int y) {
        TRelease<Event> e(mouse(*canvas, Event::MOUSE_UP, dialog->getX() + x, dialog->getY() + y));
        return dialog->mouseUp(e);
    }
    // A piece in cell (1, 1) of the current grid: it stays exactly as long
    // as the grid is not cut again.
    void plantSentinel() {
        ASSERT_GE(PieceSprite::getRows(), 1);
        // Constructing the piece is enough for getPiece to find it, so a later null means that a
        // cut dropped it.
        new PieceSprite(1, 1, 0, 0, 0, 0);
        ASSERT_NE(PieceSprite::getPiece(1, 1), nullptr);
    }
    bool sentinelStands() { return PieceSprite::getPiece(1, 1) != nullptr; }

    screen_test::MemoryUser* user = nullptr;
    TestCanvas* canvas = nullptr;
    StartDialog* dialog = nullptr;
};

// Only a picture larger than the practical area in both directions is
// fitted to it; the cells offered are at least 24 x 18 and at most 1000.
TEST_F(StartDialogTest, PictureSizeAndSliderRange) {
    struct Case {
        int width, height;
        int pictureWidth, pictureHeight;
        int maxCols, maxRows;
    };
    // For 640 x 480, 640 / 24 and 480 / 18 both round down to 26; for 960 x 468 they give 40 x 26
    // = 1040 cells, over 1000, and 38 x 25 = 950 is offered instead; 1600 x 1200 is fitted to 640
    // x 480 first.
    const Case cases[] = {
        {960, 468, 960, 468, 38, 25},
        {1600, 1200, 640, 480, 26, 26},
        {640, 480, 640, 480, 26, 26},
        {300, 900, 300, 900, 12, 50},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PieceSprite::gOrigWidth = c.width;
        PieceSprite::gOrigHeight = c.height;
        // setThumbnail with no image is what reads the new gOrig sizes into the dialog.
        dialog->setThumbnail(nullptr);
        EXPECT_EQ(dialog->getPictureWidth(), c.pictureWidth);
        EXPECT_EQ(dialog->getPictureHeight(), c.pictureHeight);
        EXPECT_EQ(dialog->getMaxCols(), c.maxCols);
        EXPECT_EQ(dialog->getMaxRows(), c.maxRows);
    }
}

namespace {

// A puzzle file whose w x h picture has no black pixel: bands of sixteen
// light colours.
void writeLightPuzzle(const std::string& path, int w, int h) {
    gifenc::Palette palette;
    // The red channel runs from 0x60 to 0x60 + 15 x 9 = 0xE7, so no entry passes the test below,
    // which counts a pixel as black only when all three channels are under 0x20.
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(0x606060u + i * 0x090A0Bu);
    gifenc::Bytes indices;
    indices.reserve(static_cast<size_t>(w) * h);
    // Diagonal bands nine pixels wide and seven high, one colour each, cycling through all
    // sixteen.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices.push_back(static_cast<uint8_t>((x / 9 + y / 7) % 16));
    gifenc::Builder gif;
    // Four bits are enough for sixteen palette indices.
    gif.header(w, h, palette)
        .image(gifenc::ImageBlock(w, h, 4, gifenc::encodeLzw(indices, 4)))
        .trailer();
    jighandler::JigWriter writer;
    writer.name = "Light";
    // The same image serves as both the thumbnail and the picture.
    writer.thumbnail = gif.bytes();
    writer.picture = gif.bytes();
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;
}

} // namespace

// The grid is laid over the picture the pieces are cut from, fitted to the
// practical size of the canvas: at no knob position does it reach past
// that picture, and the pieces of a cut whose grid reaches the picture's
// edge show nothing but the picture. The sizes are those where a size
// worked out apart from the pieces' came out a pixel larger.
TEST_F(StartDialogTest, TheGridLiesOnThePictureThePiecesAreCutFrom) {
    struct Case {
        int canvasWidth, canvasHeight;
        int width, height;
    };
    const Case cases[] = {
        {1024, 768, 830, 664}, {1024, 768, 2000, 1600}, {1024, 768, 900, 1200},
        {640, 480, 768, 495},  {1024, 768, 1600, 1200}, {640, 480, 1000, 700},
    };
    PieceSettings keep;
    testsupport::TempFolder tmp;
    build();
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " on a canvas of "
                                        << c.canvasWidth << " x " << c.canvasHeight);
        // A file of its own each: a picture read before is not read again.
        const std::string path = tmp / ("light" + std::to_string(file++) + ".jig");
        writeLightPuzzle(path, c.width, c.height);
        int practicalWidth = 0;
        int practicalHeight = 0;
        // The practical area is worked out from the canvas size, and start then scales the picture
        // to it.
        jigsaw::JigsawCanvas::practicalSize(c.canvasWidth, c.canvasHeight, practicalWidth,
                                            practicalHeight);
        canvas->setPracticalSize(practicalWidth, practicalHeight);
        PieceSprite::start(lang::String(path.c_str()), practicalWidth, practicalHeight);
        dialog->setThumbnail(nullptr);
        // The scaled picture is the one the pieces are cut from, so the dialog's picture size must
        // equal it.
        const int pictureWidth = PieceSprite::getScaledWidth();
        const int pictureHeight = PieceSprite::getScaledHeight();
        EXPECT_EQ(dialog->getPictureWidth(), pictureWidth);
        EXPECT_EQ(dialog->getPictureHeight(), pictureHeight);

        // Every position, and the one of fewest pieces among those whose
        // grid reaches furthest towards the picture's right or bottom edge.
        int beyond = 0;
        int knob = -1;
        int furthest = INT_MIN;
        int fewest = INT_MAX;
        for (int x = sliderMin(); x <= sliderMax(); ++x) {
            dialog->piecesFromSlider(x);
            const int rows = PieceSprite::getRows();
            const int cols = PieceSprite::getCols();
            // How far the grid overhangs the picture, in pixels, in the worse direction: 0 means
            // it ends exactly on an edge, and a negative value means it stops short of both; for
            // instance, 10 columns of 64 on a 640-wide picture give 0.
            const int reach = std::max(cols * PieceSprite::getPieceWidth() - pictureWidth,
                                       rows * PieceSprite::getPieceHeight() - pictureHeight);
            if (reach > 0) ++beyond;
            // On a tie the grid with fewer pieces is kept; between equal counts the first one
            // stays.
            if (reach > furthest || (reach == furthest && rows * cols < fewest)) {
                furthest = reach;
                fewest = rows * cols;
                knob = x;
            }
        }
        EXPECT_EQ(beyond, 0) << "knob positions whose grid reaches past the picture";
        // At least one position must put the grid exactly on an edge, so that the edge really gets
        // tested.
        EXPECT_EQ(furthest, 0) << "no knob position puts the grid on the picture's edge";

        // That cut, with its images.
        dialog->piecesFromSlider(knob);
        const int rows = PieceSprite::getRows();
        const int cols = PieceSprite::getCols();
        const int pieceWidth = PieceSprite::getPieceWidth();
        const int pieceHeight = PieceSprite::getPieceHeight();
        cutPuzzle(rows, cols, 5);
        // A piece's image starts maxLobe pixels left of and above its cell, and the mapping below
        // subtracts that margin.
        const int margin = PieceSprite::getMaxLobe();
        int outside = 0;
        int black = 0;
        for (int row = 1; row <= rows; ++row) {
            for (int col = 1; col <= cols; ++col) {
                lang::TRelease<window::Image> image(PieceSprite::getPiece(row, col)->makeImage());
                ASSERT_NE(static_cast<window::Image*>(image), nullptr);
                for (int y = 0; y < image->getHeight(); ++y) {
                    for (int x = 0; x < image->getWidth(); ++x) {
                        const uint32_t p = pixelAt(*image, x, y);
                        // Fully transparent pixels are not part of the piece and are skipped.
                        if (p >> 24 == 0) continue;
                        // Maps an image pixel onto the picture: with pieces 64 wide and a margin
                        // of 10, x = 0 in column 2 lands at 0 - 10 + 64 = 54.
                        const int px = x - margin + (col - 1) * pieceWidth;
                        const int py = y - margin + (row - 1) * pieceHeight;
                        if (px < 0 || py < 0 || px >= pictureWidth || py >= pictureHeight)
                            ++outside;
                        if ((p >> 16 & 0xFF) < 0x20 && (p >> 8 & 0xFF) < 0x20 && (p & 0xFF) < 0x20)
                            ++black;
                    }
                }
            }
        }
        EXPECT_EQ(outside, 0) << "piece pixels shown beyond the picture, " << rows << " x " << cols
                              << " pieces of " << pieceWidth << " x " << pieceHeight;
        EXPECT_EQ(black, 0) << "black piece pixels on a picture without black";
        // The pieces are dropped before the next case cuts its own.
        PieceSprite::releasePieces();
    }
}

// A 640 x 480 picture on a slider from 100 to 300: a step of 8 pixels per
// row.
TEST_F(StartDialogTest, KnobPositionsGiveTheWorkedGrids) {
    integers[20] = 100;
    integers[22] = 300;
    build();
    dialog->setThumbnail(nullptr);
    struct Case {
        int knob;
        int rows, cols, pieceWidth, pieceHeight;
    };
    // Rows rise by one for every 8 knob pixels, starting from 2: (124 - 100) / 8 = 3 gives 5.
    // Piece sizes are the picture divided by the grid, rounded down: 640 / 3 = 213 and 480 / 2 =
    // 240; 640 / 18 = 35 and 480 / 14 = 34.
    const Case cases[] = {
        {100, 2, 3, 213, 240},
        {124, 5, 7, 91, 96},
        {300, 27, 37, 17, 17},
        {200, 14, 18, 35, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        dialog->piecesFromSlider(c.knob);
        EXPECT_EQ(PieceSprite::getRows(), c.rows);
        EXPECT_EQ(PieceSprite::getCols(), c.cols);
        EXPECT_EQ(PieceSprite::getPieceWidth(), c.pieceWidth);
        EXPECT_EQ(PieceSprite::getPieceHeight(), c.pieceHeight);
        EXPECT_EQ(user->values["PIECES"], c.knob) << "the knob's position, not a count";
    }
}

TEST_F(StartDialogTest, OnlyAChangedGridIsCutAgain) {
    integers[20] = 100;
    integers[22] = 300;
    build();
    dialog->setThumbnail(nullptr);
    // Knob 124 gives 5 rows, as in the test above.
    dialog->piecesFromSlider(124);
    plantSentinel();
    // An odd value that stays only if the skew is not applied again.
    Side::gCornerVariability = 777;
    user->writes.clear();

    // (131 - 100) / 8 is still 3, so the grid keeps its 5 rows: only the position is stored and
    // nothing is cut.
    dialog->piecesFromSlider(131);
    EXPECT_EQ(user->writes, std::vector<std::string>{"PIECES"});
    EXPECT_TRUE(sentinelStands());
    EXPECT_EQ(Side::gCornerVariability, 777);

    // (132 - 100) / 8 = 4 adds a row, so the grid is cut again and the skew recomputed: pieces 480
    // / 6 = 80 high give (80 / 4 - 2) / 2 = 9.
    dialog->piecesFromSlider(132);
    EXPECT_EQ(PieceSprite::getRows(), 6);
    EXPECT_FALSE(sentinelStands());
    EXPECT_EQ(Side::gCornerVariability, (480 / 6 / 4 - 2) / 2) << "the skew follows the new height";
    // SKEW holds the skew level, 1 at the start, not the variability it produces.
    EXPECT_EQ(user->values["SKEW"], 1);

    // setThumbnail cuts afresh even for the same grid.
    plantSentinel();
    dialog->setThumbnail(nullptr);
    EXPECT_FALSE(sentinelStands());
}

// A press on the track beside the knob centres the knob on the pointer,
// within the track; a press on the knob starts a drag that moves nothing
// until the pointer does.
TEST_F(StartDialogTest, TrackPressesAndDrags) {
    build();
    dialog->setThumbnail(nullptr);
    sprite::Sprite* knob = dialog->knob();
    // Half the knob's width, since a track press centres the knob on the pointer.
    const int half = knob->getWidth() / 2;
    const int y = dialog->track().y + dialog->track().height / 2;
    ASSERT_EQ(knob->getX(), (sliderMin() + sliderMax()) / 2) << "no stored position: the middle";
    struct Case {
        int pointer;
        int knobX;
    };
    // The cases run in order, each starting from where the last one left the knob; the second
    // clamps at the left end and the third at the right.
    const Case cases[] = {
        {sliderMin() + 40, sliderMin() + 40 - half},
        {sliderMin() + 1, sliderMin()},
        {dialog->track().x + dialog->track().width - 1, sliderMax()},
        {sliderMax() - 30, sliderMax() - 30 - half},
    };
    int clicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        // A pointer on the knob would start a drag instead of a track press.
        ASSERT_FALSE(knob->getBounding()->inside(c.pointer, y)) << "beside the knob";
        EXPECT_EQ(press(c.pointer, y), 0);
        EXPECT_EQ(canvas->clicks(), ++clicks);
        EXPECT_EQ(knob->getX(), c.knobX);
        // PIECES stores the knob's x, the same number the slider range uses.
        EXPECT_EQ(user->values["PIECES"], c.knobX);
        EXPECT_FALSE(dialog->isDragging());
    }

    const int start = knob->getX();
    // The knob is grabbed 3 pixels in and then keeps that offset from the pointer.
    const int grab = start + 3;
    EXPECT_EQ(press(grab, y), 0);
    EXPECT_TRUE(dialog->isDragging());
    EXPECT_EQ(knob->getX(), start);
    // Vertical motion is ignored; the knob follows the pointer's x change of -50.
    EXPECT_TRUE(move(grab - 50, y + 100));
    EXPECT_EQ(knob->getX(), start - 50);
    EXPECT_TRUE(move(grab + 5000, y));
    EXPECT_EQ(knob->getX(), sliderMax());
    // Released far outside the window: the drag ends there all the same.
    EXPECT_EQ(release(-5000, -5000), 0);
    EXPECT_FALSE(dialog->isDragging());
    // The release position counts as a last move: x = -5000 clamps to the left end, and that is
    // the value stored.
    EXPECT_EQ(knob->getX(), sliderMin());
    EXPECT_EQ(user->values["PIECES"], sliderMin());
    move(grab, y);
    EXPECT_EQ(knob->getX(), sliderMin()) << "no drag after the release";
}

TEST_F(StartDialogTest, PressesAnswerTheirCodes) {
    build();
    // Each of these presses plays one click.
    EXPECT_EQ(pressOn(*dialog->startButton()), StartDialog::kResultStart);
    EXPECT_EQ(pressOn(*dialog->backButton()), StartDialog::kResultBack);
    EXPECT_EQ(canvas->clicks(), 2);

    // The hover-only button and the decoration around the controls take no
    // press.
    EXPECT_EQ(pressOn(*dialog->hoverButton()), 0);
    // A point near the bottom middle lies on the decoration, not on any control.
    EXPECT_EQ(press(dialog->getWidth() / 2, dialog->getHeight() - 12), 0);
    EXPECT_EQ(canvas->clicks(), 2);
    // The hover-only button does react to the pointer.
    const Point over = screen_test::opaquePoint(*dialog->hoverButton());
    ASSERT_GE(over.x, 0);
    EXPECT_TRUE(move(over.x, over.y));
    // Frame 1 is the hovered look.
    EXPECT_EQ(dialog->hoverButton()->getFrame(), 1);
    // Over the decoration nothing reacts, so the move answers false.
    EXPECT_FALSE(move(dialog->getWidth() / 2, dialog->getHeight() - 12));
}

TEST_F(StartDialogTest, RotationToggleStoresItsChoiceWithoutCutting) {
    build();
    dialog->setThumbnail(nullptr);
    plantSentinel();
    // Rotation starts off, as SetUp leaves it, so the presses turn it on, off and on again.
    EXPECT_FALSE(dialog->rotationMark()->visible());
    for (bool allowed : {true, false, true}) {
        SCOPED_TRACE(allowed);
        user->writes.clear();
        EXPECT_EQ(pressOn(*dialog->rotationButton()), StartDialog::kResultRotation);
        EXPECT_EQ(PieceSprite::getRotationAllowed(), allowed);
        EXPECT_EQ(dialog->rotationMark()->visible(), allowed);
        // Only the rotation option is written; the grid is neither stored nor cut, as the sentinel
        // shows afterwards.
        EXPECT_EQ(user->writes, std::vector<std::string>{"ROTATION"});
        EXPECT_EQ(user->values["ROTATION"], allowed ? 1 : 0);
    }
    EXPECT_EQ(canvas->clicks(), 3);
    EXPECT_TRUE(sentinelStands());
}

// The corner skew depends on the cut style, so choosing a style re-applies
// it: on pieces 48 high, straight full skew 21, smooth full skew 10.
TEST_F(StartDialogTest, CutStyleReappliesTheSkew) {
    build();
    ASSERT_EQ(PieceSprite::getPieceHeight(), 48);
    EXPECT_EQ(Side::gStyle, CutSmooth) << "every dialog begins smooth";
    EXPECT_EQ(dialog->getSkew(), 1);
    // The three skew buttons are numbered from Skew0, so c.press - Skew0 picks 0 to 2.
    enum Press { Smooth, Straight, Skew0, Skew1, Skew2 };
    struct Case {
        Press press;
        jigsaw::CutStyleT style;
        int skew;
        int variability;
    };
    // Each press keeps the other choice: a style press keeps the skew, and a skew press keeps the
    // style. Skew 1 is half the full skew, rounded down: 21 / 2 = 10 and 10 / 2 = 5. The smooth 10
    // fits the grid test's rule, 48 / 4 - 2.
    const Case cases[] = {
        {Skew2, CutSmooth, 2, 10},   {Straight, CutStraight, 2, 21}, {Skew1, CutStraight, 1, 10},
        {Smooth, CutSmooth, 1, 5},   {Skew0, CutSmooth, 0, 0},       {Straight, CutStraight, 0, 0},
        {Skew2, CutStraight, 2, 21}, {Smooth, CutSmooth, 2, 10},
    };
    int clicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press " << c.press << ", skew " << c.skew);
        sprite::ButtonSprite* button = c.press == Smooth     ? dialog->smoothButton()
                                       : c.press == Straight ? dialog->straightButton()
                                                             : dialog->skewButton(c.press - Skew0);
        EXPECT_EQ(pressOn(*button), 0);
        EXPECT_EQ(canvas->clicks(), ++clicks);
        EXPECT_EQ(Side::gStyle, c.style);
        // Any press sets the curve smoothness to 41, away from the 50 set in SetUp.
        EXPECT_EQ(window::Graphics::getBezierSmoothness(), 41);
        EXPECT_EQ(dialog->getSkew(), c.skew);
        EXPECT_EQ(Side::gCornerVariability, c.variability);
        EXPECT_EQ(user->values["SKEW"], c.skew);
        // The selected frame is 2.
        EXPECT_EQ(dialog->smoothButton()->getFrame(), c.style == CutSmooth ? 2 : 0);
        EXPECT_EQ(dialog->straightButton()->getFrame(), c.style == CutStraight ? 2 : 0);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(dialog->skewButton(n)->getFrame(), n == c.skew ? 2 : 0);
    }
    // Jagged sets a smoothness of 6 and keeps the skew of 10 that the last case left.
    dialog->setJagged();
    EXPECT_EQ(window::Graphics::getBezierSmoothness(), 6);
    EXPECT_EQ(Side::gCornerVariability, 10);
}

// A stored position far off the track is taken to its nearer end, and no
// picture or slider, however small, gives an empty grid.
TEST_F(StartDialogTest, FarOffPositionsAndTinyPicturesStillGiveAGrid) {
    // Positions far beyond the track, on either side.
    for (int stored : {-100000, 100000}) {
        SCOPED_TRACE(stored);
        user->values["PIECES"] = stored;
        build();
        const int end = stored < 0 ? sliderMin() : sliderMax();
        EXPECT_EQ(dialog->knob()->getX(), end);
        dialog->setThumbnail(nullptr);
        // setThumbnail writes the clamped position back in place of the stored one.
        EXPECT_EQ(user->values["PIECES"], end);
        EXPECT_GE(PieceSprite::getRows(), 2);
        EXPECT_GE(PieceSprite::getCols(), 2);
    }

    struct Case {
        int width, height;
        int sliderMin, sliderMax;
        int knob;
    };
    // The cases include a picture of zero size, a slider with both ends at 100, and knobs far
    // outside the slider's range.
    const Case cases[] = {
        {30, 20, 100, 300, 300},    {1, 1, 100, 300, 300},     {0, 0, 100, 300, 200},
        {640, 480, 100, 100, 100},  {640, 480, 100, 110, 110}, {640, 480, 100, 300, -5000},
        {640, 480, 100, 300, 5000}, {5000, 3, 100, 300, 300},  {3, 5000, 100, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << ", slider " << c.sliderMin << " to "
                     << c.sliderMax << ", knob " << c.knob);
        integers[20] = c.sliderMin;
        integers[22] = c.sliderMax;
        // With no stored position, the knob starts from the middle of the slider.
        user->values.erase("PIECES");
        PieceSprite::gOrigWidth = c.width;
        PieceSprite::gOrigHeight = c.height;
        build();
        dialog->setThumbnail(nullptr);
        dialog->piecesFromSlider(c.knob);
        // Whatever the input, the grid has at least one row and one column, and pieces at least
        // one pixel each way.
        EXPECT_GE(PieceSprite::getRows(), 1);
        EXPECT_GE(PieceSprite::getCols(), 1);
        EXPECT_GE(PieceSprite::getPieceWidth(), 1);
        EXPECT_GE(PieceSprite::getPieceHeight(), 1);
    }
}

// Shown, the dialog rises from just below the canvas to rest on its bottom
// edge in 8 frames, centred.
TEST_F(StartDialogTest, SlidesInFromTheBottomEdge) {
    build();
    // Hiding and then showing starts the slide from a hidden dialog, whatever state build left it
    // in.
    dialog->show(false);
    dialog->show(true);
    // Centred on the 800-wide canvas.
    const int x = (800 - dialog->getWidth()) / 2;
    EXPECT_TRUE(dialog->visible());
    EXPECT_EQ(dialog->getX(), x);
    // The top starts at 600, the canvas's bottom edge, so the dialog is just out of sight.
    EXPECT_EQ(dialog->getY(), 600);
    const int rest = 600 - dialog->getHeight();
    int last = 600;
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        util::RectangleNM rect;
        util::Region region;
        dialog->nextFrame(0, rect, region);
        EXPECT_EQ(dialog->getX(), x);
        // Frames 1 to 7 rise strictly and stay above the resting place; frames 8 to 10 hold it.
        if (frame < 8) {
            EXPECT_LT(dialog->getY(), last);
            EXPECT_GT(dialog->getY(), rest);
        } else {
            EXPECT_EQ(dialog->getY(), rest);
        }
        last = dialog->getY();
    }
    dialog->show(false);
    EXPECT_FALSE(dialog->visible());
}
