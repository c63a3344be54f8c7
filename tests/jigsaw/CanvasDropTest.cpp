// SPDX-License-Identifier: MIT
// Carrying and dropping: when a release lays the group down, where a group
// that left the table or lies under a gadget goes, the edges-only view,
// scattering, how joined groups are stacked, the screen update after a drop
// onto the raised reference picture, and the completion of the puzzle by
// the last join.
#include "CanvasFixture.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "lang/TRelease.h"
#include "sprite/AnimateSprite.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace canvas_test;

// The time of the presses; the releases are timed from it.
constexpr int32_t kPressBase = 100000;

class CanvasDrop : public CanvasFixture {
public:
    // A 2 x 2 puzzle with (1, 1) alone in the middle of the table and the
    // others far to its right, so that no carry of (1, 1) by a few dozen
    // pixels can join it to anything.
    void loneCorner() {
        startPuzzle(2, 2);
        piece(1, 1)->setPosition(400, 300);
        piece(1, 2)->setPosition(760, 40);
        piece(2, 1)->setPosition(760, 240);
        piece(2, 2)->setPosition(760, 440);
    }
    // A grip on p from which the pointer can go dx to the left and stay on
    // the table.
    util::Point gripRightOf(PieceSprite* p, int dx) {
        for (int y = p->getY() + 2; y < p->getY() + p->getHeight(); y += 3)
            for (int x = p->getX() + p->getWidth() - 3; x - dx >= 0 && x > p->getX(); x -= 3)
                if (p->hittestImage(x, y)) return util::Point(x, y);
        ADD_FAILURE() << "no grip " << dx << " from the table's edge";
        return util::Point(-1, -1);
    }
    // The cells of rows r0..r1 and columns c0..c1, row by row.
    static std::vector<std::pair<int, int>> block(int r0, int c0, int r1, int c1) {
        std::vector<std::pair<int, int>> out;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                out.emplace_back(r, c);
        return out;
    }
    // Where p's group lies in the stack: the indices of its pieces among
    // the table's pieces, lowest first.
    std::vector<int> stackPlaces(PieceSprite* p) {
        std::vector<int> out;
        std::vector<PieceSprite*> order = stacking();
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->getGroup() == p->getGroup()) out.push_back(static_cast<int>(i));
        return out;
    }
    static bool contiguous(const std::vector<int>& places) {
        for (size_t i = 1; i < places.size(); ++i)
            if (places[i] != places[i - 1] + 1) return false;
        return true;
    }

    // The canvas's off-screen pixels inside r, row by row.
    std::vector<uint32_t> shown(const util::RectangleNM& r) {
        window::Image* image = canvas->offscreenImage();
        const uint8_t* base = image->getImageBuffer();
        const size_t stride = static_cast<size_t>(image->getImageBufferWidth());
        std::vector<uint32_t> out;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(base + y * stride)[x]);
        return out;
    }
    // A frame and its screen update, with the event handled between them
    // as the input thread may handle it, then the next frame and update,
    // which take in what the event changed.
    void update(const std::function<void()>& event = nullptr) {
        canvas->nextFrame();
        if (event) event();
        canvas->redraw();
        canvas->nextFrame();
        canvas->redraw();
    }
    // What a redraw of the whole canvas shows inside r.
    std::vector<uint32_t> redrawnWhole(const util::RectangleNM& r) {
        canvas->changed(nullptr);
        canvas->redraw();
        return shown(r);
    }
};

// --- When a release lays the group down ------------------------------------------------

// More than 50 pixels from the press, or more than 550 ms after it; closer
// and sooner the group stays in hand for a second click.
TEST_F(CanvasDrop, ABriefShortCarryStaysInHand) {
    struct Case {
        int dx, dy, ms;
        bool dropped;
    };
    const Case cases[] = {
        {50, 0, 550, false}, {0, -50, 0, false}, {-30, -40, 550, false}, {0, 0, 0, false},
        {51, 0, 0, true},    {0, 0, 551, true},  {-36, -36, 0, true},    {-51, 0, 550, true},
    };
    loneCorner();
    PieceSprite* p = piece(1, 1);
    int32_t t = kPressBase;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " after " << c.ms << " ms");
        p->setPosition(400, 300);
        const util::Point g = grip(p);
        press(g, t);
        ASSERT_EQ(canvas->state(), Canvas::StateDragging);
        const util::Point to(g.x + c.dx, g.y + c.dy);
        drag(to);
        release(to, t + c.ms);
        EXPECT_EQ(canvas->state(), c.dropped ? Canvas::StatePlaying : Canvas::StateDragging);
        EXPECT_EQ(canvas->carried(), c.dropped ? nullptr : p);
        EXPECT_EQ(p->hasShadow(), !c.dropped);
        // A second click puts a group still in hand down.
        if (!c.dropped) release(to, t + 5000);
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        t += 10000;
    }
}

