// SPDX-License-Identifier: MIT
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/FontFace.h"
#include "platform/Port.h"
#include "platform/Surface.h"
#include "platform/Text.h"
#include "util/Polygon.h"
#include "util/Region.h"
#include "window/CDC.h"
#include "window/CPaintDC.h"
#include "window/Color.h"
#include "window/DrawInPort.h"
#include "window/FancyHelper.h"
#include "window/Font.h"
#include "window/GraphicsI.h"
#include "window/GraphicsW.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

using lang::TRelease;
using window::Color;
using window::Graphics;
using window::GraphicsI;
using window::GraphicsW;
using window::Image;

// Views the image buffer as packed 32-bit words, so tests read and write whole ARGB pixels rather
// than bytes.
uint32_t* pixelsOf(Image& image) {
    return reinterpret_cast<uint32_t*>(image.getImageBuffer());
}

// The buffer width is divided by four to turn it into a stride in words. For a 4-wide image with a
// 16-unit stride, pixel (1,2) is word 2*4+1 = 9.
uint32_t pixel(Image& image, int x, int y) {
    return pixelsOf(image)[y * (image.getImageBufferWidth() / 4) + x];
}

// A w x h image whose every pixel is argb, in a world or on the heap.
Image* filledImage(int w, int h, uint32_t argb, bool world) {
    // The w*h words are written back to back, which assumes rows carry no padding past w words.
    // The third constructor argument is passed as 1 throughout these tests.
    auto* image = new Image(w, h, 1, world);
    for (int i = 0; i < w * h; ++i)
        pixelsOf(*image)[i] = argb;
    return image;
}

// Every pixel of the image equal to the matching one of other, except
// where changed(x, y) says it may differ: there it must differ.
void expectChangedExactly(Image& after, Image& before,
                          const std::function<bool(int, int)>& changed) {
    // Iterates over the size of after, so before must be at least as large. A pixel marked as
    // changed must differ, which catches a draw that stopped short as well as one that spilled
    // past its clip.
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x) {
            if (changed(x, y))
                EXPECT_NE(pixel(after, x, y), pixel(before, x, y)) << x << "," << y;
            else
                EXPECT_EQ(pixel(after, x, y), pixel(before, x, y)) << x << "," << y;
        }
}

// A window context over a plain surface, as a window will hand its port.
struct WindowFixture {
    // The 100x80 size is what later tests expect as the initial clip bounds and use for their fill
    // loops. The surface must be declared before the port, because the port is built from
    // *surface.
    std::unique_ptr<platform::Surface> surface{platform::Surface::create(100, 80)};
    platform::Port port{*surface};
};

// --- Offsets, draw mode, kinds -----------------------------------------------------

TEST(Graphics, SetOffsetAdds) {
    // Offsets accumulate rather than replace: 5 then 5 gives x = 10, and adding (-12,3) gives
    // (-2,3).
    WindowFixture w;
    TRelease<GraphicsW> g(new GraphicsW(w.port));
    g->setOffset(5, 0);
    g->setOffset(5, 0);
    int x = 0, y = 0;
    g->getOffset(x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 0);
    g->setOffset(-12, 3);
    g->getOffset(x, y);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 3);
}

TEST(Graphics, SetDrawModeAnswersThePreviousMode) {
    TRelease<Image> image(new Image(4, 4, 1, false));
    TRelease<GraphicsI> g(image->getGraphics());
    // A fresh context starts in mode 0, and each call returns the mode it replaces.
    EXPECT_EQ(g->setDrawMode(1), 0);
    EXPECT_EQ(g->setDrawMode(7), 1);
}

