// SPDX-License-Identifier: MIT
#include "sprite/Sprite.h"
#include "lang/Class.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "sprite/SpriteArray.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/FancyHelper.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

using lang::TRelease;
using sprite::Sprite;
using util::RectangleNM;
using window::Image;

using sprite_test::filledImage;

namespace {

// Views the image buffer as one 32-bit ARGB word per pixel, the layout that filledImage writes.
uint32_t* pixelsOf(Image& image) {
    return reinterpret_cast<uint32_t*>(image.getImageBuffer());
}

// getImageBufferWidth is read as the row length in bytes, so dividing by 4 gives words per row.
// For a 6-pixel row of 24 bytes, (2, 1) is word 1 * 6 + 2 = 8.
uint32_t pixel(Image& image, int x, int y) {
    return pixelsOf(image)[y * (image.getImageBufferWidth() / 4) + x];
}


// A sprite whose size and latched visibility the tests can reach, as a
// subclass with its own extent would.
class TestSprite : public Sprite {
public:
    // Writes the protected extent directly, with no image behind it, so cases can give the sprite
    // a zero or negative width or height that setImage would never produce.
    void setSize(int w, int h) {
        m_width = w;
        m_height = h;
    }
    // Exposes m_visibleNow, which AccumulatorAndLatch shows keeps its old value after show() until
    // the next nextFrame call.
    bool latched() const { return m_visibleNow; }
};

// Compares field by field so a mismatch can be printed with its four numbers.
bool same(const RectangleNM& a, const RectangleNM& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// One frame step with a fresh accumulator, as the canvas makes it.
struct Frame {
    bool reported;
    RectangleNM rect;
};
// Each call starts from an empty rectangle, so the returned rect holds only this step's areas,
// while the caller's region keeps collecting across steps; frame index 0 is always passed.
Frame step(Sprite& s, util::Region& region) {
    Frame f{false, RectangleNM()};
    f.reported = s.nextFrame(0, f.rect, region);
    return f;
}

} // namespace

// What a change made between two frames reports. Every case starts from a
// clean, shown 10 x 10 sprite at (20, 20); "hidden" cases hide it and take
// a frame first.
TEST(SpriteDirty, ChangesReportTheirAreas) {
    // A one-pixel point tested against the region after the change; inside tells whether the
    // reported area must cover it.
    struct Probe {
        int x, y;
        bool inside;
    };
    struct Case {
        const char* name;
        // Setup that must be absorbed by the clearing frame, so that only the effect of change is
        // measured.
        std::function<void(TestSprite&)> before; // runs before the clearing frame
        std::function<void(TestSprite&)> change;
        bool reported;
        RectangleNM rect;
        std::vector<Probe> probes;
    };
    // The 10 x 10 image gives every case's sprite its 10 x 10 extent; the 5 x 5 one serves as a
    // replacement image.
    TRelease<Image> big(filledImage(10, 10, 0xFFFF0000u));
    TRelease<Image> small(filledImage(5, 5, 0xFF00FF00u));
    Image* smallImage = small;
    auto hide = [](TestSprite& s) { s.show(false); };
    auto none = [](TestSprite&) {};
    const Case cases[] = {
        {"same position", none, [](TestSprite& s) { s.setPosition(20, 20); }, false, {}, {}},
        {"forced move", none, [](TestSprite& s) { s.forcePosition(50, 50); }, false, {}, {}},
        {"zero move", none, [](TestSprite& s) { s.movePosition(0, 0); }, false, {}, {}},
        {"move",
         none,
         [](TestSprite& s) { s.setPosition(25, 20); },
         true,
         {20, 20, 15, 10},
         {{22, 22, true}, {33, 22, true}}},
        // The sprite keeps one rectangle: the smallest holding every area.
        {"two moves",
         none,
         [](TestSprite& s) {
             // From (20, 20) to (60, 20) to (60, 60): the boxes at x 20..30 and 60..70 join into
             // {20, 20, 50, 50}, whose far edge excludes (70, 70).
             s.movePosition(40, 0);
             s.movePosition(0, 40);
         },
         true,
         {20, 20, 50, 50},
         {{25, 25, true}, {65, 65, true}, {70, 70, false}}},
        {"hide", none, hide, true, {20, 20, 10, 10}, {{25, 25, true}}},
        {"show again",
         hide,
         [](TestSprite& s) { s.show(true); },
         true,
         {20, 20, 10, 10},
         {{25, 25, true}}},
        {"hidden moved", hide, [](TestSprite& s) { s.setPosition(40, 40); }, false, {}, {}},
        {"hidden new image", hide, [&](TestSprite& s) { s.setImage(smallImage); }, false, {}, {}},
        {"hidden moved then shown",
         hide,
         [](TestSprite& s) {
             // Only the new box at (40, 40) is reported; the old spot at (20, 20) was already
             // hidden, so probe (25, 25) must be outside.
             s.setPosition(40, 40);
             s.show(true);
         },
         true,
         {40, 40, 10, 10},
         {{45, 45, true}, {25, 25, false}}},
        {"new image",
         none,
         [&](TestSprite& s) { s.setImage(smallImage); },
         true,
         {20, 20, 10, 10},
         {{28, 28, true}}},
        {"colour balance",
         none,
         [](TestSprite& s) { s.setColorBalance(64, 128, 128, 128); },
         true,
         {20, 20, 10, 10},
         {}},
        {"shadow", none, [](TestSprite& s) { s.setShadowOffset(3, 3, true); }, false, {}, {}},
        {"exclude",
         none,
         [](TestSprite& s) {
             // An exclude rectangle over part of the sprite is expected to report nothing.
             RectangleNM r(20, 20, 5, 5);
             s.setExclude(&r);
         },
         false,
         {},
         {}},
        {"clip",
         none,
         [](TestSprite& s) {
             // The clip is expected to report the whole unclipped 10 x 10 box, not just the 5 x 5
             // part left visible.
             RectangleNM r(0, 0, 25, 25);
             s.setClip(&r);
         },
         true,
         {20, 20, 10, 10},
         {}},
        // Wholly left of the origin: nothing; touching it from the left: reported.
        {"negative x",
         [](TestSprite& s) { s.forcePosition(-11, 20); },
         [](TestSprite& s) { s.setScale(2); },
         false,
         {},
         {}},
        {"touching x 0",
         [](TestSprite& s) { s.forcePosition(-10, 20); },
         [](TestSprite& s) { s.setScale(2); },
         true,
         {-10, 20, 10, 10},
         {}},
        {"negative y",
         [](TestSprite& s) { s.forcePosition(20, -11); },
         [](TestSprite& s) { s.setScale(2); },
         false,
         {},
         {}},
        // A zero-height area is handed on as a report of nothing.
        {"zero height",
         [](TestSprite& s) { s.setSize(10, 0); },
         [](TestSprite& s) { s.setScale(2); },
         true,
         {},
         {{20, 20, false}}},
        {"no extent",
         [](TestSprite& s) { s.setSize(-1, 10); },
         [](TestSprite& s) { s.setScale(2); },
         false,
         {},
         {}},
    };
    // For "move", the old box x 20..30 and the new x 25..35 give {20, 20, 15, 10}. For "touching x
    // 0", a box at -10 ends exactly at 0 and is reported, while at -11 it ends at -1 and is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<TestSprite> s(new TestSprite);
        s->setImage(big);
        s->forcePosition(20, 20);
        c.before(*s);
        util::Region region;
        // The first step drains whatever setImage, forcePosition and before left pending, and
        // reset empties the region, so the next step reports the change alone.
        step(*s, region);
        region.reset();

        c.change(*s);
        Frame f = step(*s, region);
        EXPECT_EQ(f.reported, c.reported);
        EXPECT_TRUE(same(f.rect, c.rect))
            << f.rect.x << "," << f.rect.y << " " << f.rect.width << "x" << f.rect.height;
        // An unreported change, or a reported one with no width such as "zero height", must leave
        // the region with nothing in it.
        if (!c.reported || f.rect.width == 0) {
            EXPECT_TRUE(region.isEmpty());
        }
        for (const Probe& p : c.probes)
            EXPECT_EQ(region.inRegion(RectangleNM(p.x, p.y, 1, 1)), p.inside) << p.x << "," << p.y;
        // The areas are handed over once.
        util::Region again;
        // A third step into a new region must report nothing, so nextFrame clears the areas it
        // hands over.
        EXPECT_FALSE(step(*s, again).reported);
    }
}

