// SPDX-License-Identifier: MIT
#include "ShapeTestSupport.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/Rand.h"
#include "util/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

using jigsaw::CutStyleT;
using jigsaw::PieceSprite;
using jigsaw::Side;

namespace {

using Bytes = std::vector<unsigned char>;

// Takes the points by value and returns them in reverse order, so a piece's top or left side can
// be compared with the bottom or right side of its neighbour, which runs the other way.
Points reversed(Points p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// Copies only the first count bytes, since the stream's buffer can be larger than what was
// written.
Bytes bytesOf(const io::ByteArrayOutputStream& out) {
    return Bytes(out.buffer.data, out.buffer.data + out.count);
}

// Builds every piece of a rows x cols puzzle in row-major order, as a new
// puzzle (isNew) or as the cut preview.
void cut(int rows, int cols, bool isNew) {
    // Setting the grid first replaces any earlier table; the column-by-column test shows the table
    // gives up its reference to each old piece. Pieces are then built in row-major order, and
    // because each constructor takes its draws in turn from the generator, the same seed and order
    // give the same shapes.
    PieceSprite::setPuzzleSize(rows, cols);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            new PieceSprite(row, col, isNew);
}

// Everything a cut decided, piece by piece in row-major order.
struct Snapshot {
    // One rotation per piece, in degrees as getRotation reports it.
    std::vector<int> rotations;
    // The offset of each piece's moved inner corner; it is (0, 0) wherever the corner cannot move.
    std::vector<std::pair<int, int>> corners;
    // Four entries per piece, each side's points in that side's own coordinates.
    std::vector<Points> sides;
    // The defaulted comparison checks the members in order, so two cuts are equal only if every
    // rotation, corner and point matches.
    bool operator==(const Snapshot&) const = default;
};

// Reads whatever grid is in force through getRows and getCols, in the same row-major order that
// cut builds it.
Snapshot snapshot() {
    Snapshot s;
    for (int row = 1; row <= PieceSprite::getRows(); ++row)
        for (int col = 1; col <= PieceSprite::getCols(); ++col) {
            const PieceSprite* p = PieceSprite::getPiece(row, col);
            s.rotations.push_back(p->getRotation());
            s.corners.emplace_back(p->getCornerDx(), p->getCornerDy());
            // Side indices 0 to 3 follow the origins used in the outline test: top, right, bottom,
            // left.
            for (int k = 0; k < 4; ++k)
                s.sides.push_back(pointsOf(p->getSide(k)));
        }
    return s;
}

// The settings of a cut, applied the way the start dialog does.
void useSettings(int w, int h, CutStyleT style, int cornerVariability, bool rotation) {
    // setPieceSize derives the lobe, base, jitter and tolerance settings from the size, so it
    // comes before the style and skew are applied.
    PieceSprite::setPieceSize(w, h);
    Side::setStyle(style);
    // The skew: the most any inner corner may move along each axis.
    Side::gCornerVariability = cornerVariability;
    // With rotation allowed, a new puzzle's pieces each take one extra draw for their turn.
    PieceSprite::setRotationAllowed(rotation);
}

class PieceShapes : public ::testing::Test {
protected:
    // Each test gets its own ShapeSettings, built before the test body and destroyed after it,
    // because the tests change class-wide settings freely.
    ShapeSettings m_keep;
};

} // namespace

// Worked example for 64 x 48: 48 x 0.7333... = 35.2, minus 1 gives 34.2, truncated to a lobe
// height of 34. For 15 x 10 it is 7.33 - 1 = 6.33, giving 6.
TEST_F(PieceShapes, SetPieceSizeDerivesEverySetting) {
    struct Case {
        int w, h;
        int baseX, baseY, baseVariability, lobeHeight, lobeX, lobeY, lobeVariability, tolerance,
            maxLobe;
    };
    // The lobe height is 0.7333... x the shorter side - 1, truncated.
    const Case cases[] = {
        {64, 48, 4, -12, 4, 34, 32, 16, 7, 7, 25}, {80, 60, 5, -15, 5, 43, 40, 20, 7, 7, 31},
        {15, 10, 0, -2, 0, 6, 7, 3, 1, 7, 6},      {200, 150, 12, -37, 5, 109, 100, 50, 7, 13, 76},
        {17, 17, 1, -4, 1, 11, 8, 5, 2, 7, 9},
    };
    // Each case calls setPieceSize afresh, so every derived value checked here comes from that one
    // call.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        PieceSprite::setPieceSize(c.w, c.h);
        EXPECT_EQ(PieceSprite::getPieceWidth(), c.w);
        EXPECT_EQ(PieceSprite::getPieceHeight(), c.h);
        EXPECT_EQ(Side::gBaseX, c.baseX);
        EXPECT_EQ(Side::gBaseY, c.baseY);
        EXPECT_EQ(Side::gBaseVariability, c.baseVariability);
        EXPECT_EQ(Side::gLobeHeight, c.lobeHeight);
        EXPECT_EQ(Side::gLobeX, c.lobeX);
        EXPECT_EQ(Side::gLobeY, c.lobeY);
        EXPECT_EQ(Side::gLobeVariability, c.lobeVariability);
        EXPECT_EQ(PieceSprite::gSlopTolerance, c.tolerance);
        EXPECT_EQ(PieceSprite::gOverlapTolerance, c.tolerance);
        // The two sizes that follow both build on the lobe margin: 64 + 2 x 25 = 114 across, and
        // 48 + 25 = 73 high.
        EXPECT_EQ(PieceSprite::getMaxLobe(), c.maxLobe);
        EXPECT_EQ(PieceSprite::getMaxWidth(), c.w + 2 * c.maxLobe);
        EXPECT_EQ(PieceSprite::getHeightWithLobe(), c.h + c.maxLobe);
    }
}

