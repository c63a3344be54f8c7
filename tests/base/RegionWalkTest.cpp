// SPDX-License-Identifier: MIT
// The region operations the canvas leans on every frame: many rectangles
// joined at once, overlap tests and walks inside a rectangle, with and
// without the lookup an area builds once it is asked about repeatedly.
#include "platform/Region.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

using platform::Box;
using util::RectangleNM;

namespace {

int64_t areaOf(const platform::Region& region) {
    int n = 0;
    const Box* boxes = region.rects(n);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += int64_t{boxes[i].right - boxes[i].left} * (boxes[i].bottom - boxes[i].top);
    return sum;
}

// Whether two areas hold the same pixels: neither has any outside the other.
bool samePixels(const platform::Region& a, const platform::Region& b) {
    platform::Region onlyA(a);
    onlyA.subtract(b);
    platform::Region onlyB(b);
    onlyB.subtract(a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}

struct Random {
    uint32_t seed;
    int below(int n) {
        return static_cast<int>(((seed = seed * 1664525u + 1013904223u) >> 8) % uint32_t(n));
    }
};

// n rectangles of 8 to 60 pixels a side over 400 x 300, as sprites mark them.
std::vector<Box> scatter(Random& random, int n) {
    std::vector<Box> rects;
    for (int i = 0; i < n; ++i) {
        const int x = random.below(400) - 20;
        const int y = random.below(300) - 20;
        rects.push_back(Box{x, y, x + 8 + random.below(53), y + 8 + random.below(53)});
    }
    return rects;
}

platform::Region oneByOne(const std::vector<Box>& rects) {
    platform::Region sum;
    for (const Box& b : rects)
        sum.unite(platform::Region(b.left, b.top, b.right, b.bottom));
    return sum;
}

} // namespace

TEST(RegionBulk, ManyRectanglesAtOnceMakeTheirUnion) {
    struct Case {
        const char* name;
        std::vector<Box> rects;
        int64_t area;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0},
        {"one inverted", {{10, 10, 5, 20}}, 0},
        {"one", {{0, 0, 10, 5}}, 50},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 175},
        {"empty ones among them",
         {{0, 0, 10, 10}, {3, 3, 3, 9}, {20, 0, 10, 10}, {20, 0, 30, 2}},
         120},
        {"nested", {{0, 0, 30, 30}, {10, 10, 20, 20}}, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Region bulk(c.rects.data(), static_cast<int>(c.rects.size()));
        EXPECT_EQ(areaOf(bulk), c.area);
        EXPECT_TRUE(samePixels(bulk, oneByOne(c.rects)));
        // Onto an empty area and onto one that already holds something.
        platform::Region onto;
        onto.uniteRects(c.rects.data(), static_cast<int>(c.rects.size()));
        EXPECT_TRUE(samePixels(onto, bulk));
        platform::Region more(100, 100, 110, 110);
        more.uniteRects(c.rects.data(), static_cast<int>(c.rects.size()));
        EXPECT_EQ(areaOf(more), c.area + 100);
    }
    Random random{7};
    const std::vector<Box> many = scatter(random, 300);
    EXPECT_TRUE(samePixels(platform::Region(many.data(), 300), oneByOne(many)));
}

TEST(RegionBulk, RectanglesAndTheFirstBelowARow) {
    Random random{11};
    const std::vector<Box> rects = scatter(random, 60);
    const platform::Region region(rects.data(), 60);
    int n = 0;
    const Box* boxes = region.rects(n);
    ASSERT_EQ(n, region.rectCount());
    for (int i = 0; i < n; ++i) {
        const Box b = region.rectAt(i);
        ASSERT_EQ(boxes[i].left, b.left);
        ASSERT_EQ(boxes[i].bottom, b.bottom);
    }
    for (int y = -40; y < 360; ++y) {
        int expected = 0;
        while (expected < n && boxes[expected].bottom <= y)
            ++expected;
        ASSERT_EQ(region.firstRectBelow(y), expected) << y;
    }
    EXPECT_EQ(platform::Region().firstRectBelow(0), 0);
}

