// SPDX-License-Identifier: MIT
#include "PieceTestSupport.h"

#include "jigsaw/PieceSprite.h"
#include "sprite/FancyContainer.h"
#include "util/Region.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using jigsaw::PieceSprite;

namespace {

// Steps every piece's glide one frame, as the render thread does.
void frames(int n) {
    for (int i = 0; i < n; ++i)
        for (int row = 1; row <= PieceSprite::getRows(); ++row)
            for (int col = 1; col <= PieceSprite::getCols(); ++col) {
                util::RectangleNM rect;
                util::Region region;
                PieceSprite::getPiece(row, col)->nextFrame(i, rect, region);
            }
}

// A puzzle of pieces without images, each standing alone.
class PieceGroups : public ::testing::Test {
protected:
    void cut(int rows, int cols, int w = 64, int h = 48, bool rotation = false) {
        useCut(w, h, jigsaw::CutSmooth, 4, rotation);
        cutPuzzle(rows, cols, 11);
    }
    PieceSprite* piece(int row, int col) { return PieceSprite::getPiece(row, col); }

    // Places other where it fits beside piece at the piece's rotation, then
    // moves it by (ax, ay) more.
    static void placeBeside(PieceSprite& fixed, PieceSprite& other, int ax, int ay) {
        int dx = 0, dy = 0;
        fixed.getRotatedDimensions(dx, dy);
        // Where other's centre lies relative to fixed's for each relation,
        // at rotation 0: below (0, h), right (w, 0); turned with the piece.
        const int gx = other.getCol() - fixed.getCol();
        const int gy = other.getRow() - fixed.getRow();
        int ox = 0, oy = 0;
        switch (fixed.getRotation()) {
        case 0:
        case 180:
            ox = gx * dx;
            oy = gy * dy;
            break;
        default:
            // A quarter turn clockwise takes a step down to the left and a
            // step right to down.
            ox = -gy * dx;
            oy = gx * dy;
            break;
        }
        other.setPosition(fixed.getX() + ox + ax, fixed.getY() + oy + ay);
    }

    PieceSettings m_keep;
};

} // namespace

TEST_F(PieceGroups, NewPiecesStandAloneUntilJoined) {
    cut(3, 4);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(piece(row, col)->getGroup(), row + (col - 1) * 3 - 1);
            EXPECT_EQ(piece(row, col)->piecesInGroup(), 1);
            EXPECT_FALSE(piece(row, col)->isConnected());
        }
    EXPECT_FALSE(PieceSprite::allInOneGroup());

    piece(2, 2)->add(*piece(2, 3));
    piece(2, 2)->calcConnected();
    piece(2, 3)->calcConnected();
    EXPECT_TRUE(piece(2, 2)->isInSameGroup(*piece(2, 3)));
    EXPECT_EQ(piece(2, 2)->piecesInGroup(), 2);
    EXPECT_FALSE(piece(2, 2)->isConnectedToEdge()) << "both inner pieces";
    piece(1, 2)->add(*piece(2, 2));
    piece(1, 2)->calcConnected();
    EXPECT_TRUE(piece(2, 3)->isConnectedToEdge());
    EXPECT_EQ(piece(2, 3)->piecesInGroup(), 3);

    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col)
            PieceSprite::changeGroup(piece(row, col)->getGroup(), 42);
    EXPECT_TRUE(PieceSprite::allInOneGroup());
}

TEST_F(PieceGroups, GridRelations) {
    cut(3, 3);
    PieceSprite& middle = *piece(2, 2);
    EXPECT_TRUE(middle.fitsAbove(*piece(3, 2)));
    EXPECT_TRUE(middle.fitsBelow(*piece(1, 2)));
    EXPECT_TRUE(middle.fitsLeftOf(*piece(2, 3)));
    EXPECT_TRUE(middle.fitsRightOf(*piece(2, 1)));
    for (PieceSprite* far : {piece(1, 1), piece(3, 3), piece(1, 3), piece(2, 2)}) {
        EXPECT_FALSE(middle.fitsAbove(*far));
        EXPECT_FALSE(middle.fitsBelow(*far));
        EXPECT_FALSE(middle.fitsLeftOf(*far));
        EXPECT_FALSE(middle.fitsRightOf(*far));
    }
    EXPECT_FALSE(middle.isEdgePiece());
    for (PieceSprite* edge : {piece(1, 2), piece(3, 2), piece(2, 1), piece(2, 3)})
        EXPECT_TRUE(edge->isEdgePiece());
}

