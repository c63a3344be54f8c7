// SPDX-License-Identifier: MIT
#include "platform/Raster.h"
#include "platform/Polygon.h"
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using platform::Box;
using platform::PixelBuffer;
using platform::Polygon;
using platform::Region;
using platform::Vertex;

namespace {

constexpr uint32_t kInk = 0x00336699u; // alpha 0 on purpose: drawing must make it opaque
constexpr uint32_t kDrawn = 0xFF336699u;
constexpr uint32_t kPaper = 0x11000000u; // a background no shape writes

// A buffer with a known background; stride wider than the width, so that a
// fill running past a row's end would show.
struct Canvas {
    Canvas(int w, int h) : words(static_cast<size_t>((w + 3) * h), kPaper) {
        buf = PixelBuffer{words.data(), w, h, w + 3};
    }
    uint32_t at(int x, int y) const { return buf.row(y)[x]; }
    bool inked(int x, int y) const { return at(x, y) != kPaper; }
    int count() const {
        int n = 0;
        for (int y = 0; y < buf.height; ++y)
            for (int x = 0; x < buf.width; ++x)
                n += inked(x, y);
        return n;
    }
    // Nothing but kDrawn and the paper anywhere, padding included.
    bool onlyInkAndPaper() const {
        for (uint32_t w : words)
            if (w != kPaper && w != kDrawn) return false;
        for (int y = 0; y < buf.height; ++y)
            for (int x = buf.width; x < buf.stride; ++x)
                if (buf.row(y)[x] != kPaper) return false;
        return true;
    }
    std::vector<uint32_t> words;
    PixelBuffer buf;
};

bool inBox(const Box& b, int x, int y) {
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

Polygon polygonOf(const std::vector<Vertex>& vs) {
    Polygon p;
    for (const Vertex& v : vs)
        p.add(v.x, v.y);
    return p;
}

// A jigsaw cut from a to b: straight to a neck, round a head that bulges to
// the left of the direction of travel (to the right for bulge -1) and leans
// back over the neck on both sides, as real piece outlines do.
std::vector<Vertex> knobSide(Vertex a, Vertex b, int bulge, int steps) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    auto at = [&](double along, double side) {
        side *= bulge;
        return Vertex{static_cast<int>(std::lround(a.x + dx * along + dy * side)),
                      static_cast<int>(std::lround(a.y + dy * along - dx * side))};
    };
    std::vector<Vertex> out{a, at(0.38, 0)};
    for (int i = 0; i <= steps; ++i) {
        const double angle = (240.0 - 300.0 * i / steps) * M_PI / 180;
        out.push_back(at(0.5 + 0.12 * std::cos(angle), 0.22 + 0.12 * std::sin(angle)));
    }
    out.push_back(at(0.62, 0));
    out.push_back(b);
    return out;
}

} // namespace

TEST(Raster, FillRectCoversExactlyItsPixelsInsideAClipWithAHole) {
    // The clip is the canvas less a hole; rectangles cross the hole and the
    // canvas's edges.
    Region clip(0, 0, 40, 30);
    clip.subtract(Region(10, 8, 20, 16));
    const Box cases[] = {
        {2, 3, 7, 9},       // inside, clear of the hole
        {5, 5, 25, 20},     // around the hole
        {-10, -10, 5, 50},  // over two edges
        {35, 25, 100, 100}, // over the bottom-right corner
        {12, 10, 18, 14},   // inside the hole only
        {50, 0, 60, 10},    // off the canvas
        {5, 5, 5, 9},       // empty
        {9, 9, 3, 3},       // inverted
    };
    for (const Box& r : cases) {
        SCOPED_TRACE(::testing::Message()
                     << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        Canvas c(40, 30);
        platform::fillRect(c.buf, &clip, r, kInk);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(c.inked(x, y), inBox(r, x, y) && clip.containsPoint(x, y))
                    << x << "," << y;
        EXPECT_TRUE(c.onlyInkAndPaper());
    }
}

TEST(Raster, LinesIncludeBothEndsWithOnePixelPerStepInEveryOctant) {
    // Each end in turn at the centre, the other at every point of a ring:
    // every octant, the axes and the diagonals.
    const int cx = 20, cy = 20;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -12; dx <= 12; ++dx) {
            if (std::max(std::abs(dx), std::abs(dy)) < 11) continue;
            SCOPED_TRACE(::testing::Message() << "to " << dx << "," << dy);
            Canvas c(41, 41);
            platform::drawLine(c.buf, nullptr, cx, cy, cx + dx, cy + dy, kInk);
            EXPECT_TRUE(c.inked(cx, cy));
            EXPECT_TRUE(c.inked(cx + dx, cy + dy));
            const bool xMajor = std::abs(dx) >= std::abs(dy);
            const int steps = std::max(std::abs(dx), std::abs(dy));
            ASSERT_EQ(c.count(), steps + 1);
            // One pixel per step of the longer axis, within half a pixel of
            // the true line.
            for (int i = 0; i <= steps; ++i) {
                const int major = xMajor ? cx + (dx > 0 ? i : -i) : cy + (dy > 0 ? i : -i);
                const double ideal =
                    xMajor ? cy + double(dy) * i / steps : cx + double(dx) * i / steps;
                int found = 0;
                for (int m = 0; m < 41; ++m) {
                    const int x = xMajor ? major : m, y = xMajor ? m : major;
                    if (c.inked(x, y)) {
                        ++found;
                        EXPECT_LE(std::abs(m - ideal), 0.5) << "step " << i;
                    }
                }
                EXPECT_EQ(found, 1) << "step " << i;
            }
            EXPECT_TRUE(c.onlyInkAndPaper());
        }
}