// --- Where a dropped group goes ----------------------------------------------------------

// A group dropped more than a quarter of a piece beyond the left edge comes
// back so that its bounds start at x = 0; a quarter or less stays.
TEST_F(CanvasDrop, PulledBackFromTheLeftEdge) {
    loneCorner();
    PieceSprite* p = piece(1, 1);
    const int quarter = p->getWidth() / 4;
    for (int beyond : {quarter + 1, quarter + 40, quarter}) {
        SCOPED_TRACE(testing::Message() << beyond << " pixels beyond the edge");
        p->setPosition(400, 300);
        // Carried left until its actual bounds start that far beyond the
        // edge, with the pointer still on the table.
        const int dx = p->getActualBounds().x + beyond;
        const util::Point g = gripRightOf(p, dx);
        const util::Point to(g.x - dx, g.y);
        press(g, kPressBase);
        drag(to);
        ASSERT_EQ(p->getActualBounds().x, -beyond);
        release(to, kPressBase + 1000);
        EXPECT_EQ(p->getActualBounds().x, beyond > quarter ? 0 : -beyond);
    }
}

// A group whose middle lands under the status bar is lifted by the pause
// button's height until it is clear; under a gadget that covers the
// table's whole height the lift ends with the group still on the table.
TEST_F(CanvasDrop, LiftedFromUnderAGadgetButNotOffTheTable) {
    loneCorner();
    PieceSprite* p = piece(1, 1);
    sprite::Sprite* bar = canvas->statusBar();
    const int lift = canvas->pauseButton()->getHeight();
    auto dropWithMiddleAt = [&](int cx, int cy) {
        p->setPosition(400, 300);
        const util::Point g = grip(p);
        const util::Point to(g.x + cx - p->getCenterX(), g.y + cy - p->getCenterY());
        press(g, kPressBase);
        drag(to);
        ASSERT_EQ(p->getCenterY(), cy);
        release(to, kPressBase + 1000);
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    };
    {
        SCOPED_TRACE("the status bar");
        const int cx = bar->getX() + bar->getWidth() / 2;
        const int cy = bar->getY() + bar->getHeight() / 2;
        dropWithMiddleAt(cx, cy);
        EXPECT_FALSE(canvas->isPieceUnderSomething(*p));
        EXPECT_EQ((cy - p->getCenterY()) % lift, 0);
        EXPECT_LT(p->getCenterY(), bar->getY());
        EXPECT_GE(p->getCenterY(), bar->getY() - lift);
    }
    {
        SCOPED_TRACE("a gadget as high as the table");
        lang::TRelease<window::Image> tall(new window::Image(bar->getWidth(), kHeight, 1, false));
        bar->setImage(tall);
        bar->setPosition(bar->getX(), 0);
        const int cx = bar->getX() + bar->getWidth() / 2;
        dropWithMiddleAt(cx, kHeight / 2);
        EXPECT_GE(p->getCenterY(), 0);
        EXPECT_LT(p->getCenterY(), lift);
    }
}

// --- Edges only, scattering ----------------------------------------------------------------

TEST_F(CanvasDrop, EdgesOnlyHidesInnerPiecesNotJoinedToTheBorder) {
    startPuzzle(4, 4);
    spreadPieces();
    makeGroup({{1, 2}, {2, 2}});
    makeGroup({{2, 3}, {3, 3}});
    EXPECT_TRUE(key('e'));
    EXPECT_TRUE(canvas->edgesOnly());
    for (PieceSprite* p : pieces()) {
        SCOPED_TRACE(testing::Message() << "piece " << p->getRow() << ", " << p->getCol());
        const bool inner = !p->isEdgePiece();
        // (2, 2) is joined to the border piece (1, 2); (2, 3) and (3, 3)
        // only to each other; (3, 2) to nothing.
        const bool shown = !inner || (p->getRow() == 2 && p->getCol() == 2);
        EXPECT_EQ(p->visible(), shown);
    }
    EXPECT_TRUE(key('E'));
    EXPECT_FALSE(canvas->edgesOnly());
    for (PieceSprite* p : pieces())
        EXPECT_TRUE(p->visible());
    // The pieces shown again come to the front, above those left shown.
    std::vector<PieceSprite*> order = stacking();
    EXPECT_FALSE(order.back()->isEdgePiece());
}