// A neighbour dropped up to the tolerance off in both directions snaps, one
// pixel more does not, for every rotation and every side. The tolerance is
// 7 up to 87-pixel pieces and a eleventh of the height above.
TEST_F(PieceGroups, SnapsWithinTheTolerance) {
    struct Size {
        int w, h, tolerance;
    };
    for (const Size size : {Size{64, 48, 7}, Size{90, 87, 7}, Size{120, 110, 10}})
        for (int rotation : {0, 90, 180, 270})
            for (auto [row, col] :
                 {std::pair{1, 2}, std::pair{3, 2}, std::pair{2, 1}, std::pair{2, 3}}) {
                SCOPED_TRACE(testing::Message()
                             << size.w << " x " << size.h << ", rotation " << rotation
                             << ", neighbour " << row << ", " << col);
                cut(3, 3, size.w, size.h, true);
                PieceSprite& fixed = *piece(2, 2);
                PieceSprite& other = *piece(row, col);
                while (fixed.getRotation() != rotation)
                    fixed.rotate(0, 0, true);
                while (other.getRotation() != rotation)
                    other.rotate(0, 0, true);
                fixed.setPosition(400, 300);
                const int t = size.tolerance;
                for (auto [ax, ay, fits] :
                     {std::tuple{0, 0, true}, std::tuple{t, t, true}, std::tuple{-t, t, true},
                      std::tuple{t, -t, true}, std::tuple{-t, -t, true},
                      std::tuple{t + 1, 0, false}, std::tuple{0, t + 1, false},
                      std::tuple{-t - 1, 0, false}, std::tuple{0, -t - 1, false}}) {
                    placeBeside(fixed, other, ax, ay);
                    EXPECT_EQ(other.okToJoinTo(fixed), fits) << "off by " << ax << ", " << ay;
                    EXPECT_EQ(fixed.okToJoinTo(other), fits) << "off by " << ax << ", " << ay;
                }
            }
}

TEST_F(PieceGroups, NeverJoinsAcrossRotationsGroupsOrHiddenPieces) {
    cut(2, 2, 64, 48, true);
    PieceSprite& a = *piece(1, 1);
    PieceSprite& b = *piece(1, 2);
    while (a.getRotation() != 0)
        a.rotate(0, 0, true);
    while (b.getRotation() != 90)
        b.rotate(0, 0, true);
    a.setPosition(100, 100);
    b.setPosition(164, 100);
    EXPECT_FALSE(b.okToJoinTo(a)) << "placed correctly, but turned";
    b.rotate(0, 0, true);
    b.rotate(0, 0, true);
    b.rotate(0, 0, true);
    b.setPosition(164, 100);
    EXPECT_TRUE(b.okToJoinTo(a));
    a.show(false);
    EXPECT_FALSE(b.okToJoinTo(a)) << "hidden";
    a.show(true);
    b.add(a);
    EXPECT_FALSE(b.okToJoinTo(a)) << "already joined";
    // Not neighbours: the diagonal piece never fits.
    PieceSprite& c = *piece(2, 2);
    while (c.getRotation() != 0)
        c.rotate(0, 0, true);
    c.setPosition(164, 148);
    EXPECT_FALSE(c.okToJoinTo(a));
}