TEST(Raster, LinePixelsArePinned) {
    // Ties in the shorter axis round away from the start.
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Vertex> pixels;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {1, 1, 1, 1, {{1, 1}}},
        {0, 4, 1, 0, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {1, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1);
        Canvas c(6, 6);
        platform::drawLine(c.buf, nullptr, k.x0, k.y0, k.x1, k.y1, kInk);
        for (const Vertex& p : k.pixels)
            EXPECT_TRUE(c.inked(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_EQ(c.count(), static_cast<int>(k.pixels.size()));
    }
}

TEST(Raster, ClippedLinesKeepThePixelsOfTheWholeLine) {
    // Lines reaching far outside a small canvas must put the same pixels on
    // it as on a canvas large enough to hold them whole.
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {-900, -410, 1000, 523}, {37, -1000, 3, 999}, {1000, 7, -1000, 20}, {-300, 300, 300, -300}};
    const int off = 1000;
    Canvas big(2100, 2100);
    Region clip(0, 0, 30, 30);
    clip.subtract(Region(10, 10, 20, 20));
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1);
        std::fill(big.words.begin(), big.words.end(), kPaper);
        platform::drawLine(big.buf, nullptr, k.x0 + off, k.y0 + off, k.x1 + off, k.y1 + off, kInk);
        Canvas small(30, 30);
        platform::drawLine(small.buf, &clip, k.x0, k.y0, k.x1, k.y1, kInk);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(small.inked(x, y),
                          big.inked(x + off, y + off) && clip.containsPoint(x, y))
                    << x << "," << y;
    }
}

TEST(Raster, PentagramFillsItsPointsButNotItsCentre) {
    // Star drawn in one stroke: the inner pentagon is crossed twice.
    std::vector<Vertex> star;
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back(Vertex{static_cast<int>(std::lround(50 + 45 * std::cos(a))),
                              static_cast<int>(std::lround(50 + 45 * std::sin(a)))});
    }
    Canvas c(100, 100);
    platform::fillPolygon(c.buf, nullptr, polygonOf(star), kInk);
    EXPECT_FALSE(c.inked(50, 50));
    EXPECT_FALSE(c.inked(50, 45));
    EXPECT_TRUE(c.inked(50, 12));  // top point
    EXPECT_TRUE(c.inked(16, 38));  // left point
    EXPECT_TRUE(c.inked(70, 78));  // lower right point
    EXPECT_FALSE(c.inked(50, 85)); // between the lower points
    EXPECT_TRUE(c.onlyInkAndPaper());
}

TEST(Raster, PolygonFillSamplesPixelCentres) {
    // A right triangle with its legs on grid lines: row y holds the centres
    // left of the hypotenuse x = 10 - y.
    Canvas c(12, 12);
    platform::fillPolygon(c.buf, nullptr, polygonOf({{0, 0}, {10, 0}, {0, 10}}), kInk);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(c.inked(x, y), y < 10 && x + 0.5 < 10 - (y + 0.5)) << x << "," << y;
}