// Pins the generator: after seed(31), the first draw is 17742. The rotation case of the seed-31
// piece test relies on that draw.
TEST_F(PieceShapes, SeedLeavesTheDrawThatShapesStartWith) {
    util::Random random;
    random.seed(31);
    EXPECT_EQ(lang::rand(), 17742);
}

// Piece (1, 1) of a 2 x 2 cut of 64 x 48 pieces right after seed(31).
// Worked out with an independent model of the generator and of the cut;
// the first two rows were also worked out by hand. The last point of the
// right side and the first of the bottom side are the moved corner.
TEST_F(PieceShapes, FirstPieceOfASeed31Cut) {
    // right and bottom are in side coordinates, and corner is the moved corner's offset.
    struct Case {
        const char* name;
        CutStyleT style;
        int cornerVariability;
        bool rotation;
        int expectedRotation;
        Points right;
        Points bottom;
        std::pair<int, int> corner;
    };
    // The right side ends at the corner moved by (4, -1): (0 + 4, 48 - 1) = (4, 47).
    const Points smoothRight = {{0, 0},   {-11, 54}, {11, -29}, {27, 29},
                                {23, 78}, {-8, -6},  {4, 47}};
    // The bottom starts at that same corner seen from the bottom's origin, (64 + 4, 0 - 1) = (68,
    // -1), and runs back to (0, 0).
    const Points smoothBottom = {{68, -1},  {-1, -13}, {103, 10}, {38, 41},
                                 {-33, 14}, {67, -11}, {0, 0}};
    // clang-format off
    const Case cases[] = {
        {"smooth, preview", jigsaw::CutSmooth, 4, false, 0, smoothRight, smoothBottom, {4, -1}},
        {"smooth, rotation drawn first (17742: 180 degrees)", jigsaw::CutSmooth, 4, true, 180,
         {{0, 0}, {-15, 55}, {19, -34}, {40, 31}, {14, 73}, {-15, 0}, {1, 46}},
         {{65, -2}, {-3, -14}, {101, 14}, {34, 27}, {-27, 19}, {70, -15}, {0, 0}}, {1, -2}},
        {"jagged cuts as smooth", jigsaw::CutJagged, 4, false, 0, smoothRight, smoothBottom, {4, -1}},
        {"smooth, no skew", jigsaw::CutSmooth, 0, false, 0,
         {{0, 0}, {-11, 54}, {11, -29}, {27, 29}, {23, 78}, {-8, -6}, {0, 48}},
         {{64, 0}, {-1, -13}, {103, 10}, {38, 41}, {-33, 14}, {67, -11}, {0, 0}}, {0, 0}},
        {"smooth, half skew", jigsaw::CutSmooth, 5, false, 0,
         {{0, 0}, {-11, 54}, {11, -29}, {27, 29}, {23, 78}, {-8, -6}, {2, 43}},
         {{66, -5}, {-1, -13}, {103, 10}, {38, 41}, {-33, 14}, {67, -11}, {0, 0}}, {2, -5}},
        {"straight, skew 4", jigsaw::CutStraight, 4, false, 0, {{0, 0}, {-3, 51}}, {{61, 3}, {0, 0}}, {-3, 3}},
        {"straight, half skew", jigsaw::CutStraight, 10, false, 0, {{0, 0}, {-5, 53}}, {{59, 5}, {0, 0}}, {-5, 5}},
        {"straight, full skew", jigsaw::CutStraight, 21, false, 0, {{0, 0}, {-20, 55}}, {{44, 7}, {0, 0}}, {-20, 7}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case applies its settings, sets the grid and reseeds before building the piece, so
        // the constructor always starts from the same draw. With rotation, that draw sets the turn
        // and every later point shifts.
        SCOPED_TRACE(c.name);
        useSettings(64, 48, c.style, c.cornerVariability, c.rotation);
        PieceSprite::setPuzzleSize(2, 2);
        util::Random random;
        random.seed(31);
        // The third argument is the new-puzzle flag; passing the case's rotation makes the
        // rotation-free cases preview cuts, which take no rotation draw.
        const PieceSprite* p = new PieceSprite(1, 1, c.rotation);
        EXPECT_EQ(p->getRotation(), c.expectedRotation);
        EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kRight)), c.right);
        EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kBottom)), c.bottom);
        EXPECT_EQ(std::make_pair(p->getCornerDx(), p->getCornerDy()), c.corner);
        // Piece (1, 1) has borders on its top and left, so those sides are straight two-point
        // lines whatever the style.
        EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kTop)), (Points{{0, 0}, {64, 0}}));
        EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kLeft)), (Points{{0, 48}, {0, 0}}));
        PieceSprite::releasePieces();
    }
}