// Every walk and every overlap test answers what the plain area operations
// answer: the pieces lie inside both, do not overlap, and add up to the
// overlap. Each is asked several times over, so that an area of many
// rectangles answers through its lookup, then again after it changes.
TEST(RegionWalk, PiecesAndTestsMatchTheArea) {
    // A ladder: rungs of one width with gaps between, which must not be
    // joined across the gaps.
    auto ladder = [](int rungs) {
        std::vector<Box> rects;
        for (int i = 0; i < rungs; ++i)
            rects.push_back(Box{10, 4 * i, 60, 4 * i + 2});
        return rects;
    };
    struct Case {
        const char* name;
        std::vector<Box> rects;
    };
    Random random{120};
    const std::vector<Case> cases = {
        {"few rectangles, walked by band", scatter(random, 5)},
        {"many rectangles, looked up", scatter(random, 120)},
        {"a short ladder, walked by band", ladder(5)},
        {"a long ladder, looked up", ladder(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box>& rects = c.rects;
        platform::Region region(rects.data(), static_cast<int>(rects.size()));
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            Random probes{99};
            for (int round = 0; round < 3; ++round)
                for (int k = 0; k < 150; ++k) {
                    const int x = probes.below(460) - 40;
                    const int y = probes.below(360) - 40;
                    const Box box{x, y, x + 1 + probes.below(70), y + 1 + probes.below(70)};
                    platform::Region inside(region);
                    inside.intersectRect(box.left, box.top, box.right, box.bottom);
                    ASSERT_EQ(region.intersectsRect(box.left, box.top, box.right, box.bottom),
                              !inside.isEmpty())
                        << x << "," << y;
                    std::vector<Box> pieces;
                    region.forEachRectIn(box, [&](const Box& b) { pieces.push_back(b); });
                    int64_t sum = 0;
                    for (const Box& b : pieces) {
                        ASSERT_LT(b.left, b.right);
                        ASSERT_LT(b.top, b.bottom);
                        sum += int64_t{b.right - b.left} * (b.bottom - b.top);
                    }
                    const platform::Region joined(pieces.data(), static_cast<int>(pieces.size()));
                    // Disjoint pieces add up to their union's area.
                    ASSERT_EQ(sum, areaOf(joined));
                    ASSERT_TRUE(samePixels(joined, inside)) << x << "," << y;
                }
        };
        check("as made");
        region.offset(7, -5);
        check("moved");
        region.unite(platform::Region(100, 100, 180, 140));
        check("grown");
        const platform::Region copy(region);
        region = platform::Region(0, 0, 10, 10);
        check("replaced");
        EXPECT_TRUE(copy.intersectsRect(100, 100, 101, 101));
    }
}

// A rectangle that the bands cut into several, because another shares some
// of its rows, is walked as one piece however the other parts of its bands
// change, with or without a lookup: each piece is drawn, filled or copied
// apart, with a set-up of its own.
TEST(RegionWalk, RectanglesCutByBandsAreWalkedWhole) {
    struct Case {
        const char* name;
        std::vector<Box> rects;
        Box walked;
        size_t pieces;
    };
    // Rectangles sharing rows in a staircase; as many more far below make
    // an area large enough to be looked up.
    std::vector<Box> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(Box{40 * i, 10 * i, 40 * i + 30, 10 * i + 30});
    const std::vector<Case> cases = {
        {"two sharing rows", {Box{10, 10, 30, 40}, Box{50, 20, 70, 30}}, Box{0, 0, 100, 100}, 2},
        {"a staircase",
         {Box{0, 0, 20, 20}, Box{30, 10, 50, 30}, Box{60, 20, 80, 40}},
         Box{0, 0, 100, 100},
         3},
        {"a staircase walked in part",
         {Box{0, 0, 20, 20}, Box{30, 10, 50, 30}, Box{60, 20, 80, 40}},
         Box{10, 5, 70, 35},
         3},
        {"one rectangle beside two in turn",
         {Box{0, 0, 10, 90}, Box{20, 10, 30, 20}, Box{20, 40, 30, 50}},
         Box{0, 0, 100, 100},
         3},
        {"a long staircase, looked up", many, Box{0, 0, 1000, 1000}, many.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Region region(c.rects.data(), static_cast<int>(c.rects.size()));
        // Asked about again and again, as a canvas's area is.
        for (int round = 0; round < 3; ++round) {
            std::vector<Box> pieces;
            region.forEachRectIn(c.walked, [&](const Box& b) { pieces.push_back(b); });
            EXPECT_EQ(pieces.size(), c.pieces) << "round " << round;
            platform::Region inside(region);
            inside.intersectRect(c.walked.left, c.walked.top, c.walked.right, c.walked.bottom);
            const platform::Region joined(pieces.data(), static_cast<int>(pieces.size()));
            EXPECT_TRUE(samePixels(joined, inside));
        }
    }
}

// Copies of an area share its lookup until one of them changes; each then
// answers for its own area, and the others go on as they were. Every
// answer is checked against an area made afresh from the same rectangles,
// which shares nothing.
TEST(RegionWalk, CopiesShareALookupUntilOneChanges) {
    Random random{7};
    const std::vector<Box> rects = scatter(random, 120);
    // Answers of region for probes, in a list to compare.
    auto answers = [](const platform::Region& region) {
        std::vector<int64_t> out;
        Random probes{5};
        for (int k = 0; k < 400; ++k) {
            const int x = probes.below(460) - 40;
            const int y = probes.below(360) - 40;
            const Box box{x, y, x + 1 + probes.below(70), y + 1 + probes.below(70)};
            out.push_back(region.intersectsRect(box.left, box.top, box.right, box.bottom));
            int64_t area = 0;
            region.forEachRectIn(
                box, [&](const Box& b) { area += int64_t{b.right - b.left} * (b.bottom - b.top); });
            out.push_back(area);
        }
        return out;
    };
    auto afresh = [](const platform::Region& region) {
        int n = 0;
        const Box* boxes = region.rects(n);
        return platform::Region(boxes, n);
    };
    struct Case {
        const char* name;
        std::function<void(platform::Region&)> change;
    };
    const Case cases[] = {
        {"moved", [](platform::Region& r) { r.offset(9, -4); }},
        {"moved by nothing", [](platform::Region& r) { r.offset(0, 0); }},
        {"cut to a part", [](platform::Region& r) { r.intersectRect(50, 40, 300, 200); }},
        {"cut to a rectangle holding it all",
         [](platform::Region& r) { r.intersectRect(-100, -100, 600, 500); }},
        {"cut to an area holding it all",
         [](platform::Region& r) { r.intersect(platform::Region(-100, -100, 600, 500)); }},
        {"cut to nothing", [](platform::Region& r) { r.intersectRect(5, 5, 5, 5); }},
        {"grown", [](platform::Region& r) { r.unite(platform::Region(100, 100, 180, 140)); }},
        {"holed", [](platform::Region& r) { r.subtract(platform::Region(0, 0, 200, 150)); }},
        {"replaced", [](platform::Region& r) { r = platform::Region(0, 0, 10, 10); }},
    };
    const platform::Region original(rects.data(), static_cast<int>(rects.size()));
    const std::vector<int64_t> originalAnswers = answers(afresh(original));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Region source(rects.data(), static_cast<int>(rects.size()));
        // The source has its lookup before it is copied, and after.
        for (bool lookupFirst : {true, false}) {
            if (lookupFirst) {
                EXPECT_EQ(answers(source), originalAnswers);
            }
            platform::Region changed(source);
            platform::Region kept(source);
            c.change(changed);
            EXPECT_EQ(answers(changed), answers(afresh(changed)));
            EXPECT_EQ(answers(source), originalAnswers);
            EXPECT_EQ(answers(kept), originalAnswers);
        }
    }
    // Copies used on two threads at once, made before either asks, so
    // that neither finds a lookup: both build one, and each answers right.
    const platform::Region shared(rects.data(), static_cast<int>(rects.size()));
    platform::Region copies[2] = {platform::Region(shared), platform::Region(shared)};
    std::vector<int64_t> got[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&copies, &got, t, &answers] { got[t] = answers(copies[t]); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(got[0], originalAnswers);
    EXPECT_EQ(got[1], originalAnswers);
}

// Rectangles are collected and joined when the area is next read; what is
// read is the same as if each had been joined at once.
TEST(RegionCollect, ReadsSeeEveryRectangleAdded) {
    Random random{5};
    const std::vector<Box> rects = scatter(random, 600);
    util::Region region;
    EXPECT_EQ(region.getHandle(), nullptr);
    platform::Region expected;
    for (size_t i = 0; i < rects.size(); ++i) {
        const Box& b = rects[i];
        region.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        expected.unite(platform::Region(b.left, b.top, b.right, b.bottom));
        // Reads in between, now and then, see everything so far.
        if (i % 97 == 0) {
            EXPECT_FALSE(region.isEmpty());
            EXPECT_TRUE(region.inRegion(RectangleNM(b.left, b.top, 1, 1)));
        }
    }
    ASSERT_NE(region.getHandle(), nullptr);
    EXPECT_TRUE(samePixels(*region.getHandle(), expected));

    // Operations on the area take in what is still collected.
    util::Region moved;
    moved.addRect(0, 0, 10, 10);
    moved.move(5, 5);
    EXPECT_TRUE(moved.inRegion(RectangleNM(14, 14, 1, 1)));
    moved.addRect(100, 0, 10, 10);
    moved.intersectRect(0, 0, 105, 100);
    EXPECT_EQ(areaOf(*moved.getHandle()), 100 + 50);
    util::Region sum;
    sum.addRect(200, 0, 1, 1);
    sum.addRegion(moved);
    sum.addRegion(sum);
    EXPECT_EQ(areaOf(*sum.getHandle()), 151);
    moved.addRect(300, 300, 5, 5);
    moved.reset();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(moved.getHandle(), nullptr);

    // An empty rectangle still makes a handle, as one joined at once did.
    util::Region nothing;
    nothing.addRect(5, 5, 0, 5);
    EXPECT_TRUE(nothing.isEmpty());
    EXPECT_NE(nothing.getHandle(), nullptr);
}

// The coarse count never claims more than the area holds, and for pieces
// covering most of a table it sees most of them without joining anything.
TEST(RegionCollect, HoldsAtLeastNeverOverstates) {
    struct Case {
        const char* name;
        std::vector<Box> rects;
        bool exactlyCounted;
    };
    Random random{31};
    std::vector<Box> tiles;
    for (int y = 0; y < 240; y += 24)
        for (int x = 0; x < 320; x += 32)
            tiles.push_back(Box{x, y, x + 32, y + 24});
    // Narrow strips off the count's grid (which starts at the corner
    // square), each reaching into cells it fills only in part.
    std::vector<Box> strips{Box{0, 0, 4, 4}};
    for (int i = 0; i < 100; ++i)
        strips.push_back(Box{2 + 8 * (i % 10), 12 * (i / 10), 5 + 8 * (i % 10), 8 + 12 * (i / 10)});
    const std::vector<Case> cases = {
        {"a few, joined and counted", scatter(random, 20), true},
        {"strips off the grid", strips, false},
        {"many scattered", scatter(random, 300), false},
        {"a tiling on the grid", tiles, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t area =
            areaOf(platform::Region(c.rects.data(), static_cast<int>(c.rects.size())));
        auto collected = [&](util::Region& region) {
            for (const Box& b : c.rects)
                region.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        };
        for (int64_t pixels : {area / 4, area / 2, area - 1, area, area + 1, 2 * area}) {
            SCOPED_TRACE(pixels);
            util::Region region;
            collected(region);
            const bool holds = region.holdsAtLeast(pixels);
            if (pixels > area) {
                EXPECT_FALSE(holds);
            } else if (c.exactlyCounted) {
                EXPECT_TRUE(holds);
            }
            // The area itself is unchanged by the count.
            EXPECT_EQ(areaOf(*region.getHandle()), area);
        }
        if (c.rects.size() < 200) continue;
        util::Region region;
        collected(region);
        EXPECT_TRUE(region.holdsAtLeast(area / 4)) << "far too coarse";
    }
}

// A rectangle inside an area of one rectangle adds nothing; one reaching
// out of it still counts.
TEST(RegionCollect, RectanglesInsideOneRectangleAddNothing) {
    util::Region region;
    region.addRect(0, 0, 100, 100);
    region.addRect(10, 10, 20, 20);
    region.addRect(90, 90, 20, 5);
    region.addRect(0, 0, 100, 100);
    EXPECT_EQ(areaOf(*region.getHandle()), 100 * 100 + 10 * 5);
    EXPECT_TRUE(region.inRegion(RectangleNM(105, 92, 1, 1)));
    EXPECT_FALSE(region.inRegion(RectangleNM(105, 96, 1, 1)));
}

// A container hands its children's collected rectangles on to its holder,
// cut to its bounds and moved to its place, without joining them first:
// whatever is read at the end is the area the same steps give joined.
TEST(RegionCollect, CollectedRectanglesHandedOnMakeTheSameArea) {
    Random random{11};
    const std::vector<Box> many = scatter(random, 300);
    const std::vector<Box> few = {Box{10, 10, 40, 30}};
    const std::vector<Box> empty = {Box{5, 5, 5, 9}};
    struct Case {
        const char* name;
        const std::vector<Box>* rects;
        bool joinFirst;                 // the source read (joined) before it is handed on
        Box cut;                        // kept by intersectRect
        int dx, dy;                     // then moved
        const std::vector<Box>* holder; // already in the holder
    };
    const std::vector<Box> none;
    const std::vector<Box> holderRects = {Box{0, 0, 50, 50}, Box{300, 200, 380, 260}};
    const std::vector<Box> whole = {Box{-100, -100, 1000, 1000}};
    const Case cases[] = {
        {"many inside the cut", &many, false, Box{-20, -20, 440, 340}, 7, -3, &none},
        {"many cut", &many, false, Box{0, 0, 200, 150}, 0, 0, &holderRects},
        {"many joined first", &many, true, Box{50, 40, 300, 260}, -12, 30, &holderRects},
        {"many into one rectangle", &many, false, Box{-20, -20, 440, 340}, 5, 5, &whole},
        {"one rectangle", &few, false, Box{0, 0, 100, 100}, 3, 4, &holderRects},
        {"one rectangle cut", &few, false, Box{20, 0, 100, 100}, -3, 0, &none},
        {"an empty rectangle", &empty, false, Box{0, 0, 100, 100}, 1, 1, &none},
        {"moved far", &many, false, Box{-20, -20, 440, 340}, 20000, -20000, &holderRects},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util::Region source;
        platform::Region expected;
        for (const Box& b : *c.rects) {
            source.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
            expected.unite(platform::Region(b.left, b.top, b.right, b.bottom));
        }
        if (c.joinFirst) {
            ASSERT_NE(source.getHandle(), nullptr);
        }
        source.intersectRect(c.cut.left, c.cut.top, c.cut.right - c.cut.left,
                             c.cut.bottom - c.cut.top);
        expected.intersectRect(c.cut.left, c.cut.top, c.cut.right, c.cut.bottom);
        source.move(c.dx, c.dy);
        expected.offset(c.dx, c.dy);
        util::Region holder;
        for (const Box& b : *c.holder) {
            holder.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
            expected.unite(platform::Region(b.left, b.top, b.right, b.bottom));
        }
        holder.addRegion(source);
        ASSERT_NE(holder.getHandle(), nullptr);
        EXPECT_TRUE(samePixels(*holder.getHandle(), expected));
        EXPECT_EQ(holder.isEmpty(), expected.isEmpty());
        // The source itself reads the same as ever.
        ASSERT_NE(source.getHandle(), nullptr);
        platform::Region own(*source.getHandle());
        for (const Box& b : *c.holder)
            own.unite(platform::Region(b.left, b.top, b.right, b.bottom));
        EXPECT_TRUE(samePixels(own, expected));
    }
}

// A canvas asks again and again while its layers' rectangles come in; the
// count goes on from where it stopped, and starts afresh once the area
// changes otherwise. No answer ever claims more than the area holds.
TEST(RegionCollect, AskedAgainAsRectanglesComeTheCountStaysTrue) {
    Random random{31};
    // Large rectangles over 400 x 300, as a table of big pieces all moving.
    std::vector<Box> rects;
    for (int i = 0; i < 700; ++i) {
        const int x = random.below(380) - 20;
        const int y = random.below(280) - 20;
        rects.push_back(Box{x, y, x + 40 + random.below(30), y + 40 + random.below(30)});
    }
    const int64_t thresholds[] = {20000, 60000, 100000, 115000};
    util::Region region;
    platform::Region exact;
    std::vector<bool> held(std::size(thresholds), false);
    for (size_t i = 0; i < rects.size(); ++i) {
        const Box& b = rects[i];
        region.addRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
        exact.unite(platform::Region(b.left, b.top, b.right, b.bottom));
        if (i % 64 != 63) continue;
        SCOPED_TRACE(i);
        const int64_t area = areaOf(exact);
        for (size_t t = 0; t < std::size(thresholds); ++t) {
            const bool holds = region.holdsAtLeast(thresholds[t]);
            if (holds) {
                EXPECT_GE(area, thresholds[t]);
            }
            // Once enough, always enough while the area only grows.
            if (held[t]) {
                EXPECT_TRUE(holds);
            }
            held[t] = held[t] || holds;
        }
    }
    EXPECT_TRUE(held[1]) << "far too coarse";
    // Cut and moved, the area is counted afresh: the old count would
    // overstate it. The same rectangle over and over makes the parts add up
    // to far more than the area.
    for (int i = 0; i < 100; ++i)
        region.addRect(rects[size_t(i)].left, rects[size_t(i)].top, 40, 40);
    region.intersectRect(0, 0, 100, 100);
    region.move(50, 50);
    for (int i = 0; i < 100; ++i)
        region.addRect(100, 100, 80, 80);
    EXPECT_FALSE(region.holdsAtLeast(20000));
    EXPECT_TRUE(region.holdsAtLeast(50 * 50));
}