// Every loose piece glides to a place on the table clear of the gadgets,
// also when a gadget is as high as the table; the joined ones stay put.
TEST_F(CanvasDrop, ScatterLeavesEveryConnectedPieceWhereItIs) {
    startPuzzle(3, 3);
    spreadPieces();
    makeGroup({{1, 1}, {1, 2}, {2, 2}});
    std::vector<std::pair<int, int>> joined;
    for (PieceSprite* p : groupOf(piece(1, 1)))
        joined.emplace_back(p->getX(), p->getY());
    sprite::Sprite* bar = canvas->statusBar();
    lang::TRelease<window::Image> tall(new window::Image(bar->getWidth(), kHeight, 1, false));
    for (bool tallGadget : {false, true}) {
        SCOPED_TRACE(tallGadget ? "a gadget as high as the table" : "the gadgets as they are");
        if (tallGadget) {
            bar->setImage(tall);
            bar->setPosition(bar->getX(), 0);
        }
        for (int round = 0; round < 5; ++round) {
            EXPECT_TRUE(key('x'));
            int gliding = 0;
            for (PieceSprite* p : pieces()) {
                if (p->isConnected()) continue;
                ++gliding;
                const int x = p->getDestinationX();
                const int y = p->getDestinationY();
                EXPECT_GE(x, 0);
                EXPECT_LE(x, kWidth - 2 * p->getHalfWidth());
                EXPECT_GE(y, 0);
                EXPECT_LE(y, kHeight - 2 * p->getHalfHeight());
                if (!tallGadget) {
                    EXPECT_FALSE(canvas->isLocationUnderSomething(x, y));
                }
            }
            EXPECT_EQ(gliding, 6);
            settle();
            std::vector<std::pair<int, int>> after;
            for (PieceSprite* p : groupOf(piece(1, 1)))
                after.emplace_back(p->getX(), p->getY());
            EXPECT_EQ(after, joined);
        }
    }
}

// --- Onto the raised reference picture ------------------------------------------------