// The join slides the whole group, in 4 frames, so that the piece stands
// exactly beside the other's destination, and merges the groups.
TEST_F(PieceGroups, JoinSlidesTheGroupIntoPlace) {
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        cut(2, 3, 64, 48, true);
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 3; ++col)
                while (piece(row, col)->getRotation() != rotation)
                    piece(row, col)->rotate(0, 0, true);
        // (1, 1) and (2, 1) form a group; (1, 2) stays put and is gliding.
        PieceSprite& fixed = *piece(1, 2);
        fixed.setPosition(300, 200);
        fixed.setDestination(310, 190, 6);
        PieceSprite& mover = *piece(1, 1);
        PieceSprite& partner = *piece(2, 1);
        placeBeside(fixed, mover, 5, -6);
        placeBeside(mover, partner, 0, 0);
        partner.add(mover);
        ASSERT_TRUE(mover.okToJoinTo(fixed));
        const int partnerDx = partner.getX() - mover.getX();
        const int partnerDy = partner.getY() - mover.getY();

        mover.joinTo(fixed);
        EXPECT_TRUE(mover.isInSameGroup(fixed));
        EXPECT_TRUE(partner.isInSameGroup(fixed));
        EXPECT_TRUE(mover.isConnected());
        EXPECT_TRUE(fixed.isConnected());
        EXPECT_EQ(mover.getSteps(), 4);
        frames(6);
        // Where mover fits beside fixed's destination, and partner kept its
        // place beside mover.
        const int dx = mover.getX() - fixed.getX();
        const int dy = mover.getY() - fixed.getY();
        EXPECT_EQ(fixed.getX(), 310);
        placeBeside(fixed, mover, 0, 0);
        EXPECT_EQ(mover.getX() - fixed.getX(), dx);
        EXPECT_EQ(mover.getY() - fixed.getY(), dy);
        EXPECT_EQ(partner.getX() - mover.getX(), partnerDx);
        EXPECT_EQ(partner.getY() - mover.getY(), partnerDy);
    }
}

// A group moved while some of its pieces still slide ends where it was
// moved, every piece in its place relative to the rest.
TEST_F(PieceGroups, MovingAGroupMovesItsGlidesToo) {
    cut(1, 3);
    for (int col = 1; col <= 3; ++col)
        piece(1, col)->setPosition(100 + 64 * col, 100);
    piece(1, 2)->add(*piece(1, 1));
    piece(1, 3)->add(*piece(1, 1));
    // The group slides 30 to the right; after one frame it is carried off.
    PieceSprite::slideGroupBy(piece(1, 1)->getGroup(), 30, 0);
    frames(1);
    piece(1, 1)->moveGroupBy(-50, 20);
    frames(10);
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(piece(1, col)->getX(), 100 + 64 * col + 30 - 50);
        EXPECT_EQ(piece(1, col)->getY(), 120);
    }
    piece(1, 2)->moveGroupTo(0, 0);
    EXPECT_EQ(piece(1, 1)->getX(), -64);
    EXPECT_EQ(piece(1, 3)->getX(), 64);
    EXPECT_EQ(piece(1, 3)->getDestinationX(), 64) << "a resting piece rests where it is";
}

TEST_F(PieceGroups, GroupRangeAndTheFirstFittingPiece) {
    cut(4, 4);
    piece(2, 3)->add(*piece(3, 2));
    piece(3, 3)->add(*piece(3, 2));
    int minCol = 0, minRow = 0, maxCol = 0, maxRow = 0;
    piece(3, 2)->getGroupRange(minCol, minRow, maxCol, maxRow);
    EXPECT_EQ(std::vector<int>({minCol, minRow, maxCol, maxRow}), std::vector<int>({2, 2, 3, 3}));

    // (3, 3) fits (3, 4) to its right; (2, 3) would fit (2, 4) but (2, 4)
    // is elsewhere.
    piece(3, 3)->setPosition(200, 200);
    piece(3, 4)->setPosition(264, 200);
    piece(2, 4)->setPosition(600, 10);
    PieceSprite* fitting = nullptr;
    EXPECT_TRUE(piece(3, 2)->okToJoinGroupTo(*piece(3, 4), fitting, 1, 1, 4, 4));
    EXPECT_EQ(fitting, piece(3, 3));
    EXPECT_FALSE(piece(3, 2)->okToJoinGroupTo(*piece(2, 4), fitting, 1, 1, 4, 4));
    EXPECT_FALSE(piece(3, 2)->okToJoinGroupTo(*piece(3, 4), fitting, 1, 1, 2, 4))
        << "(3, 3) lies outside the range scanned";
}

