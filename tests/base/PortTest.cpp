// SPDX-License-Identifier: MIT
#include "platform/Port.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using platform::Box;
using platform::Polygon;
using platform::Port;
using platform::Region;
using platform::Surface;
using platform::Vertex;

namespace {

// Takes ownership of the raw pointer Surface::create returns, so each surface is freed when its
// test ends.
std::unique_ptr<Surface> surface(int w, int h) {
    return std::unique_ptr<Surface>(Surface::create(w, h));
}

// Counts the pixels that are not zero. The tests rely on a new surface starting all zero, so the
// count equals the pixels drawn so far.
int inked(Surface& s) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            n += s.row(y)[x] != 0;
    return n;
}

} // namespace

TEST(Port, OriginMapsLocalPointsAndLeavesTheClipInLocalTerms) {
    auto s = surface(20, 10);
    Port port(*s);
    // With the origin at (100, 50), local (100, 50) is buffer pixel (0, 0), so the 20 by 10
    // surface spans local 100..120 by 50..60.
    port.setOrigin(100, 50);
    EXPECT_EQ(port.bounds().left, 100);
    EXPECT_EQ(port.bounds().bottom, 60);
    // The colour is given with alpha zero, yet the painted pixel reads 0xFF102030, so the port
    // sets the high byte. The rect covers buffer (-2, -1) to (2, 2); cut to the surface, that
    // leaves (0, 0) to (2, 2), which is four pixels.
    port.setForeColor(0x00102030);
    port.paintRect(Box{98, 49, 102, 52}); // local; buffer (-2, -1) to (2, 2)
    EXPECT_EQ(inked(*s), 4);
    EXPECT_EQ(s->row(1)[1], 0xFF102030u);

    // The clip was given in local terms; moving the origin slides it over
    // the pixels.
    port.setClipRect(Box{103, 55, 104, 56});
    // Local (103, 55) minus the origin is buffer (3, 5), so a rect far larger than the surface
    // inks only that one pixel, five in all.
    port.paintRect(Box{0, 0, 1000, 1000});
    EXPECT_EQ(s->row(5)[3], 0xFF102030u);
    // The same local clip now lands on buffer (2, 5). The blue pixel there makes six, and
    // deviceClip reports the clip in buffer terms.
    port.setOrigin(101, 50);
    port.setForeColor(0xFF0000FF);
    port.paintRect(Box{0, 0, 1000, 1000});
    EXPECT_EQ(s->row(5)[2], 0xFF0000FFu);
    EXPECT_EQ(inked(*s), 6);
    const Box dc = port.deviceClip().bounds();
    EXPECT_EQ((std::vector<int>{dc.left, dc.top, dc.right, dc.bottom}),
              (std::vector<int>{2, 5, 3, 6}));
}

TEST(Port, LinesAndShapesUseThePenClipAndColour) {
    auto s = surface(16, 16);
    Port port(*s);
    Region clip(0, 0, 16, 16);
    clip.subtract(Region(0, 0, 16, 2));
    port.setClip(clip);
    // Each channel is 16 bits and only its high byte survives: 0x12FF, 0x3400 and 0x56AB give
    // 0x12, 0x34 and 0x56, with alpha set to 0xFF.
    port.setRGBForeColor(0x12FF, 0x3400, 0x56AB); // high bytes kept
    EXPECT_EQ(port.foreColor(), 0xFF123456u);
    port.moveTo(3, 0);
    // The line covers rows 0 to 5 of column 3, which is six pixels. The two in clipped rows are
    // dropped, leaving four.
    port.lineTo(3, 5); // the clip hides rows 0 and 1
    EXPECT_EQ((port.pen()), (Vertex{3, 5}));
    EXPECT_EQ(inked(*s), 4);
    EXPECT_EQ(s->row(5)[3], 0xFF123456u);
    // The line from the pen at (3, 5) to (7, 5) is five pixels, but (3, 5) is already inked, so
    // the count rises by four to eight.
    port.lineTo(7, 5);
    EXPECT_EQ(inked(*s), 8);
    // (11, 11) is the centre pixel of the 3 by 3 oval.
    port.paintOval(Box{10, 10, 13, 13});
    EXPECT_EQ(s->row(11)[11], 0xFF123456u);
}