// The reference picture raised above the pieces, by the menu (hidden and
// shown again, with edges only on as well) or by a click on it: a group
// dropped onto it is updated on the screen exactly as a redraw of the
// whole table draws it, whichever lies on top. A piece alone comes to the
// front and lies on the picture; a group of ten goes down above the
// anchor, beneath the picture.
TEST_F(CanvasDrop, ADropOntoTheRaisedPictureIsUpdatedAsTheWholeTableIsDrawn) {
    struct Case {
        const char* name;
        bool raisedByClick;
        bool groupOfTen;
    };
    const Case cases[] = {
        {"by the menu, a piece", false, false},
        {"by the menu, a group of ten", false, true},
        {"by a click, a piece", true, false},
        {"by a click, a group of ten", true, true},
    };
    Cut cut;
    cut.picture = true;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) rebuild();
        first = false;
        startPuzzle(3, 6, cut);
        spreadPieces(400, 300);
        PieceSprite* p = piece(c.groupOfTen ? 1 : 3, c.groupOfTen ? 1 : 6);
        if (c.groupOfTen) makeGroup(block(1, 1, 2, 5));
        jigsaw::PictureSprite* picture = canvas->referencePicture();
        ASSERT_TRUE(picture->visible());
        canvas->changed(nullptr);
        update();
        int32_t t = kPressBase;
        if (c.raisedByClick) {
            const util::Point on(picture->getX() + picture->getWidth() / 2,
                                 picture->getY() + picture->getHeight() / 2);
            update([&] { press(on, t); });
            ASSERT_EQ(canvas->state(), Canvas::StateDraggingPicture);
            update([&] { release(on, t + 1000); });
            t += 10000;
        } else {
            for (int shownAfter : {0, 1}) {
                update([&] { press(at(menu(), menu()->tab())); });
                for (int i = 0; i < menu()->glideFrames() + 12; ++i)
                    update();
                update([&] { press(at(menu(), menu()->item(4))); });
                ASSERT_EQ(picture->visible(), shownAfter == 1);
            }
            update([&] { key('E'); });
            ASSERT_TRUE(canvas->edgesOnly());
        }
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        jigsaw::BackgroundSprite* table = canvas->table();
        auto aboveEveryPiece = [&] {
            bool above = false;
            for (int i = 0; i < table->getChildCount(); ++i) {
                sprite::SpriteBase* child = table->elementAt(i);
                if (child == picture) above = true;
                if (child->typeof(PieceSprite::type())) above = false;
            }
            return above;
        };
        ASSERT_TRUE(aboveEveryPiece());
        const util::RectangleNM area(*picture->getBounding());
        const std::vector<uint32_t> before = redrawnWhole(area);

        // Picked up, carried in steps onto the picture and let go there.
        const util::Point g = grip(p);
        const util::Point to(g.x + area.x + 20 - p->getX(), g.y + area.y + 20 - p->getY());
        update([&] { press(g, t); });
        ASSERT_EQ(canvas->state(), Canvas::StateDragging);
        for (int i = 1; i <= 6; ++i)
            update(
                [&] { drag(util::Point(g.x + (to.x - g.x) * i / 6, g.y + (to.y - g.y) * i / 6)); });
        update([&] { release(to, t + 1000); });
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
        ASSERT_EQ(p->getX(), area.x + 20);
        EXPECT_EQ(aboveEveryPiece(), c.groupOfTen);
        update([&] { move(kWidth - 10, kHeight / 2); });

        const std::vector<uint32_t> updated = shown(area);
        EXPECT_TRUE(updated == redrawnWhole(area)) << "the update differs from a whole redraw";
        // On the picture, the piece shows where it is opaque; beneath it,
        // nothing of the group shows.
        int covered = 0;
        int differing = 0;
        for (int y = p->getY(); y < p->getY() + p->getHeight(); ++y)
            for (int x = p->getX(); x < p->getX() + p->getWidth(); ++x) {
                if (!area.inside(x, y) || !p->hittestImage(x, y)) continue;
                const size_t k = static_cast<size_t>(y - area.y) * area.width + (x - area.x);
                ++covered;
                if (updated[k] != before[k]) ++differing;
            }
        ASSERT_GT(covered, 100);
        if (c.groupOfTen)
            EXPECT_EQ(differing, 0);
        else
            EXPECT_GT(differing, covered / 2);
    }
}

// --- Stacking ----------------------------------------------------------------------------

// Two pairs joined make a group of 4, which comes to the front, above a
// loose piece put on top before.
TEST_F(CanvasDrop, AGroupOfFourComesToTheFront) {
    startPuzzle(4, 4);
    spreadPieces();
    makeGroup({{1, 1}, {1, 2}});
    makeGroup({{2, 1}, {2, 2}});
    canvas->table()->add(piece(4, 4));
    carryTo(piece(2, 1), piece(1, 1));
    ASSERT_EQ(piece(2, 1)->getGroup(), piece(1, 1)->getGroup());
    const std::vector<int> places = stackPlaces(piece(1, 1));
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places.front(), 16 - 4);
    EXPECT_TRUE(contiguous(places));
}

// Early in a puzzle (the largest group still 10) a group of 5 lies
// directly above the piece it joined, below a loose piece on top.
TEST_F(CanvasDrop, AMiddleGroupGoesDirectlyAboveTheCandidate) {
    startPuzzle(4, 4);
    spreadPieces(150, 300);
    piece(1, 1)->setPosition(200, 20);
    makeGroup(block(1, 1, 1, 4));
    canvas->table()->add(piece(4, 4));
    ASSERT_EQ(canvas->largestGroup(), 10);
    carryTo(piece(2, 1), piece(1, 1));
    ASSERT_EQ(piece(2, 1)->getGroup(), piece(1, 1)->getGroup());
    const std::vector<int> places = stackPlaces(piece(1, 1));
    ASSERT_EQ(places.size(), 5u);
    EXPECT_TRUE(contiguous(places));
    std::vector<PieceSprite*> order = stacking();
    // The candidate lowest, the rest of its new group right above it.
    EXPECT_EQ(order[places[0]], piece(1, 1));
    EXPECT_EQ(order.back(), piece(4, 4));
    EXPECT_EQ(canvas->largestGroup(), 10);
}