// Turning a carried group four times brings every piece back to its place
// and rotation; each turn is a quarter about the point.
TEST_F(PieceGroups, FourTurnsOfAGroupRestoreEveryPiece) {
    cut(2, 2, 40, 30, true);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            piece(row, col)->setPosition(50 * col + row, 40 * row - col);
            if (row + col > 2) piece(row, col)->add(*piece(1, 1));
        }
    std::vector<std::tuple<int, int, int>> before;
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            before.emplace_back(piece(row, col)->getX(), piece(row, col)->getY(),
                                piece(row, col)->getRotation());
    PieceSprite& held = *piece(2, 1);
    const int size = held.getWidth();
    const int x0 = held.getX();
    const int y0 = held.getY();
    held.rotateGroup(200, 150, true);
    // Clockwise about (200, 150): the top-left corner goes to
    // (px + py - y - size, py + x - px).
    EXPECT_EQ(held.getX(), 200 + 150 - y0 - size);
    EXPECT_EQ(held.getY(), 150 + x0 - 200);
    held.rotateGroup(200, 150, true);
    held.rotateGroup(200, 150, true);
    held.rotateGroup(200, 150, true);
    std::vector<std::tuple<int, int, int>> after;
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            after.emplace_back(piece(row, col)->getX(), piece(row, col)->getY(),
                               piece(row, col)->getRotation());
    EXPECT_EQ(after, before);

    // A counter-clockwise turn undoes a clockwise one.
    held.rotateGroup(17, 23, true);
    held.rotateGroup(17, 23, false);
    EXPECT_EQ(held.getX(), x0);
    EXPECT_EQ(held.getY(), y0);
}

// The stacking helpers: a group to the front in row-major order, or just
// above an anchor.
TEST_F(PieceGroups, StackingOrder) {
    cut(2, 3);
    lang::TRelease<sprite::FancyContainer> table(new sprite::FancyContainer(800, 600));
    lang::TRelease<sprite::Sprite> anchor(new sprite::Sprite());
    table->add(anchor);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 3; ++col)
            table->add(piece(row, col));
    piece(2, 3)->add(*piece(1, 2));
    piece(2, 1)->add(*piece(1, 2));
    auto order = [&] {
        std::string s;
        for (int i = 0; i < table->getChildCount(); ++i) {
            auto* child = table->elementAt(i);
            if (child == anchor) {
                s += "A ";
                continue;
            }
            auto* p = static_cast<PieceSprite*>(child);
            s += std::to_string(p->getRow()) + std::to_string(p->getCol()) + " ";
        }
        return s;
    };
    ASSERT_EQ(order(), "A 11 12 13 21 22 23 ");
    piece(1, 2)->bringGroupToFront(*table);
    EXPECT_EQ(order(), "A 11 13 22 12 21 23 ");
    piece(1, 2)->moveBackTo(*table, anchor);
    EXPECT_EQ(order(), "A 23 21 12 11 13 22 ");
    // Directly above a piece of the group itself, that piece staying put.
    piece(1, 2)->moveBackTo(*table, piece(2, 1));
    EXPECT_EQ(order(), "A 21 23 12 11 13 22 ");
    PieceSprite::setGroupShadow(piece(1, 2)->getGroup(), true);
    EXPECT_TRUE(piece(2, 3)->hasShadow());
    EXPECT_FALSE(piece(1, 1)->hasShadow());
    table->remove(anchor);
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 3; ++col)
            table->remove(piece(row, col));
}