TEST(Port, RecordsOneOutlineFromCurvesThatEachStartWithAMove) {
    auto s = surface(40, 40);
    Port port(*s);
    port.openPolygon();
    EXPECT_TRUE(port.isRecordingPolygon());
    // Four sides, each beginning with a move to where the last one ended,
    // as curves are drawn.
    const std::vector<std::vector<Vertex>> sides = {
        {{5, 5}, {20, 3}, {30, 5}}, {{30, 5}, {30, 30}}, {{30, 30}, {5, 30}}, {{5, 30}, {5, 5}}};
    // Each move lands where the last side ended, so it adds no vertex, and the four sides close
    // into one outline of six vertices.
    for (const auto& side : sides) {
        port.moveTo(side[0].x, side[0].y);
        for (size_t i = 1; i < side.size(); ++i)
            port.lineTo(side[i].x, side[i].y);
    }
    Polygon poly = port.closePolygon();
    EXPECT_FALSE(port.isRecordingPolygon());
    EXPECT_EQ(inked(*s), 0); // recording draws nothing
    EXPECT_EQ(poly.vertices(),
              (std::vector<Vertex>{{5, 5}, {20, 3}, {30, 5}, {30, 30}, {5, 30}, {5, 5}}));

    // A move away from the last corner joins the outline to the new place.
    port.openPolygon();
    port.moveTo(1, 1);
    port.lineTo(4, 1);
    // (4, 6) differs from the last corner (4, 1), so the move becomes a vertex of the outline.
    port.moveTo(4, 6);
    port.lineTo(1, 6);
    EXPECT_EQ(port.closePolygon().vertices(),
              (std::vector<Vertex>{{1, 1}, {4, 1}, {4, 6}, {1, 6}}));
    // A close with no polygon open gives an empty polygon.
    EXPECT_TRUE(port.closePolygon().isEmpty());

    // Painted and framed through an origin: the same pixels as drawn
    // directly, moved.
    poly.offset(100, 200);
    // The origin matches the polygon's offset, so its local points fall on the same buffer pixels
    // they covered before the offset.
    port.setOrigin(100, 200);
    port.setForeColor(0xFF00FF00);
    port.paintPolygon(poly);
    auto expect = surface(40, 40);
    poly.offset(-100, -200);
    // The expected image is drawn straight into a second surface with no clip; 1600 is its 40 by
    // 40 pixel count.
    platform::fillPolygon(platform::PixelBuffer::of(*expect), nullptr, poly, 0xFF00FF00);
    EXPECT_EQ(std::vector<uint32_t>(s->pixels(), s->pixels() + 1600),
              std::vector<uint32_t>(expect->pixels(), expect->pixels() + 1600));
    port.setForeColor(0xFFFF0000);
    poly.offset(100, 200);
    port.framePolygon(poly);
    EXPECT_EQ(s->row(5)[5], 0xFFFF0000u);
    EXPECT_EQ(s->row(30)[30], 0xFFFF0000u); // the pen's pixel of the last corner
}

TEST(Port, CopyBitsIsClippedByClipMaskAndBounds) {
    auto src = surface(8, 8);
    for (int i = 0; i < 64; ++i)
        src->pixels()[i] = 0x80000000u + i; // alpha travels unchanged
    auto dst = surface(12, 12);
    Port port(*dst);
    // Local (0, 0) is buffer (2, 2), so the 8 by 8 source lands on buffer 2..10 in both
    // directions.
    port.setOrigin(-2, -2);
    port.setClipRect(Box{-10, -10, 100, 5}); // local rows < 5: buffer rows < 7
    Region mask(0, 0, 100, 100);
    mask.subtract(Region(2, 2, 4, 4)); // local
    port.copyBits(platform::PixelBuffer::of(*src), Box{0, 0, 8, 8}, 0, 0, &mask);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // A buffer pixel is copied only inside the source, in local rows below 5, and outside
            // the masked square from local (2, 2) to (4, 4). For example, buffer (4, 4) is local
            // (2, 2), which is masked, so it stays zero.
            const int lx = x - 2, ly = y - 2;
            const bool copied = lx >= 0 && ly >= 0 && lx < 8 && ly < 8 && ly < 5 &&
                                !(lx >= 2 && lx < 4 && ly >= 2 && ly < 4);
            ASSERT_EQ(dst->row(y)[x], copied ? src->row(ly)[lx] : 0u) << x << "," << y;
        }
}

TEST(Port, CurrentPortIsPerThreadAndScopesNest) {
    auto a = surface(4, 4), b = surface(4, 4);
    Port pa(*a), pb(*b);
    EXPECT_EQ(Port::current(), nullptr);
    {
        // Each scope puts back the port that was current when it was made, so nesting unwinds to
        // pa and then to none.
        Port::Scope outer(pa);
        EXPECT_EQ(Port::current(), &pa);
        {
            Port::Scope inner(pb);
            EXPECT_EQ(Port::current(), &pb);
        }
        EXPECT_EQ(Port::current(), &pa);
    }
    EXPECT_EQ(Port::current(), nullptr);

    // Two threads draw at once, each through its own current port, colour
    // and polygon; neither sees the other's.
    const int kSize = 64, kRounds = 300;
    auto s1 = surface(kSize, kSize), s2 = surface(kSize, kSize);
    std::atomic<int> ready{0};
    auto work = [&](Surface* s, uint32_t color, bool* sawOnlyOwn) {
        Port port(*s);
        Port::Scope scope(port);
        ready.fetch_add(1);
        // Spins until both threads hold their scopes, so their drawing overlaps in time.
        while (ready.load() < 2) {
        }
        *sawOnlyOwn = true;
        for (int i = 0; i < kRounds; ++i) {
            Port* p = Port::current();
            *sawOnlyOwn = *sawOnlyOwn && p == &port;
            p->setForeColor(color);
            p->openPolygon();
            p->moveTo(0, 0);
            p->lineTo(kSize, 0);
            p->lineTo(kSize, kSize);
            p->lineTo(0, kSize);
            // The square covers the whole 64 by 64 surface and the column lies inside it. A port
            // that keeps only its own state therefore leaves every pixel in its own thread's
            // colour.
            p->paintPolygon(p->closePolygon());
            p->paintRect(Box{i % kSize, 0, i % kSize + 1, kSize});
        }
    };
    bool own1 = false, own2 = false;
    std::thread t1(work, s1.get(), 0xFF111111u, &own1), t2(work, s2.get(), 0xFF222222u, &own2);
    t1.join();
    t2.join();
    EXPECT_TRUE(own1);
    EXPECT_TRUE(own2);
    // The threads' scopes never changed the main thread's current port.
    EXPECT_EQ(Port::current(), nullptr);
    for (int i = 0; i < kSize * kSize; ++i) {
        ASSERT_EQ(s1->pixels()[i], 0xFF111111u);
        ASSERT_EQ(s2->pixels()[i], 0xFF222222u);
    }
}