// The accumulator only grows, and a clean sprite leaves it alone while
// still latching its visibility.
TEST(SpriteDirty, AccumulatorAndLatch) {
    TRelease<TestSprite> s(new TestSprite);
    s->setSize(10, 10);
    s->setPosition(30, 30);
    util::Region region;
    // The accumulator starts non-empty to show that nextFrame joins into it: (0, 0, 5, 5) and the
    // box (30, 30, 10, 10) become (0, 0, 40, 40).
    RectangleNM rect(0, 0, 5, 5);
    EXPECT_TRUE(s->nextFrame(0, rect, region));
    EXPECT_TRUE(same(rect, RectangleNM(0, 0, 40, 40)));

    // Off to the left nothing is reported, but hiding still takes effect.
    s->forcePosition(-50, 0);
    s->show(false);
    // show(false) is not latched yet; the change waits for the next frame.
    EXPECT_TRUE(s->latched());
    RectangleNM untouched(1, 2, 3, 4);
    util::Region empty;
    // A box wholly left of the origin reports nothing, so both the rectangle and the region must
    // come back as they went in.
    EXPECT_FALSE(s->nextFrame(0, untouched, empty));
    EXPECT_TRUE(same(untouched, RectangleNM(1, 2, 3, 4)));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(s->latched());
}

