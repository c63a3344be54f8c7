// SPDX-License-Identifier: MIT
#include "sprite/TiledSprite.h"
#include "lang/Class.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/Component.h"
#include "window/Event.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using lang::TRelease;
using sprite::TiledSprite;
using util::RectangleNM;
using window::Image;

using sprite_test::pixel;
using sprite_test::filledImage;

namespace {



// Checks a sprite that repeats a small image across a rectangular box, or fills the box with its
// colour when it has no image. The drawing test builds one sprite per case, draws it into a black
// image and compares every pixel against a character picture. The other tests cover the rectangle
// that setters report through nextFrame, how init reads image and integer lists, alpha fading with
// a single notification, and copying plus lookup through the class registry. PeekTiled reads
// protected fields and starts a fade directly, and Listener records the event it receives.
const uint32_t kBlack = 0xFF000000u;
// Equals the colour set with setColor(0x80, 0x40, 0x20) at full alpha, so '#' in a picture marks
// the colour fill.
const uint32_t kFill = 0xFF804020u;
// Each pixel of the 2 x 2 tile has its own colour, so a picture shows where
// every tile begins.
const std::map<char, uint32_t> kColours = {
    {'.', kBlack}, {'a', 0xFFFF0000u}, {'b', 0xFF00FF00u},
    {'c', 0xFF0000FFu}, {'d', 0xFFFFFFFFu}, {'#', kFill},
};

// Returns a new reference-counted 2 x 2 image that callers wrap in TRelease; a sprite drawn from
// it reports 2 from getImageHeight.
Image* tile() {
    Image* image = filledImage(2, 2, 0);
    pixel(*image, 0, 0) = kColours.at('a');
    pixel(*image, 1, 0) = kColours.at('b');
    pixel(*image, 0, 1) = kColours.at('c');
    pixel(*image, 1, 1) = kColours.at('d');
    return image;
}

// Reaches the fields that have no setter.
class PeekTiled : public TiledSprite {
public:
    // These read-only accessors reach fields that the base class gives no getter.
    int offX() const { return m_offX; }
    int offY() const { return m_offY; }
    int gapX() const { return m_gapX; }
    int gapY() const { return m_gapY; }
    uint32_t colour() const { return m_color.getRGB(); }
    // Arms a fade by writing the fields directly: the target alpha, the number of frames to reach
    // it, and the component whose action receives the event when it ends.
    void fade(int alpha, int steps, window::Component* notify) {
        m_fadeAlpha = alpha;
        m_fadeSteps = steps;
        m_fadeNotify = notify;
    }
};

class Listener : public window::Component {
public:
    // Counts calls and keeps the target and arg pointers without taking references, so the sprite
    // must still be alive when they are compared.
    bool action(window::Event* e) override {
        ++count;
        target = e->target;
        arg = e->arg;
        return true;
    }
    int count = 0;
    lang::Object* target = nullptr;
    lang::Object* arg = nullptr;
};

// Compares all four fields, because the tests check position and size together.
bool same(const RectangleNM& a, const RectangleNM& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// A 6 x 4 box at (1, 1) drawn into an 8 x 6 black image; each picture is
// the whole image afterwards.
TEST(TiledSpriteDraw, CoversTheBoxByPixels) {
    // With tiled false, the sprite gets a null image, which selects the colour fill; set runs
    // after positioning so that clip and exclude rectangles apply to the placed box.
    struct Case {
        const char* name;
        bool tiled;
        int offX, offY, gapX, gapY;
        std::function<void(TiledSprite&)> set;
        std::vector<std::string> picture;
    };
    const auto none = [](TiledSprite&) {};
    // Tiles repeat every tile size plus gap from the box corner plus the offset. For "gaps", the
    // step is 2 + 1 = 3, so columns start at x 1 and 4; the second tile row starts at y 4 and
    // keeps only its top line because the box ends at y 5. gapX -2 makes the step 0, leaving one
    // column at 1 + 1 = 2, and negative steps in both directions leave one tile at (3, 2).
    const Case cases[] = {
        {"grid from the corner", true, 0, 0, 0, 0, none,
         {"........", ".ababab.", ".cdcdcd.", ".ababab.", ".cdcdcd.", "........"}},
        {"negative offsets start outside the box, which clips them", true, -1, -1, 0, 0, none,
         {"........", ".dcdcdc.", ".bababa.", ".dcdcdc.", ".bababa.", "........"}},
        {"gaps", true, 0, 0, 1, 1, none,
         {"........", ".ab.ab..", ".cd.cd..", "........", ".ab.ab..", "........"}},
        {"a step of zero gives one column", true, 1, 0, -2, 0, none,
         {"........", "..ab....", "..cd....", "..ab....", "..cd....", "........"}},
        {"negative steps give one tile", true, 2, 1, -3, -5, none,
         {"........", "........", "...ab...", "...cd...", "........", "........"}},
        {"clip", true, 0, 0, 0, 0,
         [](TiledSprite& s) {
             // The clip is in target coordinates, so it covers x 3..5 and y 2..3. Row 2 is the
             // second line of the tiles starting at x 3 and x 5, which gives "cdc".
             RectangleNM r(3, 2, 3, 2);
             s.setClip(&r);
         },
         {"........", "........", "...cdc..", "...aba..", "........", "........"}},
        {"exclude", true, 0, 0, 0, 0,
         [](TiledSprite& s) {
             // Columns 2 and 3 stay black over the whole box height, while the tiles on either
             // side keep their grid positions.
             RectangleNM r(2, 1, 2, 4);
             s.setExclude(&r);
         },
         {"........", ".a..bab.", ".c..dcd.", ".a..bab.", ".c..dcd.", "........"}},
        {"colour fills the box", false, 0, 0, 0, 0, none,
         {"........", ".######.", ".######.", ".######.", ".######.", "........"}},
        {"colour fills the overlap with the clip", false, 0, 0, 0, 0,
         [](TiledSprite& s) {
             // The overlap of (0, 0, 4, 3) with the box (1, 1, 6, 4) is x 1..3, y 1..2.
             RectangleNM r(0, 0, 4, 3);
             s.setClip(&r);
         },
         {"........", ".###....", ".###....", "........", "........", "........"}},
    };
    // One tile image is shared by every case; each sprite holds it only while the sprite lives.
    TRelease<Image> picture(tile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<TiledSprite> s(
            new TiledSprite(6, 4, c.tiled ? static_cast<Image*>(picture) : nullptr, c.offX, c.offY,
                            c.gapX, c.gapY));
        // The colour is set in every case; the tiled pictures contain no '#', so tiles draw
        // instead of the colour.
        s->setColor(window::Color(0x80, 0x40, 0x20));
        s->setPosition(1, 1);
        c.set(*s);
        // Each case draws into a fresh black target, so no earlier drawing shows through.
        TRelease<Image> target(filledImage(8, 6, kBlack));
        TRelease<window::GraphicsI> g(target->getGraphics());
        s->drawSprite(*g);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(pixel(*target, x, y), kColours.at(c.picture[y][x])) << x << "," << y;
    }
}

// Every setter reports the box; only a size change reports more, and a new
// image of another size leaves the box alone.
TEST(TiledSpriteDirty, SettersReportTheBox) {
    struct Case {
        const char* name;
        std::function<void(TiledSprite&, Image&)> set;
        RectangleNM reported;
        int width, height;
    };
    // Each sprite starts as 6 x 4 at (1, 1). "shrink" still reports the old 6 x 4 box, so the area
    // it no longer covers is redrawn. "grow" reports the new 8 x 5 box, which contains the old
    // one. The 20 x 30 image in "image" leaves the size at 6 x 4.
    const Case cases[] = {
        {"image", [](TiledSprite& s, Image& big) { s.setImage(&big); }, {1, 1, 6, 4}, 6, 4},
        {"no image", [](TiledSprite& s, Image&) { s.setImage(nullptr); }, {1, 1, 6, 4}, 6, 4},
        {"colour", [](TiledSprite& s, Image&) { s.setColor(window::Color::red); }, {1, 1, 6, 4},
         6, 4},
        {"gap", [](TiledSprite& s, Image&) { s.setGap(1, 1); }, {1, 1, 6, 4}, 6, 4},
        {"offset", [](TiledSprite& s, Image&) { s.setOffset(-1, 0); }, {1, 1, 6, 4}, 6, 4},
        {"shrink", [](TiledSprite& s, Image&) { s.setSize(3, 2); }, {1, 1, 6, 4}, 3, 2},
        {"grow", [](TiledSprite& s, Image&) { s.setSize(8, 5); }, {1, 1, 8, 5}, 8, 5},
    };
    TRelease<Image> small(tile());
    TRelease<Image> big(filledImage(20, 30, 0xFFFFFFFFu));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<TiledSprite> s(new TiledSprite(6, 4, small, 0, 0, 0, 0));
        s->forcePosition(1, 1);
        RectangleNM rect;
        util::Region region;
        // This first frame takes up whatever construction and positioning marked, so the next call
        // sees only the setter's change.
        s->nextFrame(0, rect, region);
        c.set(*s, *big);
        RectangleNM reported;
        // True means something must be redrawn this frame.
        EXPECT_TRUE(s->nextFrame(1, reported, region));
        EXPECT_TRUE(same(reported, c.reported))
            << reported.x << "," << reported.y << " " << reported.width << "x" << reported.height;
        EXPECT_EQ(s->getWidth(), c.width);
        EXPECT_EQ(s->getHeight(), c.height);
    }
}

TEST(TiledSpriteInit, ReadsItsListsAndRefusesShortOnes) {
    struct Case {
        const char* name;
        bool image;
        std::vector<int> ints;
        bool ok;
        int x, y, w, h, offX, offY, gapX, gapY;
        uint32_t colour;
    };
    // The image form reads x, y, width and height, then an optional offset pair and an optional
    // gap pair. The colour form first reads three components, here 10, 20 and 30, giving
    // 0xFF0A141E, then the same eight values. A list shorter than the box fails and leaves every
    // field at zero.
    const Case cases[] = {
        {"image, too short", true, {1, 2, 3}, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"image, box only", true, {1, 2, 7, 8}, true, 1, 2, 7, 8, 0, 0, 0, 0, 0},
        {"image, offsets", true, {1, 2, 7, 8, -1, -2}, true, 1, 2, 7, 8, -1, -2, 0, 0, 0},
        {"image, all", true, {1, 2, 7, 8, -1, -2, 3, 4}, true, 1, 2, 7, 8, -1, -2, 3, 4, 0},
        {"colour, too short", false, {10, 20, 30, 1, 2, 7}, false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"colour, all", false, {10, 20, 30, 1, 2, 7, 8, -1, -2, 3, 4}, true, 1, 2, 7, 8, -1, -2, 3,
         4, 0xFF0A141Eu},
    };
    TRelease<Image> picture(tile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<PeekTiled> s(new PeekTiled);
        // The image array picks the form: an empty array selects the colour form.
        window::ImageArray images(c.image ? 1 : 0);
        if (c.image) images[0] = picture;
        lang::IntArray ints(static_cast<int>(c.ints.size()));
        for (size_t i = 0; i < c.ints.size(); ++i) ints[static_cast<int>(i)] = c.ints[i];
        EXPECT_EQ(s->init(images, ints), c.ok);
        EXPECT_EQ(s->getX(), c.x);
        EXPECT_EQ(s->getY(), c.y);
        EXPECT_EQ(s->getWidth(), c.w);
        EXPECT_EQ(s->getHeight(), c.h);
        EXPECT_EQ(s->offX(), c.offX);
        EXPECT_EQ(s->offY(), c.offY);
        EXPECT_EQ(s->gapX(), c.gapX);
        EXPECT_EQ(s->gapY(), c.gapY);
        EXPECT_EQ(s->colour(), c.colour);
    }
}

TEST(TiledSpriteFade, StepsTheAlphaAndNotifiesOnce) {
    TRelease<PeekTiled> s(new PeekTiled);
    s->setSize(6, 4);
    // Alpha starts at 128, so a fade to 0 over 4 steps lowers it by 32 per frame: 96, 64, 32, 0.
    s->setColorBalance(128, 128, 128, 128);
    TRelease<Listener> listener(new Listener);
    s->fade(0, 4, listener);
    const int alphas[] = {96, 64, 32, 0, 0};
    for (int t = 0; t < 5; ++t) {
        SCOPED_TRACE("t = " + std::to_string(t));
        RectangleNM rect;
        util::Region region;
        // nextFrame reports a change while the alpha moves (t 0..3) and nothing once it rests at
        // 0. The listener fires on the frame that reaches 0 (t = 3) and not again.
        EXPECT_EQ(s->nextFrame(t, rect, region), t < 4);
        EXPECT_EQ(s->getAlpha(), alphas[t]);
        EXPECT_EQ(listener->count, t < 3 ? 0 : 1);
    }
    // Without an argument of its own the sprite stands in.
    EXPECT_EQ(listener->target, static_cast<lang::Object*>(s));
    EXPECT_EQ(listener->arg, static_cast<lang::Object*>(s));
}

TEST(TiledSpriteCopy, CopyCarriesTheTilesAndClassIsRegistered) {
    TRelease<Image> picture(tile());
    TRelease<PeekTiled> s(new PeekTiled);
    s->setSize(6, 4);
    s->setImage(picture);
    s->setOffset(-1, -2);
    s->setGap(3, 4);
    // The copy is a new Sprite owned by TRelease; typeof is asked with the lowercase name here and
    // the class name further down.
    TRelease<sprite::Sprite> copied(s->copy());
    ASSERT_TRUE(copied->typeof("tiledsprite"));
    auto& c = static_cast<TiledSprite&>(*copied);
    EXPECT_EQ(c.getWidth(), 6);
    EXPECT_EQ(c.getHeight(), 4);
    // This is the tile's height, so the copy holds the same image.
    EXPECT_EQ(c.getImageHeight(), 2);
    // The copy is drawn from the same tiles: compare pixel for pixel.
    auto draw = [](TiledSprite& sprite) {
        Image* target = filledImage(8, 6, kBlack);
        TRelease<window::GraphicsI> g(target->getGraphics());
        sprite.drawSprite(*g);
        return target;
    };
    TRelease<Image> a(draw(*s));
    TRelease<Image> b(draw(c));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(*a, x, y), pixel(*b, x, y)) << x << "," << y;
    // With no image, the height reads 0.
    TRelease<TiledSprite> bare(new TiledSprite);
    EXPECT_EQ(bare->getImageHeight(), 0);

    // The static class table must exist and map the name to a class that can build a new instance.
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("TiledSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    EXPECT_TRUE(made->typeof("TiledSprite"));
}