// The first group of 10 goes directly above the anchor: below every other
// piece.
TEST_F(CanvasDrop, TheFirstGroupOfTenGoesToTheBottom) {
    startPuzzle(4, 4);
    spreadPieces(150, 300);
    piece(1, 1)->setPosition(200, 20);
    makeGroup(block(1, 1, 3, 3));
    carryTo(piece(1, 4), piece(1, 3));
    ASSERT_EQ(piece(1, 4)->getGroup(), piece(1, 1)->getGroup());
    EXPECT_EQ(stackPlaces(piece(1, 1)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(canvas->largestGroup(), 10);
}

// Later, with a group of 15 on the table, a group of 12 goes directly
// above the piece it joined, not to the bottom.
TEST_F(CanvasDrop, LaterASmallerGroupGoesAboveTheCandidate) {
    startPuzzle(6, 5);
    // A group of 14 at the top, one of 11 below it, the rest to the right.
    piece(1, 1)->setPosition(100, 20);
    std::vector<std::pair<int, int>> large = block(1, 1, 3, 5);
    large.pop_back();
    makeGroup(large);
    piece(4, 1)->setPosition(100, 420);
    std::vector<std::pair<int, int>> smaller = block(4, 1, 6, 4);
    smaller.pop_back();
    makeGroup(smaller);
    piece(3, 5)->setPosition(620, 20);
    piece(6, 4)->setPosition(620, 240);
    piece(4, 5)->setPosition(820, 20);
    piece(5, 5)->setPosition(820, 240);
    piece(6, 5)->setPosition(820, 460);

    carryTo(piece(3, 5), piece(3, 4));
    ASSERT_EQ(piece(3, 5)->getGroup(), piece(1, 1)->getGroup());
    ASSERT_EQ(canvas->largestGroup(), 15);
    EXPECT_EQ(stackPlaces(piece(1, 1)).front(), 0);

    canvas->table()->add(piece(6, 5));
    carryTo(piece(6, 4), piece(6, 3));
    ASSERT_EQ(piece(6, 4)->getGroup(), piece(4, 1)->getGroup());
    EXPECT_EQ(canvas->largestGroup(), 15);
    const std::vector<int> places = stackPlaces(piece(4, 1));
    ASSERT_EQ(places.size(), 12u);
    EXPECT_TRUE(contiguous(places));
    // Directly above the candidate, the first cell in row order that (6, 4)
    // fits, (5, 4): it stays the lowest of the group, above the group of
    // 15, and the loose piece put on top stays on top.
    EXPECT_EQ(stacking()[places[0]], piece(5, 4));
    EXPECT_GE(places[0], 15);
    EXPECT_EQ(stacking().back(), piece(6, 5));
}

// --- Completion ----------------------------------------------------------------------------

// The last join snaps and then completes; the completion picture is placed
// where the corner piece comes to rest, not where it is in the middle of
// its slide, and the puzzle is recorded as done.
TEST_F(CanvasDrop, TheLastJoinCompletesWhereTheGroupComesToRest) {
    struct Case {
        int rotation;
        std::pair<int, int> corner, lone;
    };
    const Case cases[] = {
        {0, {1, 1}, {2, 2}}, {90, {2, 1}, {1, 2}}, {180, {2, 2}, {1, 1}}, {270, {1, 2}, {2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        rebuild();
        Cut cut;
        cut.rotation = true;
        startPuzzle(2, 2, cut);
        spreadPieces(150, 150);
        for (PieceSprite* p : pieces())
            for (int turns = 0; turns < 4 && p->getRotation() != c.rotation; ++turns)
                p->rotate(p->getCenterX(), p->getCenterY(), true);
        PieceSprite* corner = piece(c.corner.first, c.corner.second);
        PieceSprite* lone = piece(c.lone.first, c.lone.second);
        // The three others joined as they lie at that rotation, the corner
        // among them.
        for (PieceSprite* p : pieces()) {
            if (p == lone || p == corner) continue;
            const util::Point a = gridOffset(p->getRow(), p->getCol(), c.rotation);
            const util::Point b = gridOffset(corner->getRow(), corner->getCol(), c.rotation);
            p->setPosition(corner->getX() + a.x - b.x, corner->getY() + a.y - b.y);
            PieceSprite::changeGroup(p->getGroup(), corner->getGroup());
        }
        lone->setPosition(700, 450);
        for (PieceSprite* p : pieces())
            p->calcConnected();

        const util::Point g = grip(corner);
        press(g, kPressBase);
        ASSERT_EQ(canvas->carried(), corner);
        // The corner's group lands 3 pixels off where it fits the lone
        // piece and slides the rest of the way.
        const util::Point a = gridOffset(corner->getRow(), corner->getCol(), c.rotation);
        const util::Point b = gridOffset(lone->getRow(), lone->getCol(), c.rotation);
        const util::Point to(g.x + lone->getX() + a.x - b.x + 3 - corner->getX(),
                             g.y + lone->getY() + a.y - b.y - 3 - corner->getY());
        drag(to);
        sounds.clear();
        release(to, kPressBase + 1000);
        EXPECT_EQ(sounds, (std::vector<int>{Canvas::SoundSnap, Canvas::SoundCompleted}));
        EXPECT_EQ(canvas->state(), Canvas::StateCompleted);
        EXPECT_TRUE(canvas->completed());
        EXPECT_TRUE(corner->Animating());
        EXPECT_TRUE(canvas->layerShown(Canvas::LayerCompleted));
        EXPECT_EQ(options->block(savedKey()), (std::vector<uint8_t>{6, 15, 't'}));
        settle();
        sprite::AnimateSprite* picture = canvas->completionPicture();
        ASSERT_TRUE(picture->visible());
        EXPECT_EQ(picture->getX(), corner->getX() + PieceSprite::getMaxLobe());
        EXPECT_EQ(picture->getY(), corner->getY() + PieceSprite::getMaxLobe());
    }
}

// A puzzle of one piece is whole from the start.
TEST_F(CanvasDrop, APuzzleOfOnePieceCompletesAsPlayStarts) {
    startPuzzle(1, 1);
    EXPECT_EQ(canvas->state(), Canvas::StateCompleted);
    EXPECT_TRUE(canvas->completed());
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), Canvas::SoundCompleted);
    EXPECT_TRUE(canvas->layerShown(Canvas::LayerCompleted));
    // The pause button shows its disabled cell.
    EXPECT_EQ(canvas->pauseButton()->getFrame(), 2);
    EXPECT_EQ(options->block(savedKey()), (std::vector<uint8_t>{6, 15, 't'}));
}

// The finished picture names itself in the notice of its fade-in: let go
// before the fade ends, by the next puzzle or by the canvas, it goes all
// the same.
TEST_F(CanvasDrop, TheCompletionPictureIsLetGoBeforeItsFadeEnds) {
    for (bool nextPuzzle : {true, false}) {
        SCOPED_TRACE(nextPuzzle ? "the next puzzle" : "the canvas");
        rebuild();
        startPuzzle(1, 1);
        sprite::AnimateSprite* picture = canvas->completionPicture();
        ASSERT_TRUE(picture->Animating());
        picture->addRef();
        if (nextPuzzle) {
            // The menu's gallery item, with only the frame that finds the
            // gallery's category read again in between: the fade goes on.
            canvas->showGallery();
            finishSaving();
            ASSERT_TRUE(canvas->gallery()->visible());
            ASSERT_TRUE(picture->Animating());
            startPuzzle(2, 2);
            ASSERT_NE(canvas->completionPicture(), picture);
        } else {
            canvas->destroy();
            canvas->release();
            canvas = nullptr;
            // The work posted for the canvas holds it too.
            platform::EventLoop::discardPosted();
        }
        EXPECT_EQ(picture->refCount(), 1);
        picture->release();
    }
}

// A group still sliding into place after a join is not picked up, by any
// of its pieces; once it rests it is.
TEST_F(CanvasDrop, AGroupIsNotPickedUpWhileItSlides) {
    startPuzzle(3, 3);
    spreadPieces();
    carryTo(piece(1, 2), piece(1, 1));
    ASSERT_EQ(piece(1, 2)->getGroup(), piece(1, 1)->getGroup());
    ASSERT_TRUE(piece(1, 2)->Animating());
    ASSERT_FALSE(piece(1, 1)->Animating());
    press(grip(piece(1, 1)), kPressBase);
    EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(canvas->carried(), nullptr);
    settle();
    press(grip(piece(1, 1)), kPressBase);
    EXPECT_EQ(canvas->state(), Canvas::StateDragging);
    EXPECT_EQ(canvas->carried(), piece(1, 1));
}

} // namespace