TEST(SpriteGeometry, BoundingHittestAndImagePixels) {
    TRelease<TestSprite> s(new TestSprite);
    s->setSize(-1, 8);
    s->forcePosition(3, 4);
    // A negative width gives an empty box at the sprite's position rather than a negative
    // rectangle.
    EXPECT_TRUE(same(*s->getBounding(), RectangleNM(3, 4, 0, 0)));
    s->setSize(8, 8);
    RectangleNM far(100, 100, 5, 5);
    s->setClip(&far);
    // A clip that misses the sprite empties the box entirely, position included.
    EXPECT_TRUE(same(*s->getBounding(), RectangleNM(0, 0, 0, 0)));
    RectangleNM part(5, 0, 20, 20);
    s->setClip(&part);
    // Sprite x 3..11, y 4..12 cut by a clip from x 5 gives x 5..11 and y 4..12, that is (5, 4, 6,
    // 8).
    EXPECT_TRUE(same(*s->getBounding(), RectangleNM(5, 4, 6, 8)));
    EXPECT_TRUE(s->hittest(5, 4));
    // The left edge x 5 is inside, and x 11 = 5 + 6 is just past the right edge.
    EXPECT_FALSE(s->hittest(4, 4));
    EXPECT_FALSE(s->hittest(11, 4));
    s->setClip(nullptr);
    EXPECT_EQ(s->getClip(), nullptr);
    // hittest reads the rectangle as last computed.
    s->forcePosition(50, 50);
    // (4, 4) lies in the unclipped 8 x 8 box at (3, 4), and (50, 50) is rejected even though the
    // sprite now sits there.
    EXPECT_TRUE(s->hittest(4, 4));
    EXPECT_FALSE(s->hittest(50, 50));

    // A 4 x 3 picture, transparent but for a 2 x 1 bar at (1, 1) and a faint
    // pixel at (3, 2).
    TRelease<Image> picture(filledImage(4, 3, 0x00FFFFFFu));
    // Row 1 starts at one row stride, so + 1 and + 2 are pixels (1, 1) and (2, 1); the fill's top
    // byte 0x00 makes every other pixel fully transparent.
    pixelsOf(*picture)[picture->getImageBufferWidth() / 4 + 1] = 0xFF000000u;
    pixelsOf(*picture)[picture->getImageBufferWidth() / 4 + 2] = 0x80000000u;
    pixelsOf(*picture)[2 * (picture->getImageBufferWidth() / 4) + 3] = 0x01000000u;
    s->setImage(picture);
    s->forcePosition(10, 20);
    EXPECT_TRUE(s->hittestImage(11, 21));
    // (13, 22) is pixel (3, 2) with alpha 0x01, so any non-zero alpha counts for hittestImage.
    EXPECT_TRUE(s->hittestImage(13, 22));
    EXPECT_FALSE(s->hittestImage(10, 20));
    EXPECT_FALSE(s->hittestImage(14, 21));
    // (14, 21) is one past the 4-pixel width and (9, 21) one before the sprite, so both miss.
    EXPECT_FALSE(s->hittestImage(9, 21));

    struct Search {
        char direction;
        int x, y, alpha;
        bool found;
        int outX, outY;
    };
    // Scanning row 21 from the right with threshold 0x80 stops at pixel (2, 1), alpha 0x80, so the
    // threshold is inclusive. Column 10, pixel 0, holds only transparent pixels. 'X' is no
    // direction, so nothing is found.
    const Search searches[] = {
        {'T', 11, 0, 255, true, 11, 21},  {'B', 13, 0, 1, true, 13, 22},
        {'L', 0, 21, 0x81, true, 11, 21}, {'R', 0, 21, 0x80, true, 12, 21},
        {'T', 10, 0, 1, false, 10, 0},    {'X', 11, 21, 0, false, 11, 21},
    };
    for (const Search& c : searches) {
        SCOPED_TRACE(std::string(1, c.direction) + std::to_string(c.x) + "," + std::to_string(c.y));
        int x = c.x, y = c.y;
        // x and y are in-out: set to the pixel found, or left as given when the search fails.
        EXPECT_EQ(s->findOpaquePixel(x, y, c.direction, c.alpha), c.found);
        EXPECT_EQ(x, c.outX);
        EXPECT_EQ(y, c.outY);
    }
}