// Draws of whole cuts. A lobed side takes 21 draws with both variabilities
// above 0, a straight inner side 1, each moved corner axis 2 and each piece
// 1 for its rotation.
TEST_F(PieceShapes, DrawsPerCut) {
    // The counts fit 2 further draws beside each inner side, whatever the skew. For 2 x 2 smooth,
    // the 4 lobed sides take 4 x (21 + 2) = 92 draws; 4 rotation draws make 96. A 25 x 40 grid has
    // 39 x 25 + 24 x 40 = 1935 inner sides, and 1935 x 23 = 44505.
    struct Case {
        int rows, cols, w, h;
        CutStyleT style;
        int cornerVariability;
        bool rotation;
        int draws;
    };
    const Case cases[] = {
        {1, 1, 64, 48, jigsaw::CutSmooth, 4, true, 1},
        {1, 1, 64, 48, jigsaw::CutSmooth, 4, false, 0},
        {2, 2, 64, 48, jigsaw::CutSmooth, 4, true, 96},
        {2, 2, 64, 48, jigsaw::CutSmooth, 4, false, 92},
        {2, 2, 64, 48, jigsaw::CutSmooth, 0, true, 96},
        {2, 2, 64, 48, jigsaw::CutStraight, 4, true, 16},
        {3, 5, 64, 48, jigsaw::CutJagged, 4, false, 506},
        {1, 4, 64, 48, jigsaw::CutSmooth, 4, false, 69},
        {4, 1, 64, 48, jigsaw::CutSmooth, 4, true, 73},
        // No base jitter below 16 pixels wide: 13 draws per lobed side.
        {3, 3, 15, 10, jigsaw::CutSmooth, 2, false, 180},
        // No jitter at all: 1 draw per lobed side.
        {3, 3, 12, 6, jigsaw::CutSmooth, 2, false, 36},
        {25, 40, 16, 19, jigsaw::CutSmooth, 2, false, 44505},
        {25, 40, 16, 19, jigsaw::CutSmooth, 2, true, 45505},
        {25, 40, 16, 19, jigsaw::CutStraight, 2, true, 6805},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " style " << int(c.style)
                                        << " rotation " << c.rotation);
        useSettings(c.w, c.h, c.style, c.cornerVariability, c.rotation);
        EXPECT_EQ(drawsMadeBy([&] { cut(c.rows, c.cols, true); }), c.draws);
        // A preview never draws a rotation, so the count drops by exactly one per piece.
        if (c.rotation) {
            EXPECT_EQ(drawsMadeBy([&] { cut(c.rows, c.cols, false); }), c.draws - c.rows * c.cols)
                << "a preview makes no rotation draws";
        }
    }
}