TEST(Graphics, KindsAnswerToTheirNames) {
    WindowFixture w;
    TRelease<GraphicsW> window(new GraphicsW(w.port));
    TRelease<Image> image(new Image(4, 4, 1, false));
    TRelease<GraphicsI> onImage(image->getGraphics());
    EXPECT_TRUE(window->typeof("graphics"));
    EXPECT_TRUE(window->typeof("GraphicsW"));
    // A window context does not answer to the GraphicsI type, but an image context answers to both
    // GraphicsI and GraphicsW.
    EXPECT_FALSE(window->typeof(GraphicsI::type()));
    EXPECT_TRUE(onImage->typeof(GraphicsI::type()));
    EXPECT_TRUE(onImage->typeof("GraphicsW"));
    EXPECT_EQ(onImage->getImage(), static_cast<Image*>(image));
    // Only the image context carries a fancy helper, and repeated calls return the same object.
    EXPECT_EQ(window->getFancyHelper(), nullptr);
    ASSERT_NE(onImage->getFancyHelper(), nullptr);
    EXPECT_EQ(onImage->getFancyHelper(), onImage->getFancyHelper());

    // The paint DC is built with a null second argument. A GraphicsW built on it still reports the
    // fixture's port.
    TRelease<window::CPaintDC> paint(new window::CPaintDC(w.port, nullptr));
    EXPECT_TRUE(paint->typeof("CDC"));
    EXPECT_TRUE(paint->typeof("CPaintDC"));
    TRelease<GraphicsW> painting(new GraphicsW(paint));
    EXPECT_EQ(painting->getMacPort(), &w.port);
}

// --- Text -----------------------------------------------------------------------------

bool hasInk(platform::Surface& s) {
    // Any nonzero word counts as ink. Fixture surfaces start all zero, so a skipped draw leaves
    // none.
    for (int i = 0; i < s.width() * s.height(); ++i)
        if (s.pixels()[i] != 0) return true;
    return false;
}

// Compares word by word over a's size, so both surfaces must have the same dimensions, as two
// fixtures do.
bool sameSurfaces(platform::Surface& a, platform::Surface& b) {
    for (int i = 0; i < a.width() * a.height(); ++i)
        if (a.pixels()[i] != b.pixels()[i]) return false;
    return true;
}

// With no font set, y is taken as nine pixels below the text's top. Adding offset (3,4), the
// reference draws from the top at x = 10+3 = 13 and y = 40+4-9 = 35.
TEST(Graphics, DrawStringWithoutFontPutsTheTopNinePixelsAboveY) {
    WindowFixture drawn;
    TRelease<GraphicsW> g(new GraphicsW(drawn.port));
    g->setColor(Color(0, 0, 0));
    g->setOffset(3, 4);
    g->drawString("Hg", 10, 40);
    // Skipping here keeps the test from passing vacuously when both surfaces would be empty.
    if (!hasInk(*drawn.surface)) GTEST_SKIP() << "no font with glyphs is installed";

    WindowFixture expected;
    platform::drawTextFromTop(expected.port, 13, 44 - 9, "Hg");
    EXPECT_TRUE(sameSurfaces(*drawn.surface, *expected.surface));
}

TEST(Graphics, DrawStringWithAFontPutsTheBaselineAtY) {
    TRelease<window::Font> font(new window::Font("Verdana", 0, 20, 0, 0, 0));
    WindowFixture drawn;
    TRelease<GraphicsW> g(new GraphicsW(drawn.port));
    g->setFont(font);
    g->setColor(Color(0, 0, 0));
    g->drawString("Hg", 10, 40);
    // Offset 1 and length 2 pick "Hg" out of "xHgx", so the result must match a plain "Hg" drawn
    // at baseline 70.
    g->drawBytes(reinterpret_cast<unsigned char*>(const_cast<char*>("xHgx")), 1, 2, 10, 70);
    if (!hasInk(*drawn.surface)) GTEST_SKIP() << "no font with glyphs is installed";

    WindowFixture expected;
    // The reference port gets the same face, and it draws with y as the baseline, as drawString
    // does once a font is set.
    platform::setPortFace(expected.port, &font->face());
    platform::drawText(expected.port, 10, 40, "Hg");
    platform::drawText(expected.port, 10, 70, "Hg");
    EXPECT_TRUE(sameSurfaces(*drawn.surface, *expected.surface));
}