// A 2 x 2 red sprite at (1, 2) drawn into an 6 x 6 black image.
TEST(SpriteDraw, DrawsTheImageWithItsParameters) {
    const uint32_t black = 0xFF000000u, red = 0xFFFF0000u;
    struct Case {
        const char* name;
        std::function<void(TestSprite&)> set;
        std::function<bool(int, int)> red;
    };
    // The 2 x 2 sprite at (1, 2) covers x 1..2 and y 2..3; each case narrows this set.
    auto inSprite = [](int x, int y) { return x >= 1 && x < 3 && y >= 2 && y < 4; };
    const Case cases[] = {
        {"plain", [](TestSprite&) {}, inSprite},
        {"clip",
         [](TestSprite& s) {
             RectangleNM r(2, 0, 6, 6);
             s.setClip(&r);
         },
         [&](int x, int y) { return inSprite(x, y) && x >= 2; }},
        {"exclude",
         [](TestSprite& s) {
             RectangleNM r(0, 3, 6, 6);
             s.setExclude(&r);
         },
         [&](int x, int y) { return inSprite(x, y) && y < 3; }},
        {"hidden", [](TestSprite& s) { s.show(false); }, [](int, int) { return false; }},
        {"hidden and shown in one frame",
         [](TestSprite& s) {
             s.show(false);
             s.show(true);
         },
         inSprite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<Image> picture(filledImage(2, 2, red));
        TRelease<Image> target(filledImage(6, 6, black));
        TRelease<TestSprite> s(new TestSprite);
        s->setImage(picture);
        s->setPosition(1, 2);
        c.set(*s);
        util::Region region;
        // Drawing uses the visibility latched by the frame step, so the step must come before
        // drawSprite.
        step(*s, region);
        TRelease<window::GraphicsI> g(target->getGraphics());
        s->drawSprite(*g);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(pixel(*target, x, y), c.red(x, y) ? red : black) << x << "," << y;
    }
}

TEST(SpriteDraw, VisibilityFollowsTheFrame) {
    TRelease<Image> picture(filledImage(2, 2, 0xFFFFFFFFu));
    TRelease<Image> target(filledImage(4, 4, 0xFF000000u));
    TRelease<window::GraphicsI> g(target->getGraphics());
    TRelease<TestSprite> s(new TestSprite);
    s->setImage(picture);
    s->show(false);
    util::Region region;
    // This step latches the hidden state, which the later show(true) does not override until the
    // next step.
    step(*s, region);
    // Shown after this frame's step: nothing was reported, so nothing drawn.
    s->show(true);
    s->drawSprite(*g);
    EXPECT_EQ(pixel(*target, 0, 0), 0xFF000000u);
    step(*s, region);
    s->drawSprite(*g);
    EXPECT_EQ(pixel(*target, 0, 0), 0xFFFFFFFFu);
}

TEST(SpriteDraw, ColourParametersApplyToThisSpriteOnly) {
    TRelease<Image> picture(filledImage(1, 1, 0xFFFFFFFFu));
    TRelease<Image> target(filledImage(2, 1, 0xFF000000u));
    TRelease<window::GraphicsI> g(target->getGraphics());
    TRelease<TestSprite> faded(new TestSprite);
    faded->setImage(picture);
    // Alpha 64 over the black target should give a blend, neither pure black nor pure white.
    faded->setColorBalance(64, 128, 128, 128);
    EXPECT_EQ(faded->getAlpha(), 64);
    TRelease<TestSprite> plain(new TestSprite);
    plain->setImage(picture);
    plain->forcePosition(1, 0);
    util::Region region;
    step(*faded, region);
    // Both sprites share one image and one graphics, so a colour setting leaking from faded would
    // show in plain's pixel at (1, 0).
    step(*plain, region);
    faded->drawSprite(*g);
    plain->drawSprite(*g);
    const uint32_t blended = pixel(*target, 0, 0);
    EXPECT_NE(blended, 0xFF000000u);
    EXPECT_NE(blended, 0xFFFFFFFFu);
    EXPECT_EQ(pixel(*target, 1, 0), 0xFFFFFFFFu);
}

// The main task draws while another thread swaps the image: the image being
// drawn must stay alive until the drawing is done.
TEST(SpriteDraw, ImageSwappedWhileDrawingStaysAlive) {
    TRelease<Image> target(filledImage(8, 8, 0xFF000000u));
    TRelease<window::GraphicsI> g(target->getGraphics());
    TRelease<TestSprite> s(new TestSprite);
    TRelease<Image> first(filledImage(8, 8, 0xFF00FF00u));
    s->setImage(first);
    util::Region region;
    step(*s, region);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (int i = 0; i < 300; ++i) {
            // Adding i to the colour makes each image differ, while the top byte stays 0xFF so
            // every image is opaque.
            Image* next = filledImage(8, 8, 0xFF0000FFu + static_cast<uint32_t>(i));
            s->setImage(next);
            // After this release the sprite holds the only reference, so replacing the image frees
            // it unless drawSprite holds its own.
            next->release();
        }
        done = true;
    });
    while (!done)
        s->drawSprite(*g);
    swapper.join();
    // Every image drawn and the black target are opaque, so pixel (0, 0) must end with full alpha.
    EXPECT_EQ(pixel(*target, 0, 0) & 0xFF000000u, 0xFF000000u);
}

