// SPDX-License-Identifier: MIT
#include "platform/Polygon.h"
#include "platform/Port.h"
#include "platform/Raster.h"
#include "platform/Surface.h"
#include "window/Color.h"
#include "window/GraphicsW.h"
#include "window/tagPOINT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

using window::Graphics;
using window::GraphicsW;

// Puts the global smoothness back after each test: other tests (and the
// game) rely on the value at start.
class BezierTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = Graphics::getBezierSmoothness(); }
    void TearDown() override { Graphics::setBezierSmoothness(m_saved); }

    // The corners drawBezier records in a port instead of drawing.
    static std::vector<platform::Vertex> recorded(GraphicsW& g, tagPOINT* points, int count, int x,
                                                  int y, int scale) {
        platform::Port* port = g.getMacPort();
        port->openPolygon();
        g.drawBezier(points, count, x, y, scale);
        return port->closePolygon().vertices();
    }

    int m_saved = 0;
};

TEST_F(BezierTest, SmoothnessStartsAt50) {
    EXPECT_EQ(m_saved, 50);
}

// Points evaluated per curve: t runs 0, 1/s, 2/s, ... in double precision
// while below 1; for 6 and 10 the sum of s steps falls just short of 1, so
// one more point is evaluated. (Counts checked by summing 1.0 / s in
// double precision.)
TEST_F(BezierTest, EvaluatedPointCountFollowsDoubleAccumulation) {
    struct Case {
        int smoothness;
        int points;
    };
    const Case cases[] = {{1, 1},
                          {6, 7},
                          {10, 11},
                          {41, 41},
                          {50, 50},
                          // A smoothness below 1 never reaches the end;
                          // it counts as 1.
                          {0, 1},
                          {-5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        Graphics::setBezierSmoothness(c.smoothness);
        int n = 0;
        double last = -1.0;
        Graphics::forEachBezierParameter([&](double t) {
            EXPECT_GT(t, last);
            EXPECT_LT(t, 1.0);
            last = t;
            ++n;
        });
        EXPECT_EQ(n, c.points);
    }
}

TEST_F(BezierTest, SmoothnessChangedWithinACurveTakesEffectAtTheNextStep) {
    Graphics::setBezierSmoothness(50);
    std::vector<double> ts;
    Graphics::forEachBezierParameter([&](double t) {
        ts.push_back(t);
        Graphics::setBezierSmoothness(2);
    });
    EXPECT_EQ(ts, (std::vector<double>{0.0, 0.5}));
}

TEST_F(BezierTest, DrawnCurveRunsFromFirstToLastPointThroughTheEvaluatedPoints) {
    std::unique_ptr<platform::Surface> surface(platform::Surface::create(8, 8));
    platform::Port port(*surface);
    GraphicsW g(port);
    Graphics::setBezierSmoothness(10);
    tagPOINT line[] = {{0, 0}, {1000, 0}};
    const auto corners = recorded(g, line, 2, 0, 0, 1);
    // The start (which t = 0 repeats), one corner per tenth, and the end,
    // which the last evaluated point (t just below 1) already reaches.
    std::vector<platform::Vertex> expected;
    for (int i = 0; i <= 10; ++i)
        expected.push_back(platform::Vertex{100 * i, 0});
    EXPECT_EQ(corners, expected);
}

TEST_F(BezierTest, KnownValues) {
    tagPOINT quadratic[] = {{0, 0}, {100, 200}, {200, 0}};
    tagPOINT cubic[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    tagPOINT leftward[] = {{0, 0}, {-3, 0}};
    struct Case {
        const char* name;
        tagPOINT* points;
        int p;
        double t;
        int scale;
        tagPOINT expected;
    };
    // Bernstein sums by hand, none near a rounding boundary: 0.5 is exact in
    // binary, and at 0.25 the sums are 15.625 and 56.25.
    const Case cases[] = {
        {"quadratic middle", quadratic, 2, 0.5, 1, {100, 100}},
        {"quadratic middle, scale 3", quadratic, 2, 0.5, 3, {300, 300}},
        {"cubic middle", cubic, 3, 0.5, 1, {50, 75}},
        {"cubic quarter", cubic, 3, 0.25, 1, {15, 56}},
        // -1.5 is truncated toward zero.
        {"negative half", leftward, 1, 0.5, 1, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tagPOINT b = Graphics::calcBezier(c.points, c.p, c.t, c.scale);
        EXPECT_EQ(b.x, c.expected.x);
        EXPECT_EQ(b.y, c.expected.y);
    }
}

TEST_F(BezierTest, StartsAtFirstPointAndStaysInsideTheControlPolygon) {
    srand(7);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const int count = 2 + round % 7;
        std::vector<tagPOINT> points(count);
        int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
        for (tagPOINT& p : points) {
            p = tagPOINT{rand() % 401 - 200, rand() % 401 - 200};
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int scale = 1 + round % 3;
        const tagPOINT start = Graphics::calcBezier(points.data(), count - 1, 0.0, scale);
        EXPECT_EQ(start.x, scale * points[0].x);
        EXPECT_EQ(start.y, scale * points[0].y);
        for (int i = 1; i < 50; ++i) {
            const tagPOINT b = Graphics::calcBezier(points.data(), count - 1, i / 50.0, scale);
            // Rounding may take a point a pixel outside the hull.
            EXPECT_GE(b.x, scale * minX - 1);
            EXPECT_LE(b.x, scale * maxX + 1);
            EXPECT_GE(b.y, scale * minY - 1);
            EXPECT_LE(b.y, scale * maxY + 1);
        }
    }
}

// Curves of a fixed smoothness are evaluated from weights worked out once
// per degree and smoothness: their corners are exactly calcBezier's at each
// parameter, for every degree, for smoothnesses too large to keep weights
// for, and after more of them than a thread keeps have come and gone.
TEST_F(BezierTest, FixedSmoothnessCornersAreCalcBezierPoints) {
    srand(11);
    const int smoothnesses[] = {41, 1, 6, 10, 21, 25, 34, 40, 50, 0, -3, 7, 41, 5000, 6, 41};
    for (int smoothness : smoothnesses) {
        for (int count = 1; count <= 9; ++count) {
            SCOPED_TRACE(testing::Message()
                         << "smoothness " << smoothness << ", " << count << " points");
            std::vector<tagPOINT> points(count);
            for (tagPOINT& p : points)
                p = tagPOINT{rand() % 2001 - 1000, rand() % 2001 - 1000};
            const int scale = 1 + count % 3;
            const int x = rand() % 200 - 100;
            const int y = rand() % 200 - 100;
            std::vector<std::pair<int64_t, int64_t>> expected;
            expected.emplace_back(int64_t{scale} * (x + points[0].x),
                                  int64_t{scale} * (y + points[0].y));
            Graphics::forEachBezierParameter(smoothness, [&](double t) {
                const tagPOINT b = Graphics::calcBezier(points.data(), count - 1, t, scale);
                expected.emplace_back(int64_t{scale} * x + b.x, int64_t{scale} * y + b.y);
            });
            expected.emplace_back(int64_t{scale} * (x + points.back().x),
                                  int64_t{scale} * (y + points.back().y));
            std::vector<std::pair<int64_t, int64_t>> corners;
            Graphics::forEachBezierCorner(
                points.data(), count, x, y, scale, smoothness,
                [&](int64_t cx, int64_t cy) { corners.emplace_back(cx, cy); });
            EXPECT_EQ(corners, expected);
        }
    }
}

TEST_F(BezierTest, MirroredControlPointsGiveAMirroredCurve) {
    // Symmetric about x = 60: the point at t mirrors the point at 1 - t.
    tagPOINT arch[] = {{0, 0}, {10, 80}, {60, 120}, {110, 80}, {120, 0}};
    for (int i = 1; i < 20; ++i) {
        SCOPED_TRACE(i);
        const double t = i / 20.0;
        const tagPOINT a = Graphics::calcBezier(arch, 4, t, 3);
        const tagPOINT b = Graphics::calcBezier(arch, 4, 1.0 - t, 3);
        EXPECT_NEAR(a.x + b.x, 360, 1);
        EXPECT_NEAR(a.y, b.y, 1);
    }
}

TEST_F(BezierTest, DrawBezierPlacesTheCurveAtScaleAndOffset) {
    std::unique_ptr<platform::Surface> surface(platform::Surface::create(8, 8));
    platform::Port port(*surface);
    GraphicsW g(port);
    g.setOffset(7, -2);
    tagPOINT side[] = {{0, 0}, {5, 9}, {12, 9}, {20, 0}};
    const auto corners = recorded(g, side, 4, 10, 1, 3);
    ASSERT_FALSE(corners.empty());
    // (offset + scale x (origin + point)) at both ends.
    EXPECT_EQ(corners.front(), (platform::Vertex{7 + 3 * 10, -2 + 3 * 1}));
    EXPECT_EQ(corners.back(), (platform::Vertex{7 + 3 * (10 + 20), -2 + 3 * (1 + 0)}));
    // Each evaluated point is the scaled curve point moved by the origin.
    const tagPOINT mid = Graphics::calcBezier(side, 3, 0.5, 3);
    const platform::Vertex expected{7 + 30 + mid.x, -2 + 3 + mid.y};
    EXPECT_NE(std::find(corners.begin(), corners.end(), expected), corners.end());
}

TEST_F(BezierTest, DrawBezierDrawsLinesFromFirstToLastPoint) {
    std::unique_ptr<platform::Surface> surface(platform::Surface::create(40, 20));
    platform::Port port(*surface);
    GraphicsW g(port);
    g.setColor(window::Color(255, 0, 0));
    tagPOINT curve[] = {{2, 2}, {20, 30}, {37, 2}};
    g.drawBezier(curve, 3, 0, 0, 1);
    EXPECT_EQ(surface->row(2)[2], 0xFFFF0000u);
    EXPECT_EQ(surface->row(2)[37], 0xFFFF0000u);
    EXPECT_EQ(surface->row(0)[0], 0u);
}

TEST_F(BezierTest, FillBezierFillsTheCurvesPolygon) {
    // A closed lens: the curve ends where it starts.
    tagPOINT lens[] = {{5, 30}, {20, -10}, {45, -10}, {60, 30}, {45, 70}, {20, 70}, {5, 30}};
    Graphics::setBezierSmoothness(41);
    std::unique_ptr<platform::Surface> filled(platform::Surface::create(64, 64));
    platform::Port port(*filled);
    GraphicsW g(port);
    g.setColor(window::Color(0, 0, 255));
    g.setOffset(1, 2);

    const auto corners = recorded(g, lens, 7, 0, 0, 1);
    g.fillBezier(lens, 7, 1);

    std::unique_ptr<platform::Surface> expected(platform::Surface::create(64, 64));
    platform::Polygon outline;
    for (const platform::Vertex& v : corners)
        outline.add(v.x, v.y);
    platform::fillPolygon(platform::PixelBuffer::of(*expected), nullptr, outline, 0xFF0000FFu);

    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(filled->row(y)[x], expected->row(y)[x]) << x << "," << y;
            painted += filled->row(y)[x] != 0;
        }
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(filled->row(32)[33], 0xFF0000FFu);
    // Nothing was left recording: a later line is drawn, not recorded.
    EXPECT_FALSE(port.isRecordingPolygon());
}

// A curve of the caller's smoothness is the curve of the class-wide one at
// that value, and the class-wide value is neither read nor changed: a change
// made while the curve is drawn (here by the port as it records each
// corner) does not reach it.
TEST_F(BezierTest, CurvesAtAGivenSmoothnessIgnoreTheClassWideOne) {
    std::unique_ptr<platform::Surface> surface(platform::Surface::create(8, 8));
    platform::Port port(*surface);
    GraphicsW g(port);
    g.setOffset(3, -1);
    tagPOINT side[] = {{0, 0}, {-11, 54}, {11, -29}, {27, 29}, {23, 78}, {-8, -6}, {4, 47}};
    for (int smoothness : {1, 6, 10, 41}) {
        SCOPED_TRACE(smoothness);
        Graphics::setBezierSmoothness(smoothness);
        const auto expected = recorded(g, side, 7, 2, 5, 3);
        Graphics::setBezierSmoothness(77);
        port.openPolygon();
        g.drawBezier(side, 7, 2, 5, 3, smoothness);
        EXPECT_EQ(port.closePolygon().vertices(), expected);
        EXPECT_EQ(Graphics::getBezierSmoothness(), 77);

        std::vector<platform::Vertex> corners;
        Graphics::forEachBezierCorner(side, 7, 2, 5, 3, smoothness, [&](int64_t x, int64_t y) {
            corners.push_back(
                platform::Vertex{static_cast<int32_t>(x + 3), static_cast<int32_t>(y - 1)});
            Graphics::setBezierSmoothness(2);
        });
        platform::Polygon deduplicated;
        for (const platform::Vertex& v : corners)
            deduplicated.add(v.x, v.y);
        EXPECT_EQ(deduplicated.vertices(), expected);
    }
}

TEST_F(BezierTest, FillAtAGivenSmoothnessEqualsTheFillAtThatValue) {
    tagPOINT lens[] = {{5, 30}, {20, -10}, {45, -10}, {60, 30}, {45, 70}, {20, 70}, {5, 30}};
    std::unique_ptr<platform::Surface> global(platform::Surface::create(64, 64));
    std::unique_ptr<platform::Surface> given(platform::Surface::create(64, 64));
    platform::Port globalPort(*global);
    platform::Port givenPort(*given);
    GraphicsW a(globalPort);
    GraphicsW b(givenPort);
    a.setColor(window::Color(0, 0, 255));
    b.setColor(window::Color(0, 0, 255));
    Graphics::setBezierSmoothness(6);
    a.fillBezier(lens, 7, 1);
    Graphics::setBezierSmoothness(50);
    b.fillBezier(lens, 7, 1, 6);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(global->row(y)[x], given->row(y)[x]) << x << "," << y;
    EXPECT_EQ(Graphics::getBezierSmoothness(), 50);
}

} // namespace
