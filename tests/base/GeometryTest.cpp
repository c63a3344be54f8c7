// SPDX-License-Identifier: MIT
#include "platform/Rect.h"
#include "platform/Region.h"
#include "util/Dimension.h"
#include "util/Point.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

using util::RectangleNM;

namespace {

using Fields = std::tuple<int, int, int, int>;

// Puts the four fields in a tuple, so one EXPECT_EQ compares them all and prints them on failure.
Fields fields(const RectangleNM& r) { return {r.x, r.y, r.width, r.height}; }

// The sum equals the area covered only because a region's rectangles are disjoint, as the band
// test checks. Each product is formed in 64 bits, because a width times a height of 16-bit spans
// can exceed the range of int.
int64_t area(const platform::Region& region) {
    int64_t sum = 0;
    for (int i = 0; i < region.rectCount(); ++i) {
        const platform::Box b = region.rectAt(i);
        sum += int64_t{b.right - b.left} * (b.bottom - b.top);
    }
    return sum;
}

} // namespace

// Row one shows that an empty rectangle at the origin still pulls the box to 0,0; the right edge
// stays max(15, 0) = 15, giving 0,0,15,15. In row four the left is -5 and the right is max(-3, 4)
// = 4, so the width is 4 - (-5) = 9.
TEST(Rectangle, AddMakesTheBoundingBoxEvenOfEmptyRectangles) {
    struct Case {
        RectangleNM a, b;
        Fields sum;
    };
    const Case cases[] = {
        {{10, 10, 5, 5}, {0, 0, 0, 0}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {20, 5, 5, 20}, {0, 0, 25, 25}},
        {{5, 5, 2, 2}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{-5, -5, 2, 2}, {3, 3, 1, 1}, {-5, -5, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(fields(c.a)) + " + " +
                     testing::PrintToString(fields(c.b)));
        RectangleNM r(c.a);
        r.add(c.b);
        EXPECT_EQ(fields(r), c.sum);
    }
}

// Edges are half-open, so 0..10 and 10..15 share no column. An empty overlap comes back as all
// zeros, not as a zero-width strip where the edges meet, even for a zero-width b whose x lies
// inside a. In row three both axes overlap over 5..10, giving 5,5,5,5.
TEST(Rectangle, IntersectIsEmptyForTouchingEdges) {
    struct Case {
        RectangleNM a, b;
        Fields overlap;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{20, 20, 10, 10}, {0, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {3, 3, 0, 4}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(fields(c.a)) + " * " +
                     testing::PrintToString(fields(c.b)));
        const RectangleNM copy = c.a.intersection(c.b);
        EXPECT_EQ(fields(copy), c.overlap);
        RectangleNM r(c.a);
        r.intersect(c.b);
        EXPECT_EQ(fields(r), c.overlap);
    }
    // intersection returns the result and leaves the receiver as it was, unlike intersect.
    RectangleNM receiver(0, 0, 10, 10);
    (void)receiver.intersection(RectangleNM(5, 5, 10, 10));
    EXPECT_EQ(fields(receiver), Fields(0, 0, 10, 10));
}

// x and y from 0 to 9 are inside; the far edges at 10 are not, and a zero-width rectangle holds no
// point.
TEST(Rectangle, InsideExcludesTheFarEdges) {
    const RectangleNM r(0, 0, 10, 10);
    EXPECT_TRUE(r.inside(0, 0));
    EXPECT_TRUE(r.inside(9, 9));
    EXPECT_FALSE(r.inside(10, 5));
    EXPECT_FALSE(r.inside(5, 10));
    EXPECT_FALSE(r.inside(-1, 5));
    EXPECT_FALSE(RectangleNM(0, 0, 0, 10).inside(0, 0));
}

// x, y, width and height are packed one byte each from the top, so 1,2,3,4 gives 0x01020304 =
// 16909060. 0x100 in x moves past bit 31 and is lost, giving 0. An x of -1 leaves 0xFF in the top
// byte, and height 1 sits at the bottom, giving 0xFF000001.
TEST(Rectangle, HashPacksTheFieldsAndWraps) {
    EXPECT_EQ(RectangleNM(1, 2, 3, 4).hashValue(), 16909060);
    EXPECT_EQ(RectangleNM(0x100, 0, 0, 0).hashValue(), 0);
    EXPECT_EQ(RectangleNM(-1, 0, 0, 1).hashValue(), static_cast<int>(0xFF000001u));
}

// equals compares the four fields and is false for a Point even at the same x and y. typeof
// answers to each class's own name string, which for the rectangle is rectangle, not the C++ class
// name.
TEST(Rectangle, EqualsByFieldsAndAnswersToRectangle) {
    RectangleNM a(1, 2, 3, 4);
    RectangleNM b(1, 2, 3, 4);
    RectangleNM c(1, 2, 3, 5);
    util::Point p(1, 2);
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    EXPECT_FALSE(a.equals(p));
    EXPECT_TRUE(a.typeof("rectangle"));
    EXPECT_FALSE(a.typeof("RectangleNM"));
    EXPECT_TRUE(p.typeof("Point"));
    EXPECT_TRUE(util::Dimension().typeof("dimension"));
}

// Objects start with a count of 1. Copying from a pointer makes a new object with count 1 instead
// of sharing the original's 2, and assignment copies the fields but keeps the target's own count
// of 2.
TEST(Rectangle, CopiesAreFreshObjects) {
    auto* original = new RectangleNM(1, 2, 3, 4);
    original->addRef();
    RectangleNM copy(original);
    EXPECT_EQ(copy.refCount(), 1);
    EXPECT_EQ(fields(copy), fields(*original));
    RectangleNM assigned;
    assigned.addRef();
    assigned = *original;
    EXPECT_EQ(assigned.refCount(), 2);
    EXPECT_EQ(fields(assigned), Fields(1, 2, 3, 4));
    // The two releases match the heap object's count of 2, and assigned goes back to the 1 it
    // began with.
    original->release();
    original->release();
    assigned.release();
}

// move adds to x and y (1 + 10 = 11, 2 - 20 = -18) and keeps the size; reshape replaces all four
// fields.
TEST(Rectangle, MoveAndReshape) {
    RectangleNM r(1, 2, 3, 4);
    r.move(10, -20);
    EXPECT_EQ(fields(r), Fields(11, -18, 3, 4));
    r.reshape(5, 6, 7, 8);
    EXPECT_EQ(fields(r), Fields(5, 6, 7, 8));
}

// setRect turns position and size into edges: right = 10 + 30 = 40 and bottom = 20 + 40 = 60.
TEST(Rectangle, SetRectFillsEdges) {
    platform::Rect q{};
    RectangleNM(10, 20, 30, 40).setRect(q);
    EXPECT_EQ(q.left, 10);
    EXPECT_EQ(q.top, 20);
    EXPECT_EQ(q.right, 40);
    EXPECT_EQ(q.bottom, 60);
}

// The handle stays null until something with area is added: a zero-width addRect leaves it null,
// and intersecting with an empty rectangle drops it back to null.
TEST(Region, EmptinessAndTheHandle) {
    util::Region region;
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(region.getHandle(), nullptr);
    region.addRect(0, 0, 0, 5);
    EXPECT_TRUE(region.isEmpty());
    region.addRect(0, 0, 5, 5);
    EXPECT_FALSE(region.isEmpty());
    EXPECT_NE(region.getHandle(), nullptr);
    region.intersectRect(0, 0, 0, 0);
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(region.getHandle(), nullptr);
}

// Only a shared pixel counts, so rectangles of zero size never match. {9,9,12,1} runs x 9..21 and
// reaches both parts, {0,10,30,5} starts at y 10 just below both, and {-5,-5,6,6} ends at 1 and so
// shares pixel 0,0.
TEST(Region, InRegionNeedsASharedPixel) {
    util::Region region;
    region.addRect(0, 0, 10, 10);
    region.addRect(20, 0, 10, 10);
    struct Case {
        RectangleNM r;
        bool in;
    };
    const Case cases[] = {
        {{5, 5, 1, 1}, true},   {{5, 5, 0, 1}, false}, {{5, 5, 1, 0}, false},
        {{10, 0, 10, 10}, false}, // the gap between the two parts
        {{9, 9, 12, 1}, true},  {{0, 10, 30, 5}, false}, {{-5, -5, 6, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(fields(c.r)));
        EXPECT_EQ(region.inRegion(c.r), c.in);
    }
    // A region that was never given a rectangle matches nothing.
    util::Region empty;
    EXPECT_FALSE(empty.inRegion(RectangleNM(0, 0, 5, 5)));
}

TEST(Region, IntersectMoveAndAddRegion) {
    util::Region region;
    region.intersectRect(0, 0, 10, 10); // nothing to intersect yet
    EXPECT_EQ(region.getHandle(), nullptr);
    region.addRect(0, 0, 10, 10);
    // The overlap of 0..10 and 5..15 is 5..10 on each axis, and moving it by 100,200 gives left
    // 105, top 205, right 110 and bottom 210.
    region.intersectRect(5, 5, 10, 10);
    region.move(100, 200);
    const platform::Box b = region.getHandle()->bounds();
    EXPECT_EQ(b.left, 105);
    EXPECT_EQ(b.top, 205);
    EXPECT_EQ(b.right, 110);
    EXPECT_EQ(b.bottom, 210);

    // Adding an empty region leaves sum with no handle. sum keeps its own copy of what is added,
    // so resetting region afterwards leaves sum as it was.
    util::Region sum;
    util::Region nothing;
    sum.addRegion(nothing);
    EXPECT_EQ(sum.getHandle(), nullptr);
    sum.addRegion(region);
    EXPECT_FALSE(sum.isEmpty());
    EXPECT_TRUE(sum.inRegion(RectangleNM(109, 209, 1, 1)));
    region.reset();
    EXPECT_TRUE(region.isEmpty());
    EXPECT_FALSE(sum.isEmpty());
}

// Adding an area to one still collecting its rectangles gives their union,
// whether the added area is one rectangle holding all, some or none of what
// was collected (which it may then take the place of) or several.
TEST(Region, AddRegionGivesTheUnionOfWhatWasCollectedAndAdded) {
    using Boxes = std::vector<platform::Box>;
    struct Case {
        const char* name;
        Boxes collected; // the first becomes the area, the rest wait
        Boxes added;
    };
    const Case cases[] = {
        {"one rectangle over all",
         {{10, 10, 20, 20}, {30, 5, 40, 15}, {0, 0, 0, 0}},
         {{0, 0, 100, 100}}},
        {"one rectangle over the waiting ones only",
         {{-50, -50, -40, -40}, {30, 5, 40, 15}, {50, 50, 60, 60}},
         {{0, 0, 100, 100}}},
        {"one rectangle over the area only",
         {{10, 10, 20, 20}, {150, 5, 160, 15}},
         {{0, 0, 100, 100}}},
        {"one rectangle over part of each",
         {{90, 90, 120, 120}, {95, 0, 130, 10}},
         {{0, 0, 100, 100}}},
        {"one rectangle and nothing collected", {}, {{0, 0, 100, 100}}},
        {"several rectangles",
         {{10, 10, 20, 20}, {30, 5, 40, 15}},
         {{0, 0, 35, 35}, {50, 50, 60, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util::Region sum;
        // A Box holds edges while addRect takes position and size, hence right - left and bottom -
        // top.
        for (const platform::Box& b : c.collected)
            sum.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        util::Region added;
        for (const platform::Box& b : c.added)
            added.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        sum.addRegion(added);

        Boxes all = c.collected;
        all.insert(all.end(), c.added.begin(), c.added.end());
        // expected is built directly from every box by platform::Region, which takes edges.
        // Subtracting each from the other and finding nothing left shows that both cover the same
        // pixels.
        const platform::Region expected(all.data(), static_cast<int>(all.size()));
        ASSERT_NE(sum.getHandle(), nullptr);
        platform::Region difference(*sum.getHandle());
        difference.subtract(expected);
        EXPECT_TRUE(difference.isEmpty());
        platform::Region missing(expected);
        missing.subtract(*sum.getHandle());
        EXPECT_TRUE(missing.isEmpty());
        // Still collecting: what comes later joins it as before.
        sum.addRect(200, 200, 5, 5);
        EXPECT_TRUE(sum.inRegion(RectangleNM(204, 204, 1, 1)));
        // The 5 by 5 box at 200,200 lies apart from every row's boxes, so the area held must be
        // exactly area(expected) + 25; for the first row 100 × 100 + 25 = 10025 holds and 10026
        // does not.
        EXPECT_TRUE(sum.holdsAtLeast(area(expected) + 25));
        EXPECT_FALSE(sum.holdsAtLeast(area(expected) + 26));
    }
}

// The platform's region coordinates are 16 bits wide, and layouts stored by
// earlier versions were built with that cut, so it stays.
TEST(Region, CoordinatesAreCutTo16Bits) {
    // 65536 + 10 keeps only its low 16 bits, which are 10, so the rectangle lands at x 10, and
    // moving by 65536 is likewise a move by 0.
    util::Region region;
    region.addRect(65536 + 10, 0, 5, 5);
    EXPECT_TRUE(region.inRegion(RectangleNM(10, 0, 1, 1)));
    region.move(65536, 0);
    EXPECT_TRUE(region.inRegion(RectangleNM(10, 0, 1, 1)));
    // An edge that wraps past 32767 leaves nothing.
    util::Region wrapped;
    // The right edge 32760 + 10 = 32770, read as a signed 16-bit value, is 32770 - 65536 = -32766,
    // left of the left edge, so nothing is added.
    wrapped.addRect(32760, 0, 10, 5);
    EXPECT_TRUE(wrapped.isEmpty());
}

// Overlapping rectangles come back as disjoint bands: from the top, each
// band from the left, covering exactly the union.
TEST(PlatformRegion, WalksDisjointBandsFromTheTopLeft) {
    // platform::Region takes left, top, right and bottom, unlike util::Region's position and size.
    // The expected area is 10 × 10 plus 15 × 10, less their 5 × 5 overlap, plus the 10 × 3 strip,
    // which is 255; the sum of the pieces reaches this only if no two pieces overlap.
    platform::Region region(0, 0, 10, 10);
    region.unite(platform::Region(5, 5, 20, 15));
    region.unite(platform::Region(30, 0, 40, 3));
    EXPECT_EQ(area(region), 100 + 150 - 25 + 30);
    for (int i = 0; i < region.rectCount(); ++i) {
        const platform::Box a = region.rectAt(i);
        EXPECT_LT(a.left, a.right);
        EXPECT_LT(a.top, a.bottom);
        if (i > 0) {
            const platform::Box prev = region.rectAt(i - 1);
            // Each piece starts in a later band than the one before it, or lies in the same band
            // wholly to its right.
            EXPECT_TRUE(prev.top < a.top || (prev.top == a.top && prev.right <= a.left)) << i;
        }
    }
    const platform::Box first = region.rectAt(0);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
}

// b covers x 5..15, so a ∩ b and a − b are each 5 × 10 = 50. Point 5,0 falls outside a − b because
// that piece's right edge at 5 is excluded, and an emptied region reports a right edge of 0 in its
// bounds.
TEST(PlatformRegion, SetOperations) {
    platform::Region a(0, 0, 10, 10);
    platform::Region b(5, 0, 15, 10);
    platform::Region both(a);
    both.intersect(b);
    EXPECT_EQ(area(both), 50);
    platform::Region rest(a);
    rest.subtract(b);
    EXPECT_EQ(area(rest), 50);
    EXPECT_TRUE(rest.containsPoint(4, 9));
    EXPECT_FALSE(rest.containsPoint(5, 0));
    rest.subtract(a);
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(rest.bounds().right, 0);
    platform::Region copy;
    copy = a;
    // Shifted left by 10, copy spans -10..0. It only touches 0..10 and so does not intersect it,
    // but it does share column -1 with the rectangle from -1 to 0.
    copy.offset(-10, 0);
    EXPECT_FALSE(copy.intersectsRect(0, 0, 10, 10));
    EXPECT_TRUE(copy.intersectsRect(-1, 0, 0, 1));
    // A left edge equal to the right edge makes an empty region, and the overlap 8..10 on each
    // axis leaves 2 × 2 = 4.
    EXPECT_TRUE(platform::Region(5, 5, 5, 10).isEmpty());
    a.intersectRect(8, 8, 100, 100);
    EXPECT_EQ(area(a), 4);
}