TEST(SpriteCopy, SharesTheImageAndCopiesTheRectangles) {
    TRelease<Image> picture(filledImage(3, 2, 0xFFFFFFFFu));
    TRelease<TestSprite> s(new TestSprite);
    s->setImage(picture);
    s->forcePosition(7, 8);
    RectangleNM clip(0, 0, 5, 5);
    s->setClip(&clip);
    s->show(false);
    TRelease<Sprite> c(s->copy());
    // The test's TRelease, the original and the copy each hold one reference to the picture.
    EXPECT_EQ(picture->refCount(), 3);
    EXPECT_EQ(c->getX(), 7);
    EXPECT_EQ(c->getWidth(), 3);
    EXPECT_FALSE(c->visible());
    TRelease<RectangleNM> mine(s->getClip());
    TRelease<RectangleNM> theirs(c->getClip());
    // Distinct clip objects with equal fields show that the clip rectangle is copied, not shared.
    EXPECT_NE(static_cast<RectangleNM*>(mine), static_cast<RectangleNM*>(theirs));
    EXPECT_TRUE(same(*theirs, clip));
    c = nullptr;
    EXPECT_EQ(picture->refCount(), 2);
}

TEST(SpriteClasses, RegisteredAndTyped) {
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls = static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("Sprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    EXPECT_EQ(made->refCount(), 1);
    for (const char* name : {"sprite", "SpriteBase", "Object"})
        EXPECT_TRUE(made->typeof(name)) << name;
    EXPECT_FALSE(made->typeof("SpriteArray"));
    // newInstance yields an Object, so the pointer is taken back through Object before the cast to
    // Sprite.
    auto* s = static_cast<Sprite*>(static_cast<lang::Object*>(made));
    EXPECT_TRUE(s->visible());
    EXPECT_EQ(s->getWidth(), 0);

    // The array holds plain pointers.
    TRelease<sprite::SpriteArray> layers(new sprite::SpriteArray(2));
    EXPECT_TRUE(layers->typeof("spritearray"));
    EXPECT_TRUE(layers->typeof("ObjectArray"));
    EXPECT_EQ(static_cast<sprite::SpriteBase*>((*layers)[1]), nullptr);
    (*layers)[0] = s;
    // Storing into the SpriteArray leaves the count at 1, since the array does not take a
    // reference.
    EXPECT_EQ(made->refCount(), 1);
    EXPECT_EQ((*layers)[0]->getX(), 0);
}

TEST(SpriteInit, TakesImagesAndPosition) {
    TRelease<Image> picture(filledImage(2, 2, 0xFFFFFFFFu));
    TRelease<Image> mask(filledImage(2, 2, 0xFF000000u)); // black: opaque
    window::ImageArray images(2);
    images[0] = picture;
    images[1] = mask;
    lang::IntArray ints(2);
    ints[0] = 4;
    ints[1] = 5;
    TRelease<TestSprite> s(new TestSprite);
    // images[0] is the picture and images[1] its mask; ints[0] and ints[1] give x and y.
    EXPECT_TRUE(s->init(images, ints));
    EXPECT_EQ(s->getX(), 4);
    EXPECT_EQ(s->getY(), 5);
    EXPECT_EQ(s->getWidth(), 2);
    EXPECT_TRUE(s->hittestImage(4, 5));
    // The count stays 1 although images[0] also points at the picture, so ImageArray takes no
    // reference here.
    EXPECT_EQ(picture->refCount(), 1); // a clone was taken

    lang::IntArray shortList(1);
    TRelease<TestSprite> t(new TestSprite);
    // One int is too few for a position, so init fails and the sprite stays at x 0.
    EXPECT_FALSE(t->init(images, shortList));
    EXPECT_EQ(t->getX(), 0);
}