TEST(Raster, PolygonsThatTileAnAreaCoverEachPixelOnce) {
    // Cases: two halves of a square cut along a shallow, a steep and a
    // knobbed line; and a 3 x 3 jigsaw of knobbed pieces, each cut shared by
    // the two pieces beside it and run in opposite directions.
    struct Case {
        const char* name;
        std::vector<std::vector<Vertex>> pieces;
        Box area;
    };
    std::vector<Case> cases;
    auto halves = [](const char* name, const std::vector<Vertex>& cut) {
        // The cut runs from the top edge to the bottom edge of the square.
        std::vector<Vertex> left{{5, 5}}, right(cut.rbegin(), cut.rend());
        left.insert(left.end(), cut.begin(), cut.end());
        left.push_back({5, 95});
        right.push_back({95, 5});
        right.push_back({95, 95});
        return Case{name, {left, right}, {5, 5, 95, 95}};
    };
    cases.push_back(halves("shallow", {{7, 5}, {93, 95}}));
    cases.push_back(halves("steep", {{50, 5}, {51, 95}}));
    cases.push_back(halves("knob", knobSide({40, 5}, {45, 95}, 1, 60)));

    // 3 x 3 jigsaw over (10, 10, 250, 250): corners on a jittered grid.
    const int n = 3, step = 80;
    Vertex corner[n + 1][n + 1];
    for (int r = 0; r <= n; ++r)
        for (int k = 0; k <= n; ++k) {
            const bool edge = r == 0 || r == n || k == 0 || k == n;
            corner[r][k] = Vertex{10 + k * step + (edge ? 0 : (r * 7 + k * 3) % 9 - 4),
                                  10 + r * step + (edge ? 0 : (r * 5 + k * 11) % 9 - 4)};
        }
    auto cut = [&](Vertex a, Vertex b, bool border, int bulge) {
        return border ? std::vector<Vertex>{a, b} : knobSide(a, b, bulge, 120);
    };
    Case grid{"jigsaw", {}, {10, 10, 10 + n * step, 10 + n * step}};
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) {
            // Each cut is made once, from its top or left end, and walked
            // backwards by the piece on its other side.
            const int dh = (r + k) % 2 ? 1 : -1, dv = (r * k) % 2 ? -1 : 1;
            auto top = cut(corner[r][k], corner[r][k + 1], r == 0, dh);
            auto right = cut(corner[r][k + 1], corner[r + 1][k + 1], k + 1 == n, dv);
            auto bottom =
                cut(corner[r + 1][k], corner[r + 1][k + 1], r + 1 == n, (r + 1 + k) % 2 ? 1 : -1);
            auto left = cut(corner[r][k], corner[r + 1][k], k == 0, (r * (k - 1)) % 2 ? -1 : 1);
            std::vector<Vertex> piece(top);
            piece.insert(piece.end(), right.begin() + 1, right.end());
            piece.insert(piece.end(), bottom.rbegin() + 1, bottom.rend());
            piece.insert(piece.end(), left.rbegin() + 1, left.rend() - 1);
            grid.pieces.push_back(piece);
        }
    cases.push_back(grid);

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int w = 260, h = 260;
        std::vector<int> cover(static_cast<size_t>(w * h), 0);
        for (const auto& piece : k.pieces) {
            Canvas c(w, h);
            platform::fillPolygon(c.buf, nullptr, polygonOf(piece), kInk);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    cover[static_cast<size_t>(y * w + x)] += c.inked(x, y);
        }
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += cover[static_cast<size_t>(y * w + x)] != (inBox(k.area, x, y) ? 1 : 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Raster, MovedPolygonsFillTheMovedPixels) {
    const Polygon base = polygonOf(knobSide({3, 30}, {40, 2}, -1, 40));
    Canvas original(80, 80);
    platform::fillPolygon(original.buf, nullptr, base, kInk);
    ASSERT_GT(original.count(), 50);
    const Vertex moves[] = {{17, 23}, {-3, 5}, {30, -2}};
    for (const Vertex& d : moves) {
        SCOPED_TRACE(::testing::Message() << d.x << "," << d.y);
        Polygon moved = base;
        moved.offset(d.x, d.y);
        Canvas a(80, 80), b(80, 80);
        platform::fillPolygon(a.buf, nullptr, moved, kInk);
        platform::fillPolygon(b.buf, nullptr, base, kInk, d.x, d.y);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const int sx = x - d.x, sy = y - d.y;
                const bool want =
                    sx >= 0 && sy >= 0 && sx < 80 && sy < 80 && original.inked(sx, sy);
                ASSERT_EQ(a.inked(x, y), want) << x << "," << y;
                ASSERT_EQ(b.inked(x, y), want) << x << "," << y;
            }
    }
    Polygon there = base;
    there.offset(INT32_MAX, INT32_MIN);
    there.offset(-INT32_MAX, INT32_MIN); // wraps home
    EXPECT_EQ(there.vertices(), base.vertices());
}