TEST_F(PieceShapes, DrawsPerPieceOfATwoByTwoCut) {
    useSettings(64, 48, jigsaw::CutSmooth, 4, true);
    PieceSprite::setPuzzleSize(2, 2);
    // Piece (1, 1) has two inner sides: 2 x 23 + 1 = 47. Pieces (1, 2) and (2, 1) each have one:
    // 23 + 1 = 24. Piece (2, 2) has only its rotation draw.
    const int expected[2][2] = {{47, 24}, {24, 1}};
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            SCOPED_TRACE(testing::Message() << row << ", " << col);
            EXPECT_EQ(drawsMadeBy([&] { new PieceSprite(row, col, true); }),
                      expected[row - 1][col - 1]);
        }
}

// Whatever the style, skew, piece size and rotation: the four sides of
// every piece meet end to end, a shared side is the same curve seen from
// both pieces, borders are straight and only inner corners move.
TEST_F(PieceShapes, OutlinesCloseAndNeighboursShareEverySide) {
    // A 5 x 6 grid has corner, edge and inner pieces, so every kind of side and corner is reached.
    const int rows = 5;
    const int cols = 6;
    for (CutStyleT style : {jigsaw::CutStraight, jigsaw::CutSmooth, jigsaw::CutJagged})
        for (int cv : {0, 4, 21})
            for (auto [w, h] : {std::pair{64, 48}, std::pair{15, 10}})
                for (bool rotation : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "style " << int(style) << " skew " << cv << " size " << w
                                 << " x " << h << " rotation " << rotation);
                    useSettings(w, h, style, cv, rotation);
                    util::Random random;
                    // The seed varies with the skew, so the combinations do not all draw the same
                    // numbers.
                    random.seed(4711 + cv);
                    cut(rows, cols, true);
                    for (int row = 1; row <= rows; ++row)
                        for (int col = 1; col <= cols; ++col) {
                            SCOPED_TRACE(testing::Message() << "piece " << row << ", " << col);
                            const PieceSprite* p = PieceSprite::getPiece(row, col);
                            ASSERT_NE(p, nullptr);
                            // Each side's points moved into piece coordinates.
                            Points around[4];
                            // A side's points are relative to its origin: the right side starts at
                            // the top-right corner and the bottom at the bottom-left, while the
                            // top and left sides start at the piece's origin.
                            const std::pair<int, int> origin[4] = {{0, 0}, {w, 0}, {0, h}, {0, 0}};
                            for (int k = 0; k < 4; ++k) {
                                const Side& side = p->getSide(k);
                                ASSERT_GE(side.getBezierCount(), 2);
                                // Every side reports the whole piece's size, whichever edge it
                                // lies on.
                                EXPECT_EQ(side.getWidth(), w);
                                EXPECT_EQ(side.getHeight(), h);
                                for (auto [x, y] : pointsOf(side))
                                    around[k].emplace_back(x + origin[k].first,
                                                           y + origin[k].second);
                            }
                            // The end of each side must be the start of the next, with the left
                            // side wrapping back to the top, or the outline would not close.
                            for (int k = 0; k < 4; ++k)
                                EXPECT_EQ(around[k].back(), around[(k + 1) % 4].front())
                                    << "gap after side " << k;

                            const bool innerRight = col < cols;
                            const bool innerBottom = row < rows;
                            // An inner side has 7 points when lobed and 2 when straight; a border
                            // side always has 2.
                            const int lobed = style == jigsaw::CutStraight ? 2 : 7;
                            EXPECT_EQ(p->getSide(PieceSprite::kRight).getBezierCount(),
                                      innerRight ? lobed : 2);
                            EXPECT_EQ(p->getSide(PieceSprite::kBottom).getBezierCount(),
                                      innerBottom ? lobed : 2);
                            if (row == 1) {
                                EXPECT_EQ(around[PieceSprite::kTop], (Points{{0, 0}, {w, 0}}));
                            } else {
                                // The neighbour's bottom side, reversed with no offset, is this
                                // piece's top side, so both pieces hold one curve.
                                EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kTop)),
                                          reversed(pointsOf(PieceSprite::getPiece(row - 1, col)
                                                                ->getSide(PieceSprite::kBottom))));
                            }
                            if (col == 1) {
                                EXPECT_EQ(around[PieceSprite::kLeft], (Points{{0, h}, {0, 0}}));
                            } else {
                                EXPECT_EQ(pointsOf(p->getSide(PieceSprite::kLeft)),
                                          reversed(pointsOf(PieceSprite::getPiece(row, col - 1)
                                                                ->getSide(PieceSprite::kRight))));
                            }
                            if (!innerRight) {
                                EXPECT_EQ(around[PieceSprite::kRight], (Points{{w, 0}, {w, h}}));
                            }
                            if (!innerBottom) {
                                EXPECT_EQ(around[PieceSprite::kBottom], (Points{{w, h}, {0, h}}));
                            }

                            // Only a corner with both an inner right and an inner bottom side may
                            // move. It must then be nonzero and within the skew when the skew is
                            // above 0, and exactly 0 otherwise.
                            const bool innerCorner = innerRight && innerBottom;
                            for (int d : {p->getCornerDx(), p->getCornerDy()}) {
                                if (innerCorner && cv > 0) {
                                    EXPECT_TRUE(d != 0 && std::abs(d) <= cv) << d;
                                } else {
                                    EXPECT_EQ(d, 0);
                                }
                            }
                            // Worked example: 64 x 48 with a corner of (4, -1) puts the right
                            // side's end at (68, 47).
                            if (innerCorner) {
                                EXPECT_EQ(
                                    around[PieceSprite::kRight].back(),
                                    std::make_pair(w + p->getCornerDx(), h + p->getCornerDy()));
                            }
                        }
                    // Releasing the pieces keeps one combination's pieces out of the next.
                    PieceSprite::releasePieces();
                }
}