TEST(Graphics, TextIsClippedToTheContextsClip) {
    WindowFixture drawn;
    TRelease<GraphicsW> g(new GraphicsW(drawn.port));
    g->setColor(Color(0, 0, 0));
    // The clip keeps only rows 0 to 29. The descender of text on baseline 35 and the whole
    // truncated rectangle at y 50 fall outside it, so rows 30 to 79 must stay zero.
    g->clipRect(0, 0, 100, 30);
    g->drawString("Hg", 10, 35);
    lang::String text("Some long text to shorten");
    g->drawTruncated(text, util::RectangleNM(0, 50, 60, 20));
    for (int y = 30; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(drawn.surface->row(y)[x], 0u) << x << "," << y;
}

// --- Single pixels ------------------------------------------------------------------------

TEST(Graphics, SetPixelBlendsByTheWordsAlpha) {
    struct Case {
        const char* name;
        uint32_t dst;
        uint32_t argb;
        uint32_t expected;
    };
    // The results are always opaque. The expected values fit dst + ((src - dst) * alpha >> 8):
    // half alpha over black gives 255*128>>8 = 0x7F, 0x80 gives 0x40 and 0x40 gives 0x20, while
    // alpha 1 over white gives 255 - 1 = 0xFE.
    const Case cases[] = {
        {"opaque word stored as it is", 0xFF102030u, 0xFFA0B0C0u, 0xFFA0B0C0u},
        {"alpha 0 keeps the colour, made opaque", 0x00102030u, 0x00FFFFFFu, 0xFF102030u},
        {"half over black", 0xFF000000u, 0x80FF8040u, 0xFF7F4020u},
        {"alpha 1 over white", 0xFFFFFFFFu, 0x01000000u, 0xFFFEFEFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static blend is checked alongside setPixel on a real image, and getPixel must read
        // back the same word while the neighbour at (0,0) stays untouched.
        EXPECT_EQ(GraphicsI::blendPixel(c.dst, c.argb), c.expected);
        TRelease<Image> image(filledImage(2, 2, c.dst, false));
        TRelease<GraphicsI> g(image->getGraphics());
        g->setPixel(1, 0, c.argb);
        EXPECT_EQ(pixel(*image, 1, 0), c.expected);
        EXPECT_EQ(g->getPixel(1, 0), c.expected);
        EXPECT_EQ(pixel(*image, 0, 0), c.dst);
    }
}

TEST(Graphics, PixelsOutsideTheImageAreIgnoredAndClipBoxIsNot) {
    TRelease<Image> image(filledImage(4, 3, 0xFF000000u, false));
    TRelease<GraphicsI> g(image->getGraphics());
    g->setOffset(1, 1);
    // With offset (1,1), each point lands outside the 4x3 image: (3,0) becomes x 4, (0,2) becomes
    // y 3 and (-2,0) becomes x -1. The large values cover overflow-sized coordinates.
    const int outside[][2] = {{-2, 0}, {0, -2}, {3, 0}, {0, 2}, {100000, 5}, {-100000, -100000}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        g->setPixel(p[0], p[1], 0xFFFFFFFFu);
        g->setPixel(p[0], p[1]);
        EXPECT_EQ(g->getPixel(p[0], p[1]), 0u);
    }
    // All 4*3 = 12 words must still be opaque black after both setPixel forms were tried.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(pixelsOf(*image)[i], 0xFF000000u);

    // Inside, the software clip does not count.
    g->clipRect(0, 0, 1, 1);
    // With the offset, (2,1) becomes (3,2), outside the 1x1 clip at (1,1), yet it is written.
    g->setPixel(2, 1, 0xFF00FF00u);
    EXPECT_EQ(pixel(*image, 3, 2), 0xFF00FF00u);
    // setPixel without a colour uses the current colour, and the stored word has its top byte
    // forced to 0xFF.
    g->setColor(Color(0x12345678));
    g->setPixel(-1, -1);
    EXPECT_EQ(pixel(*image, 0, 0), 0xFF345678u);
    EXPECT_EQ(g->getPixel(2, 1), 0xFF00FF00u);

    WindowFixture w;
    TRelease<GraphicsW> window(new GraphicsW(w.port));
    // On a window context, setPixel leaves the surface unchanged and getPixel answers 0.
    window->setPixel(1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(w.surface->row(1)[1], 0u);
    EXPECT_EQ(window->getPixel(1, 1), 0u);
}

// --- Images ----------------------------------------------------------------------------------

TEST(Graphics, InvalidImageIsNotDrawnOnAWindow) {
    WindowFixture w;
    TRelease<GraphicsW> g(new GraphicsW(w.port));
    // A zero-sized image is invalid. drawImage returns false for it and leaves the surface blank.
    TRelease<Image> invalid(new Image(0, 0, 1, false));
    ASSERT_FALSE(invalid->valid());
    EXPECT_FALSE(g->drawImage(*invalid, 0, 0));
    EXPECT_FALSE(hasInk(*w.surface));

    // A valid one is copied word for word, alpha ignored, at the offset.
    TRelease<Image> picture(filledImage(3, 2, 0x20ABCDEFu, false));
    picture->setHasAlpha(true);
    // Offset (10,5) plus position (1,1) puts the 3x2 picture at columns 11 to 13 and rows 6 to 7,
    // so column 14 stays clear. The alpha byte 0x20 arrives unchanged even though the picture
    // claims alpha.
    g->setOffset(10, 5);
    EXPECT_TRUE(g->drawImage(*picture, 1, 1));
    EXPECT_EQ(w.surface->row(6)[11], 0x20ABCDEFu);
    EXPECT_EQ(w.surface->row(7)[13], 0x20ABCDEFu);
    EXPECT_EQ(w.surface->row(7)[14], 0u);
    // A window context declines to draw shadows and reports false.
    EXPECT_FALSE(g->drawImageShadow(*picture, 0, 0));
}

TEST(Graphics, OpaqueWorldImageOntoWorldImageIsAPlainCopy) {
    // Alpha bytes that the compositor would treat as nearly transparent:
    // only a plain copy carries them over unchanged.
    TRelease<Image> source(filledImage(4, 4, 0x10203040u, true));
    // The 4x4 source placed at (2,2) covers pixels 2 to 5, so (6,6) keeps the target colour.
    TRelease<Image> target(filledImage(8, 8, 0xFF010101u, true));
    TRelease<GraphicsI> g(target->getGraphics());
    EXPECT_TRUE(g->drawImage(*source, 2, 2));
    EXPECT_EQ(pixel(*target, 2, 2), 0x10203040u);
    EXPECT_EQ(pixel(*target, 5, 5), 0x10203040u);
    EXPECT_EQ(pixel(*target, 6, 6), 0xFF010101u);
}

TEST(Graphics, OtherImagesGoThroughTheCompositor) {
    struct Case {
        const char* name;
        bool sourceHasAlpha;
        bool sourceInWorld;
        int mode;
        uint32_t source;
        uint32_t expected;
    };
    const Case cases[] = {
        // Additive drawing adds even between two worlds.
        {"mode 1 adds", false, true, 1, 0xFF202020u, 0xFF303030u},
        {"mode 1 clamps", false, true, 1, 0xFFF0F0F0u, 0xFFFFFFFFu},
        // A translucent source blends: lerp(0x10, 0xFF, 0x80) = 0x87.
        {"alpha blends", true, true, 0, 0x80FFFFFFu, 0xFF878787u},
        // A heap source never takes the copy: its alpha 0 hides it.
        {"heap source", false, false, 0, 0x00FFFFFFu, 0xFF101010u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<Image> source(filledImage(2, 2, c.source, c.sourceInWorld));
        source->setHasAlpha(c.sourceHasAlpha);
        TRelease<Image> target(filledImage(4, 4, 0xFF101010u, true));
        TRelease<GraphicsI> g(target->getGraphics());
        // Mode 1 adds per channel: 0x10 + 0x20 = 0x30, and 0x10 + 0xF0 = 0x100 clamps to 0xFF. The
        // heap case expects the target left at 0x101010.
        g->setDrawMode(c.mode);
        EXPECT_TRUE(g->drawImage(*source, 1, 1));
        // The 2x2 source at (1,1) covers pixels 1 to 2, so the corners (0,0) and (3,3) must be
        // untouched.
        EXPECT_EQ(pixel(*target, 1, 1), c.expected);
        EXPECT_EQ(pixel(*target, 2, 2), c.expected);
        EXPECT_EQ(pixel(*target, 0, 0), 0xFF101010u);
        EXPECT_EQ(pixel(*target, 3, 3), 0xFF101010u);
    }
}

TEST(Graphics, ImageIntoImageTouchesOnlyTheClipRegionsRectangles) {
    // Both paths run: with no alpha the world-to-world copy is taken, and with alpha the
    // compositor is used.
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "copy" : "compositor");
        TRelease<Image> source(filledImage(20, 20, 0xFFFF0000u, true));
        // The region rectangles span x 3 to 7, y 3 to 6 and x 12 to 15, y 10 to 17. The gap
        // between them lies inside the region's bounds but must stay unchanged, so each rectangle
        // is honoured, not just the bounding box.
        source->setHasAlpha(!opaque);
        TRelease<Image> target(filledImage(24, 24, 0xFF000000u, true));
        TRelease<Image> before(target->clone());
        TRelease<GraphicsI> g(target->getGraphics());
        TRelease<util::Region> clip(new util::Region());
        clip->addRect(3, 3, 5, 4);
        clip->addRect(12, 10, 4, 8);
        g->clipRgn(*clip);
        // The offset moves the source but not the region, so the changed area matches the
        // rectangles as given.
        g->setOffset(1, 1);
        g->drawImage(*source, 0, 0);
        expectChangedExactly(*target, *before, [](int x, int y) {
            return (x >= 3 && x < 8 && y >= 3 && y < 7) || (x >= 12 && x < 16 && y >= 10 && y < 18);
        });
    }
}

TEST(Graphics, ShadowAndFillUseTheSoftwareClip) {
    TRelease<Image> target(filledImage(10, 10, 0xFF808080u, false));
    TRelease<Image> before(target->clone());
    TRelease<window::FancyHelper> fancy(new window::FancyHelper());
    // The context is built directly with a caller-supplied helper, which getFancyHelper then
    // returns.
    TRelease<GraphicsI> g(new GraphicsI(*target, fancy));
    EXPECT_EQ(g->getFancyHelper(), static_cast<window::FancyHelper*>(fancy));
    g->clipRect(0, 0, 5, 10);

    TRelease<Image> shape(filledImage(4, 4, 0xFF000000u, false));
    // At (3,0) the 4x4 shape would cover columns 3 to 6. The software clip of width 5 trims this
    // to columns 3 and 4 on rows 0 to 3, and 0x80 halved is 0x40.
    EXPECT_TRUE(g->drawImageShadow(*shape, 3, 0));
    // The shadow darkens by half at the neutral balance, in columns 3 and 4.
    expectChangedExactly(*target, *before, [](int x, int y) { return x >= 3 && x < 5 && y < 4; });
    EXPECT_EQ(pixel(*target, 3, 0), 0xFF404040u);

    // Fills are opaque and tinted by the colour balance; a region clip set
    // afterwards does not narrow them.
    fancy->setColorBalance(128, 64, 128, 256);
    TRelease<util::Region> region(new util::Region());
    region->addRect(0, 0, 1, 1);
    g->clipRgn(*region);
    g->setColor(Color(200, 100, 50));
    // The software clip trims the fill to columns 2 to 4 on rows 6 and 7. The 1x1 region clip set
    // just before does not narrow it any further.
    g->fillRect(2, 6, 100, 2);
    EXPECT_EQ(pixel(*target, 2, 6), 0xFF646464u);
    EXPECT_EQ(pixel(*target, 4, 7), 0xFF646464u);
    // Columns 5 and 1 lie just outside the trimmed fill and keep the original grey.
    EXPECT_EQ(pixel(*target, 5, 7), 0xFF808080u);
    EXPECT_EQ(pixel(*target, 1, 7), 0xFF808080u);
}

// --- Clipping ------------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    // Applies the clip under test to a fresh window context.
    std::function<void(Graphics&)> clip;
    // The clip bounds expected afterwards, in surface coordinates.
    util::RectangleNM bounds;
};

TEST(Graphics, ClippingFollowsTheOffset) {
    // In the exclude case the clip spans x 10 to 59, and cutting offset x 10 to 19 leaves x 20
    // with width 40. In the region case, rectangles at x 5 to 14 and x 30 to 31 give bounds x 5,
    // width 27, height 10.
    const ClipCase cases[] = {
        {"starts at the port's bounds", [](Graphics&) {}, {0, 0, 100, 80}},
        {"clipRect moves with the offset",
         [](Graphics& g) {
             g.setOffset(10, 20);
             g.clipRect(0, 0, 50, 50);
         },
         {10, 20, 50, 50}},
        {"clipRect of nothing empties", [](Graphics& g) { g.clipRect(5, 5, 0, 10); }, {0, 0, 0, 0}},
        {"clipExclude cuts the left part",
         [](Graphics& g) {
             g.setOffset(10, 20);
             g.clipRect(0, 0, 50, 50);
             g.clipExclude(0, 0, 10, 50);
         },
         {20, 20, 40, 50}},
        {"clipRgn ignores the offset",
         [](Graphics& g) {
             g.setOffset(10, 20);
             TRelease<util::Region> r(new util::Region());
             r->addRect(5, 5, 10, 10);
             r->addRect(30, 5, 2, 2);
             g.clipRgn(*r);
         },
         {5, 5, 27, 10}},
        {"clipRgn of an empty region",
         [](Graphics& g) {
             TRelease<util::Region> r(new util::Region());
             g.clipRgn(*r);
         },
         {0, 0, 0, 0}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, so no clip or offset carries over from the previous
        // case.
        WindowFixture w;
        TRelease<GraphicsW> g(new GraphicsW(w.port));
        c.clip(*g);
        const util::RectangleNM b = g->getClipBounds();
        EXPECT_EQ(b.x, c.bounds.x);
        EXPECT_EQ(b.y, c.bounds.y);
        EXPECT_EQ(b.width, c.bounds.width);
        EXPECT_EQ(b.height, c.bounds.height);

        // What the clip lets through is what a fill reaches.
        g->setColor(Color(255, 255, 255));
        int ox = 0, oy = 0;
        g->getOffset(ox, oy);
        // Starting at minus the offset makes the fill cover the whole 100x80 surface, so only the
        // clip decides which pixels turn white.
        g->fillRect(-ox, -oy, 100, 80);
        TRelease<util::Region> copy(g->getClipRgn());
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = copy->getHandle()->containsPoint(x, y);
                ASSERT_EQ(w.surface->row(y)[x], inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
            }
    }
}

TEST(Graphics, ClipRegionCopiesAreIndependent) {
    WindowFixture w;
    TRelease<GraphicsW> g(new GraphicsW(w.port));
    // getClipRgn hands back a copy: intersecting it leaves the context's width at 100. Likewise,
    // clipRgn keeps its own copy, so growing the given region afterwards does not widen the clip.
    TRelease<util::Region> copy(g->getClipRgn());
    copy->intersectRect(0, 0, 1, 1);
    EXPECT_EQ(g->getClipBounds().width, 100);

    TRelease<util::Region> given(new util::Region());
    given->addRect(1, 1, 2, 2);
    g->clipRgn(*given);
    given->addRect(0, 0, 50, 50);
    EXPECT_EQ(g->getClipBounds().width, 2);
}

TEST(Graphics, ImageContextClipsToItsClipBoxFromTheStart) {
    TRelease<Image> image(new Image(30, 20, 1, false));
    TRelease<GraphicsI> g(image->getGraphics());
    // Setting the offset and clip does not create the image's drawing surface, but asking for the
    // bounds does. The bounds then include the offset, giving x 4 and y 2.
    g->setOffset(4, 2);
    // Before the drawing surface exists only the software clip narrows.
    g->clipRect(0, 0, 10, 10);
    EXPECT_FALSE(image->hasSystemObj());
    const util::RectangleNM b = g->getClipBounds();
    EXPECT_TRUE(image->hasSystemObj());
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 10);
}

TEST(Graphics, CreateSharesTheSurfaceWithAFreshColour) {
    TRelease<Image> image(new Image(20, 20, 1, false));
    TRelease<GraphicsI> g(image->getGraphics());
    g->setColor(Color(255, 0, 0));
    g->setOffset(2, 3);
    g->clipRect(0, 0, 5, 5);
    g->setDrawMode(1);
    // The child shares the port, offset and clip, while its draw mode is back to 0.
    TRelease<Graphics> sub(g->create());
    EXPECT_TRUE(sub->typeof(GraphicsI::type()));
    EXPECT_EQ(sub->getMacPort(), g->getMacPort());
    int x = 0, y = 0;
    sub->getOffset(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(sub->setDrawMode(0), 0);
    const util::RectangleNM b = sub->getClipBounds();
    EXPECT_EQ(b.x, 2);
    EXPECT_EQ(b.width, 5);
    // A fresh colour: transparent black, drawn opaque.
    sub->fillRect(0, 0, 20, 20);
    EXPECT_EQ(pixel(*image, 2, 3), 0xFF000000u);
    EXPECT_EQ(pixel(*image, 7, 3), 0u);

    // Disposing the parent leaves the child drawing.
    g->dispose();
    sub->setColor(Color(0, 255, 0));
    // With offset (2,3) the line runs from x 2 to 6 on row 3. Its last pixel is drawn, which shows
    // the end point is included.
    sub->drawLine(0, 0, 4, 0);
    EXPECT_EQ(pixel(*image, 6, 3), 0xFF00FF00u);
}

// --- Shapes ----------------------------------------------------------------------------------

TEST(Graphics, ShapesAreOffsetAndOpaque) {
    WindowFixture w;
    TRelease<GraphicsW> g(new GraphicsW(w.port));
    g->setOffset(10, 10);
    g->setColor(Color(0, 0, 255));
    // With the offset, the oval fills the box at 10 to 19. Its centre (15,15) is painted, while
    // the corner (10,10) lies outside the ellipse.
    g->fillOval(0, 0, 10, 10);
    EXPECT_EQ(w.surface->row(15)[15], 0xFF0000FFu);
    EXPECT_EQ(w.surface->row(10)[10], 0u);

    int32_t xs[] = {20, 30, 20};
    int32_t ys[] = {0, 0, 10};
    // After the offset, the triangle has corners (30,10), (40,10) and (30,20), and (31,11) lies
    // inside it.
    TRelease<util::Polygon> triangle(new util::Polygon(xs, ys, 3));
    g->fillPolygon(triangle);
    EXPECT_EQ(w.surface->row(11)[31], 0xFF0000FFu);
    g->setColor(Color(255, 0, 0));
    g->drawPolygon(triangle);
    // Framed back to the first point: the closing edge is drawn too.
    EXPECT_EQ(w.surface->row(20)[30], 0xFFFF0000u);
    // (30,15) lies midway along the closing edge from (30,20) back to (30,10).
    EXPECT_EQ(w.surface->row(15)[30], 0xFFFF0000u);
    // The line runs from x 10 to 15 on row 60 with both ends included, so x 16 stays clear.
    g->drawLine(0, 50, 5, 50);
    EXPECT_EQ(w.surface->row(60)[10], 0xFFFF0000u);
    EXPECT_EQ(w.surface->row(60)[15], 0xFFFF0000u);
    EXPECT_EQ(w.surface->row(60)[16], 0u);
}

TEST(Graphics, ShapesOnAnImageGoThroughItsPort) {
    TRelease<Image> image(new Image(16, 16, 1, false));
    TRelease<GraphicsI> g(image->getGraphics());
    // The clip stops the 16x16 oval at column 8. Colour (9,8,7) is stored as the opaque word
    // 0xFF090807.
    g->clipRect(0, 0, 8, 16);
    g->setColor(Color(9, 8, 7));
    g->fillOval(0, 0, 16, 16);
    EXPECT_EQ(pixel(*image, 7, 8), 0xFF090807u);
    EXPECT_EQ(pixel(*image, 8, 8), 0u);
}

// --- Ports and surfaces ------------------------------------------------------------------------

TEST(Graphics, NestedDrawingRestoresTheOuterPort) {
    WindowFixture w;
    // The port current before the test is remembered so the end can check it is restored.
    platform::Port* before = platform::Port::current();
    TRelease<GraphicsW> g(new GraphicsW(w.port));
    {
        window::DrawInPort outer(*g);
        EXPECT_EQ(platform::Port::current(), &w.port);
        // The fill's own scope must restore the outer DrawInPort's port, not the port from before
        // the test.
        g->fillRect(0, 0, 1, 1); // opens and closes its own scope
        EXPECT_EQ(platform::Port::current(), &w.port);
    }
    EXPECT_EQ(platform::Port::current(), before);
}

TEST(Graphics, ImageKeepsOneDrawingSurface) {
    TRelease<Image> image(new Image(5, 5, 1, false));
    // Asking for the copy-bits bitmap creates the image's system object.
    EXPECT_TRUE(image->bitMapForCopyBits().pixels != nullptr);
    EXPECT_TRUE(image->hasSystemObj());
    window::CDC* dc = image->getWriteDC();
    ASSERT_NE(dc, nullptr);
    // getWriteDC returns the same DC each time, and its port draws straight into the image buffer.
    EXPECT_EQ(image->getWriteDC(), dc);
    ASSERT_NE(dc->port(), nullptr);
    EXPECT_EQ(dc->port()->target().pixels, reinterpret_cast<uint32_t*>(image->getImageBuffer()));

    // An invalid image has no write DC and an empty bitmap. Drawing through its context changes
    // nothing, yet drawImage of a valid source still returns true.
    TRelease<Image> invalid(new Image(0, 0, 1, false));
    EXPECT_EQ(invalid->getWriteDC(), nullptr);
    EXPECT_TRUE(invalid->bitMapForCopyBits().isEmpty());
    TRelease<GraphicsI> g(invalid->getGraphics());
    g->fillOval(0, 0, 4, 4);
    g->drawString("x", 0, 0);
    EXPECT_TRUE(g->drawImage(*image, 0, 0));
    EXPECT_EQ(g->getPixel(0, 0), 0u);
}

TEST(Graphics, ContextOutlivingItsImagesPixelsDrawsNothing) {
    // A world image whose pixels flush releases. Every call after the flush must draw nothing, and
    // getPixel answers 0.
    TRelease<Image> image(new Image(8, 8, 1, true));
    TRelease<GraphicsI> g(image->getGraphics());
    g->setColor(Color(255, 255, 255));
    g->fillOval(0, 0, 8, 8);
    EXPECT_EQ(pixel(*image, 4, 4), 0xFFFFFFFFu);
    image->flush();
    // The port no longer reaches the freed world (the sanitizers watch).
    g->fillOval(0, 0, 8, 8);
    g->drawLine(0, 0, 7, 7);
    g->drawString("x", 0, 8);
    tagPOINT line[] = {{0, 0}, {7, 7}};
    // Passes a two-point array with a count of 2 and a final argument of 1.
    g->fillBezier(line, 2, 1);
    g->fillRect(0, 0, 8, 8);
    g->setPixel(1, 1, 0xFFFFFFFFu);
    EXPECT_EQ(g->getPixel(1, 1), 0u);
}

} // namespace