TEST(Raster, OvalsAreSymmetricAndInsideTheirRectangle) {
    const Box cases[] = {{3, 3, 4, 4},   {3, 3, 4, 10},  {3, 3, 12, 4},  {3, 3, 5, 5},
                         {3, 3, 8, 6},   {2, 2, 12, 12}, {1, 4, 18, 12}, {0, 0, 40, 31},
                         {-7, -5, 9, 6}, {20, 1, 60, 9}};
    for (const Box& r : cases) {
        SCOPED_TRACE(::testing::Message()
                     << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        Canvas c(44, 36);
        platform::fillOval(c.buf, nullptr, r, kInk);
        // The rule, checked directly: centre (u, v) in half-pixels from the
        // middle lies inside or on the ellipse.
        const int64_t w = r.right - r.left, h = r.bottom - r.top;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 44; ++x) {
                const int64_t u = 2 * x + 1 - (r.left + r.right),
                              v = 2 * y + 1 - (r.top + r.bottom);
                const bool want = inBox(r, x, y) && u * u * h * h + v * v * w * w <= w * w * h * h;
                ASSERT_EQ(c.inked(x, y), want) << x << "," << y;
                // Mirror images across both axes of the rectangle agree.
                const int mx = r.left + r.right - 1 - x, my = r.top + r.bottom - 1 - y;
                if (mx >= 0 && mx < 44) {
                    ASSERT_EQ(c.inked(x, y), c.inked(mx, y));
                }
                if (my >= 0 && my < 36) {
                    ASSERT_EQ(c.inked(x, y), c.inked(x, my));
                }
            }
        // Thin rectangles fill whole; large ovals have about pi/4 of the area.
        if (w == 1 || h == 1) {
            EXPECT_EQ(c.count(), w * h);
        }
        if (r.left >= 0 && r.right <= 44 && w * h >= 100) {
            EXPECT_NEAR(c.count(), M_PI / 4 * w * h, 0.06 * w * h);
        }
    }
    Canvas huge(30, 30);
    platform::fillOval(huge.buf, nullptr, Box{-60000, -60000, 60030, 60030}, kInk);
    EXPECT_EQ(huge.count(), 900);
}

TEST(Raster, CopyWritesOnlyInsideClipAndBothBuffers) {
    Canvas src(20, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            src.buf.row(y)[x] = 0x01000000u * (x + 1) + 0x100u * y + x; // alpha kept as is
    Region clip(0, 0, 30, 30);
    clip.subtract(Region(12, 12, 16, 16));
    struct Case {
        Box srcRect;
        int dstX, dstY;
    };
    const Case cases[] = {
        {{0, 0, 20, 16}, 5, 6},   // whole source, over the hole
        {{-4, -3, 10, 10}, 2, 2}, // source rectangle beyond the source
        {{5, 5, 20, 16}, 22, 25}, // over the destination's corner
        {{3, 3, 9, 9}, -2, -4},   // from above and left of the destination
        {{8, 8, 8, 12}, 0, 0},    // empty
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.dstX << "," << k.dstY);
        Canvas dst(30, 30);
        platform::copyPixels(src.buf, k.srcRect, dst.buf, k.dstX, k.dstY, &clip);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const int sx = x - k.dstX + k.srcRect.left, sy = y - k.dstY + k.srcRect.top;
                const bool copied = inBox(k.srcRect, sx, sy) && sx >= 0 && sy >= 0 && sx < 20 &&
                                    sy < 16 && clip.containsPoint(x, y);
                ASSERT_EQ(dst.at(x, y), copied ? src.at(sx, sy) : kPaper) << x << "," << y;
            }
    }
}

TEST(Raster, CopyWithinOneBufferReadsTheSourceBeforeWriting) {
    const Vertex moves[] = {{3, 2}, {-3, -2}, {5, -1}, {0, 4}};
    for (const Vertex& d : moves) {
        SCOPED_TRACE(::testing::Message() << d.x << "," << d.y);
        Canvas c(24, 24), before(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                c.buf.row(y)[x] = before.buf.row(y)[x] = 0xFF000000u | (y << 8) | x;
        const Box from{4, 4, 18, 18};
        platform::copyPixels(c.buf, from, c.buf, from.left + d.x, from.top + d.y, nullptr);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool moved = inBox(from, x - d.x, y - d.y);
                ASSERT_EQ(c.at(x, y), moved ? before.at(x - d.x, y - d.y) : before.at(x, y));
            }
    }
}

TEST(Raster, WalkRegionGoesBandByBandFromTheTopLeftAndStops) {
    Region r(30, 0, 40, 10);
    r.unite(Region(0, 0, 10, 10));
    r.unite(Region(5, 20, 15, 25));
    std::vector<int> lefts;
    EXPECT_TRUE(platform::walkRegion(r, [&](const Box& b) {
        lefts.push_back(b.left);
        return true;
    }));
    EXPECT_EQ(lefts, (std::vector<int>{0, 30, 5}));
    lefts.clear();
    EXPECT_FALSE(platform::walkRegion(r, [&](const Box& b) {
        lefts.push_back(b.left);
        return lefts.size() < 2;
    }));
    EXPECT_EQ(lefts.size(), 2u);
}