// The generator's state belongs to each thread: a cut on another thread
// from the same seed gives the same shapes and leaves this thread's
// sequence where its own seed put it.
TEST_F(PieceShapes, SameSeedOnAnotherThreadCutsTheSameShapes) {
    useSettings(40, 30, jigsaw::CutSmooth, 3, true);
    util::Random here;
    // Seeds only this thread's generator; the other thread's cut must not move it.
    here.seed(123456);

    Snapshot there;
    // The other thread seeds its own generator and releases its pieces before it ends. join makes
    // its snapshot complete before the comparison.
    std::thread([&] {
        util::Random random;
        random.seed(123456);
        cut(6, 7, true);
        there = snapshot();
        PieceSprite::releasePieces();
    }).join();

    // This cut still starts from this thread's seed of 123456, so it matches only if the other
    // thread's draws left this thread's sequence alone.
    cut(6, 7, true);
    EXPECT_EQ(snapshot(), there);
    // 6 x 7 x 4 = 168 sides, so an empty snapshot cannot pass the comparison.
    EXPECT_EQ(there.sides.size(), 6u * 7u * 4u);

    // A different seed gives a different cut.
    here.seed(654321);
    cut(6, 7, true);
    EXPECT_NE(snapshot(), there);
}

TEST_F(PieceShapes, PiecesAreKeptColumnByColumn) {
    useSettings(64, 48, jigsaw::CutSmooth, 4, false);
    cut(3, 4, false);
    ASSERT_EQ(PieceSprite::gPieces.length, 12);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 4; ++col) {
            const PieceSprite* p = PieceSprite::getPiece(row, col);
            ASSERT_NE(p, nullptr);
            // The table is column-major: piece (2, 3) of 3 rows sits at 2 + (3 - 1) x 3 - 1 = 7.
            EXPECT_EQ(PieceSprite::gPieces[row + (col - 1) * 3 - 1], p);
            EXPECT_EQ(p->getRow(), row);
            EXPECT_EQ(p->getCol(), col);
        }
    // Rows or columns of 0 or past the grid give null rather than another piece.
    for (auto [row, col] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{4, 1}, std::pair{1, 5}})
        EXPECT_EQ(PieceSprite::getPiece(row, col), nullptr);

    // The table holds the creation reference and nothing more.
    PieceSprite* kept = PieceSprite::getPiece(2, 3);
    // The extra reference keeps the piece alive after the table drops it; a count of 1 afterwards
    // shows the table held exactly one.
    kept->addRef();
    PieceSprite::setPuzzleSize(2, 2);
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(PieceSprite::getPiece(1, 1), nullptr);
    EXPECT_EQ(PieceSprite::getRows(), 2);
    EXPECT_EQ(PieceSprite::getCols(), 2);
    kept->release();
}

