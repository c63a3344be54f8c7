// SPDX-License-Identifier: MIT
#include "ShapeTestSupport.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/Rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

using jigsaw::PieceSprite;
using jigsaw::Side;

namespace {

using Bytes = std::vector<unsigned char>;

// Only the count bytes written so far are taken, starting from the front of the stream's buffer.
Bytes bytesOf(const io::ByteArrayOutputStream& out) {
    return Bytes(out.buffer.data, out.buffer.data + out.count);
}

} // namespace

// Each side runs in its own frame; together they go clockwise around a
// 64 x 48 cell. The point (10, 3) is given as for a top side.
TEST(Side, EdgesAndPointsFollowTheSidesFrame) {
    struct Case {
        int rotation;
        Points expected;
    };
    // Under 90 and 270 the point's coordinates trade places; under 180 its x is taken from the far
    // end, 64 - 10 = 54, and under 270 its y is, 48 - 10 = 38.
    const Case cases[] = {
        {0, {{0, 0}, {64, 0}, {10, 3}}},
        {90, {{0, 0}, {0, 48}, {3, 10}}},
        {180, {{64, 0}, {0, 0}, {54, 3}}},
        {270, {{0, 48}, {0, 0}, {3, 38}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Side side;
        // With a variability of 0, neither the edge nor the point draws anything from the
        // generator.
        const int draws = drawsMadeBy([&] {
            side.calculateEdge(64, 48, 25, 25, c.rotation);
            side.addPoint(10, 3, 0);
        });
        EXPECT_EQ(draws, 0);
        EXPECT_EQ(pointsOf(side), c.expected);
        EXPECT_EQ(side.getWidth(), 64);
        EXPECT_EQ(side.getHeight(), 48);
        EXPECT_EQ(side.getRotation(), c.rotation);
    }
}

TEST(Side, JitteredPointsDrawFourTimesAndReachEveryOffsetWithinTheirBound) {
    for (int variability : {1, 4, 7}) {
        SCOPED_TRACE(variability);
        Side side;
        side.calculateEdge(64, 48, 0, 0, 0);
        // A jittered point draws exactly four values, whatever its bound.
        EXPECT_EQ(drawsMadeBy([&] { side.addPoint(20, 10, variability); }), 4);

        std::set<int> seen;
        std::set<int> expected;
        // Offsets run from 1 up to the bound on both sides, with no 0: for 4 that is -4 to -1 and
        // 1 to 4.
        for (int d = 1; d <= variability; ++d)
            expected.insert({d, -d});
        // Three hundred seeds give the jitter enough runs to land on every offset, in x and in y.
        for (unsigned k = 0; k < 300; ++k) {
            lang::srand(k);
            side.calculateEdge(64, 48, 0, 0, 0);
            side.addPoint(20, 10, variability);
            // Index 2 is the added point, after the edge's two end points; calculateEdge runs
            // again on each pass so it stays there.
            const tagPOINT p = side.getBezierPoints()[2];
            seen.insert(p.x - 20);
            seen.insert(p.y - 10);
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST(Side, AFullSideKeepsItsPointsAndDrawsNothing) {
    Side side;
    side.calculateEdge(64, 48, 0, 0, 0);
    // The edge's two end points and these six fill the side.
    for (int i = 0; i < 6; ++i)
        side.addPoint(i, i, 0);
    ASSERT_EQ(side.getBezierCount(), Side::kMaxPoints);
    const Points before = pointsOf(side);
    // Past the limit a point is dropped before any draw, even with a variability of 5.
    EXPECT_EQ(drawsMadeBy([&] { side.addPoint(99, 99, 5); }), 0);
    EXPECT_EQ(pointsOf(side), before);
}

TEST(Side, StraightAndLobedSidesDrawTheDirectionFirst) {
    ShapeSettings keep;
    PieceSprite::setPieceSize(64, 48);
    struct Case {
        jigsaw::CutStyleT style;
        int points;
        int draws;
    };
    // A lobed side: the direction, then four draws for each of its two
    // base points and three lobe points.
    const Case cases[] = {
        {jigsaw::CutStraight, 2, 1}, {jigsaw::CutSmooth, 7, 21}, {jigsaw::CutJagged, 7, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Side::setStyle(c.style);
        Side side;
        // Rotation 90 runs the side down the left edge, from (0, 0) to (0, 48), as in the first
        // test.
        EXPECT_EQ(drawsMadeBy([&] { side.calculateBezierPoints(64, 48, 25, 25, 90); }), c.draws);
        ASSERT_EQ(side.getBezierCount(), c.points);
        EXPECT_EQ(pointsOf(side).front(), std::make_pair(0, 0));
        EXPECT_EQ(pointsOf(side).back(), std::make_pair(0, 48));
    }
}

TEST(Side, ACopyRunsTheSameCurveBackwardsFromAMovedEnd) {
    ShapeSettings keep;
    PieceSprite::setPieceSize(64, 48);
    Side::setStyle(jigsaw::CutSmooth);
    lang::srand(7);
    Side original;
    original.calculateBezierPoints(64, 48, 25, 25, 180);
    // The first pair moves the start, (64, 0) under rotation 180, to (67, -2); the second pair
    // moves the end, (0, 0), to (-1, 4).
    original.adjustBezierPoints(3, -2, 0, 0);
    original.adjustBezierPoints(0, 0, -1, 4);

    Side copy;
    copy.copyBezierPoints(original, 0);
    Points reversed = pointsOf(original);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(pointsOf(copy), reversed);
    // The copy starts where the original's moved last point is.
    EXPECT_EQ(pointsOf(copy).front(), std::make_pair(-1, 4));
    EXPECT_EQ(pointsOf(copy).back(), std::make_pair(64 + 3, -2));
    EXPECT_EQ(copy.getRotation(), 0);
    EXPECT_EQ(copy.getWidth(), 64);
    EXPECT_EQ(copy.getHeight(), 48);
}

// Stored side records: a count byte, then 16-bit big-endian x and y.
TEST(Side, LoadReadsBigEndianPointsAndRejectsBadRecords) {
    ShapeSettings keep;
    // load takes its width and height from these class-wide values, not from the 10 x 10 edge set
    // below.
    PieceSprite::gWidth = 80;
    PieceSprite::gHeight = 60;
    Bytes eight = {8};
    Points eightPoints;
    for (int i = 0; i < 8; ++i) {
        // 0xFF 0xFF read as a signed 16-bit value is -1.
        eight.insert(eight.end(), {0, static_cast<unsigned char>(i), 0xFF, 0xFF});
        eightPoints.emplace_back(i, -1);
    }
    // Nine points is one more than a side holds, so the whole record is refused.
    Bytes nine = {9};
    for (int i = 0; i < 9; ++i)
        nine.insert(nine.end(), {0, 1, 0, 2});
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        Points expected;
    };
    // In the first record 0xFFFE is -2, 0x0005 is 5, 0x0040 is 64 and 0xFFF4 is -12; the last
    // record has a count of 2 but only six bytes, one point and a half.
    const Case cases[] = {
        {"two points",
         {2, 0xFF, 0xFE, 0x00, 0x05, 0x00, 0x40, 0xFF, 0xF4},
         true,
         {{-2, 5}, {64, -12}}},
        {"extremes", {1, 0x80, 0x00, 0x7F, 0xFF}, true, {{-32768, 32767}}},
        {"no points", {0}, true, {}},
        {"eight points", eight, true, eightPoints},
        {"nine points", nine, false, {}},
        {"nothing", {}, false, {}},
        {"half a point", {2, 0, 1, 0, 2, 0, 3}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
        Side side;
        // The edge's points are there before loading, so an expected empty list shows that a
        // refused load clears them rather than keeping them.
        side.calculateEdge(10, 10, 0, 0, 0);
        EXPECT_EQ(side.load(in), c.ok);
        EXPECT_EQ(pointsOf(side), c.expected);
        EXPECT_EQ(side.getWidth(), 80);
        EXPECT_EQ(side.getHeight(), 60);
    }
}

TEST(Side, LoadStopsCleanlyAtEveryTruncation) {
    // Three points need 1 + 3 x 4 = 13 bytes; every shorter prefix, the empty one included, must
    // fail and leave no points.
    const Bytes full = {3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes bytes(full.begin(), full.begin() + static_cast<long>(n));
        io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
        Side side;
        EXPECT_FALSE(side.load(in));
        EXPECT_EQ(side.getBezierCount(), 0);
    }
}

// The settings record: base x, base y, corner variability, lobe height,
// lobe x, lobe y as 32-bit big-endian, then the style byte.
TEST(Side, SettingsRecordIsBigEndianAndRoundTrips) {
    ShapeSettings keep;
    Side::gBaseX = 5;
    Side::gBaseY = -15;
    Side::gCornerVariability = 10;
    Side::gLobeHeight = 43;
    Side::gLobeX = 40;
    Side::gLobeY = 20;
    Side::gStyle = jigsaw::CutStraight;
    io::ByteArrayOutputStream out(0);
    Side::saveGlobals(out);
    // 0xFFFFFFF1 is -15, and the last byte, 0, is the straight style; the base and lobe
    // variability are not part of the record.
    const Bytes expected = {0, 0, 0,  5, 0xFF, 0xFF, 0xFF, 0xF1, 0, 0, 0,  10, 0,
                            0, 0, 43, 0, 0,    0,    40,   0,    0, 0, 20, 0};
    ASSERT_EQ(bytesOf(out), expected);

    // Some of the values are changed first, so a matching second save shows that the load put them
    // back.
    PieceSprite::setPieceSize(200, 150);
    Side::gCornerVariability = 1;
    Side::gStyle = jigsaw::CutJagged;
    Bytes bytes = expected;
    io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(Side::loadGlobals(in, 6));
    io::ByteArrayOutputStream again(0);
    Side::saveGlobals(again);
    EXPECT_EQ(bytesOf(again), expected);
    EXPECT_EQ(Side::gStyle, jigsaw::CutStraight);
    EXPECT_EQ(Side::gBaseY, -15);
}

TEST(Side, BadSettingsRecordsChangeNothing) {
    ShapeSettings keep;
    PieceSprite::setPieceSize(64, 48);
    io::ByteArrayOutputStream current(0);
    Side::saveGlobals(current);

    Bytes good = {0, 0, 0,  5, 0xFF, 0xFF, 0xFF, 0xF1, 0, 0, 0,  10, 0,
                  0, 0, 43, 0, 0,    0,    40,   0,    0, 0, 20, 1};
    std::vector<Bytes> bad;
    // Every proper prefix of the record, from empty up to one byte short.
    for (size_t n = 0; n < good.size(); ++n)
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
    Bytes huge = good;
    huge[12] = 0x7F; // a lobe height past 16 bits
    bad.push_back(huge);

    for (Bytes& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        io::ByteArrayInputStream in(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_FALSE(Side::loadGlobals(in, 5));
        io::ByteArrayOutputStream after(0);
        Side::saveGlobals(after);
        // A refused record leaves every saved value as it was, not partly loaded.
        EXPECT_EQ(bytesOf(after), bytesOf(current));
    }
}