// The geometry record: from version 6 the picture's read and fitted sizes,
// then rows, columns, piece height, piece width and lobe margin, all 32-bit
// big-endian, and the rotation byte.
TEST_F(PieceShapes, GeometryRecordRoundTrips) {
    // The order is original width, original height, fitted width, fitted height, rows, columns,
    // piece height, piece width, lobe margin, then a rotation byte of 1.
    const Bytes v6 = {0, 0, 3, 0x20, 0, 0, 2, 0x58,
                      0, 0, 2, 0x80, 0, 0, 1, 0xE0, // 800 600 640 480
                      0, 0, 0, 5,    0, 0, 0, 7,
                      0, 0, 0, 96,   0, 0, 0, 91, // 5 rows, 7 cols, 96 high, 91 wide
                      0, 0, 0, 49,   1};
    // The current settings differ from the record, so the load can be seen to overwrite them.
    useSettings(15, 10, jigsaw::CutSmooth, 4, false);
    cut(2, 2, false);
    Bytes bytes = v6;
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(PieceSprite::loadGlobals(in, 6));
    EXPECT_EQ(PieceSprite::getOrigWidth(), 800);
    EXPECT_EQ(PieceSprite::getOrigHeight(), 600);
    EXPECT_EQ(PieceSprite::getScaledWidth(), 640);
    EXPECT_EQ(PieceSprite::getScaledHeight(), 480);
    EXPECT_EQ(PieceSprite::getRows(), 5);
    EXPECT_EQ(PieceSprite::getCols(), 7);
    EXPECT_EQ(PieceSprite::gPieces.length, 35);
    EXPECT_EQ(PieceSprite::getPiece(1, 1), nullptr) << "loading drops the pieces of the old grid";
    EXPECT_EQ(PieceSprite::getPieceHeight(), 96);
    EXPECT_EQ(PieceSprite::getPieceWidth(), 91);
    EXPECT_EQ(PieceSprite::getMaxLobe(), 49);
    EXPECT_TRUE(PieceSprite::getRotationAllowed());
    // The tolerances are not in the record; they are derived again from the loaded 91 x 96 size.
    EXPECT_EQ(PieceSprite::gSlopTolerance, 8);
    EXPECT_EQ(PieceSprite::gOverlapTolerance, 8);
    // The jitter bounds are not stored; they follow the loaded piece size,
    // as they did when the puzzle was cut.
    EXPECT_EQ(Side::gBaseVariability, 5);
    EXPECT_EQ(Side::gLobeVariability, 7);

    io::ByteArrayOutputStream out(0);
    // Saving writes back the same bytes, so the record round-trips exactly.
    PieceSprite::saveGlobals(out);
    EXPECT_EQ(bytesOf(out), v6);

    // Versions 4 and 5 have no picture sizes and keep those in force.
    Bytes v5(v6.begin() + 16, v6.end());
    v5[3] = 2;
    io::ByteArrayInputStream in5(v5.data(), static_cast<int>(v5.size()));
    ASSERT_TRUE(PieceSprite::loadGlobals(in5, 5));
    EXPECT_EQ(PieceSprite::getRows(), 2);
    // The fitted width of 640 is the value left by the version 6 load.
    EXPECT_EQ(PieceSprite::getScaledWidth(), 640);
}

TEST_F(PieceShapes, BadGeometryRecordsChangeNothing) {
    // A valid version 5 record: 5 rows, 7 columns, 96 high, 91 wide, a lobe margin of 49 and no
    // rotation.
    const Bytes good = {0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 96, 0, 0, 0, 91, 0, 0, 0, 49, 0};
    std::vector<std::pair<const char*, Bytes>> bad;
    // Every prefix shorter than the whole record is tried, down to the empty one.
    for (size_t n = 0; n < good.size(); ++n)
        bad.emplace_back("truncated", Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    // Overwrites 4 bytes at the given offset with a 32-bit big-endian value.
    auto withInt = [&](int at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
        return b;
    };
    bad.emplace_back("no rows", withInt(0, 0));
    // A piece's own record stores its row and column in one byte each, so 256 columns cannot be
    // saved.
    bad.emplace_back("more columns than a byte holds", withInt(4, 256));
    // 0xFFFFFFFF reads as -1 rows.
    bad.emplace_back("negative rows", withInt(0, 0xFFFFFFFF));
    bad.emplace_back("huge grid", withInt(0, 0x7FFFFFFF));
    bad.emplace_back("zero height", withInt(8, 0));
    bad.emplace_back("width past 16 bits", withInt(12, 40000));
    // 0xFFFFFFF0 reads as -16.
    bad.emplace_back("negative lobe margin", withInt(16, 0xFFFFFFF0));

    useSettings(64, 48, jigsaw::CutSmooth, 4, false);
    cut(2, 3, false);
    const Snapshot before = snapshot();
    io::ByteArrayOutputStream current(0);
    PieceSprite::saveGlobals(current);
    // Each failed load must leave both the saved geometry and every piece shape as they were, so
    // loadGlobals has to reject a record before changing any setting.
    for (auto& [name, bytes] : bad) {
        SCOPED_TRACE(testing::Message() << name << ", " << bytes.size() << " bytes");
        io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(PieceSprite::loadGlobals(in, 5));
        io::ByteArrayOutputStream after(0);
        PieceSprite::saveGlobals(after);
        EXPECT_EQ(bytesOf(after), bytesOf(current));
        EXPECT_EQ(snapshot(), before);
    }
    // A version 6 record whose original width reads as -1, followed by the good geometry; it is
    // rejected, and the shapes stay as they were.
    Bytes negativePicture = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    negativePicture.insert(negativePicture.end(), good.begin(), good.end());
    io::ByteArrayInputStream in(negativePicture.data(), static_cast<int>(negativePicture.size()));
    EXPECT_FALSE(PieceSprite::loadGlobals(in, 6));
    EXPECT_EQ(snapshot(), before);
}
