// SPDX-License-Identifier: MIT
#include "sprite/TextSprite.h"
#include "lang/Class.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using lang::TRelease;
using sprite::TextSprite;
using util::RectangleNM;
using window::Color;
using window::Image;

using sprite_test::pixel;

namespace {


bool same(const RectangleNM& a, const RectangleNM& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A text sprite whose width the tests can set, as a given text would.
class Probe : public TextSprite {
public:
    using TextSprite::TextSprite;
    void setWidth(int w) { m_width = w; }
    std::string text() const { return m_text.c_str(); }
};

// The font every case measures with; whichever face fontconfig picks, the
// expectations are taken from its own metrics.
struct FontFixture {
    TRelease<window::Font> font{new window::Font("Verdana", 0, 12, 0, 0, 0)};
    TRelease<window::FontMetrics> metrics{font->getFontMetrics()};
    int width(const char* s) const { return metrics->stringWidth(lang::String(s)) + 4; }
    int height() const { return metrics->getHeight() + 2; }
};

} // namespace

// The box is the text's width plus 4 by the line height plus 2, its bottom
// 2 below y, its left edge where the alignment puts it.
TEST(TextSpriteLayout, BoxFollowsTextAndAlignment) {
    FontFixture f;
    struct Case {
        const char* text;
        int alignment;
        int left; // 0: at x, 1: half the width left of x, 2: the width left of x
    } cases[] = {
        {"", 0, 0},      {"Hello", 0, 0}, {"Hello", 1, 1},
        {"Hello", 2, 2}, {"Hello", 7, 0}, {"Pelmaroo Jigsaw", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " alignment " + std::to_string(c.alignment));
        TRelease<TextSprite> s(new TextSprite(f.font, Color::white, Color::black, false, false));
        s->setAlignment(c.alignment);
        s->setPosition(100, 50);
        s->setText(c.text);
        const int w = f.width(c.text);
        const int h = f.height();
        EXPECT_EQ(s->getWidth(), w);
        EXPECT_EQ(s->getHeight(), h);
        const int left = c.left == 0 ? 100 : c.left == 1 ? 100 - w / 2 : 100 - w;
        EXPECT_TRUE(same(*s->getBounding(), RectangleNM(left, 50 - h + 2, w, h)));
    }
    // Centring truncates half an odd width.
    TRelease<Probe> odd(new Probe(f.font, Color::white, Color::black, false, false));
    odd->setAlignment(1);
    odd->setPosition(100, 50);
    odd->setWidth(41);
    EXPECT_EQ(odd->getBounding()->x, 80);
}

TEST(TextSpriteLayout, WithoutAFontTheTextHasNoSize) {
    TRelease<Probe> s(new Probe());
    s->setPosition(10, 10);
    s->setText("stored");
    EXPECT_EQ(s->text(), "stored");
    EXPECT_EQ(s->getWidth(), 0);
    EXPECT_EQ(s->getHeight(), 0);
    RectangleNM rect;
    util::Region region;
    EXPECT_FALSE(s->nextFrame(0, rect, region));
    s->setText(nullptr);
    EXPECT_EQ(s->text(), "");

    TRelease<Image> target(new Image(20, 20, 1, true));
    TRelease<window::GraphicsI> g(target->getGraphics());
    s->setText("x");
    s->drawSprite(*g);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixel(*target, x, y), 0u);
}

// A new text reports the old box and the new one in the same frame; even
// the empty text has a box.
TEST(TextSpriteDirty, NewTextReportsOldAndNewBoxes) {
    FontFixture f;
    struct Case {
        const char* before;
        const char* after;
        int alignment;
    } cases[] = {
        {"A much longer caption", "Hi", 0},
        {"Hi", "A much longer caption", 1},
        {"A much longer caption", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " to " + c.after);
        TRelease<TextSprite> s(new TextSprite(f.font, Color::white, Color::black, true, false));
        s->setAlignment(c.alignment);
        s->setPosition(200, 40);
        s->setText(c.before);
        const RectangleNM before(*s->getBounding());
        RectangleNM first;
        util::Region firstRegion;
        s->nextFrame(0, first, firstRegion);

        s->setText(c.after);
        const RectangleNM after(*s->getBounding());
        EXPECT_GE(after.width, 4);
        RectangleNM rect;
        util::Region region;
        ASSERT_TRUE(s->nextFrame(1, rect, region));
        RectangleNM both(before);
        both.add(after);
        EXPECT_TRUE(same(rect, both));
        for (const RectangleNM* r : {&before, &after}) {
            EXPECT_TRUE(region.inRegion(RectangleNM(r->x, r->y, 1, 1)));
            EXPECT_TRUE(
                region.inRegion(RectangleNM(r->x + r->width - 1, r->y + r->height - 1, 1, 1)));
        }
    }
}

// Whatever the style and alignment, ink stays inside the box (what is
// drawn is what gets marked); an opaque box is filled wholly, except under
// an outline, which never fills.
TEST(TextSpriteDraw, InkStaysInTheBox) {
    FontFixture f;
    const uint32_t background = 0xFF808080u;
    struct Case {
        bool outline, opaque;
        int alignment;
    } cases[] = {
        {false, false, 0}, {false, true, 1}, {true, false, 2},
        {true, true, 0},   {true, true, 2},  {false, true, 7},
    };
    bool inked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outline) + std::to_string(c.opaque) + " alignment " +
                     std::to_string(c.alignment));
        TRelease<TextSprite> s(
            new TextSprite(f.font, Color(255, 255, 255), Color(0, 0, 255), c.outline, c.opaque));
        s->setAlignment(c.alignment);
        s->setPosition(100, 40);
        s->setText("Hg|jy");
        const RectangleNM box(*s->getBounding());
        TRelease<Image> target(new Image(200, 60, 1, true));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                pixel(*target, x, y) = background;
        TRelease<window::GraphicsI> g(target->getGraphics());
        s->drawSprite(*g);
        int untouchedInBox = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inside = box.inside(x, y);
                if (!inside)
                    ASSERT_EQ(pixel(*target, x, y), background) << x << "," << y;
                else if (pixel(*target, x, y) == background)
                    ++untouchedInBox;
                else
                    inked = true;
            }
        if (c.opaque && !c.outline)
            EXPECT_EQ(untouchedInBox, 0);
        else
            EXPECT_GT(untouchedInBox, 0);
    }
    if (!inked) GTEST_SKIP() << "no font with glyphs is installed";
}

TEST(TextSpriteClass, RegistryInitAndImage) {
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("TextSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    EXPECT_EQ(made->refCount(), 1);
    for (const char* name : {"textsprite", "Sprite", "SpriteBase"})
        EXPECT_TRUE(made->typeof(name)) << name;
    EXPECT_FALSE(made->typeof("AnimateSprite"));

    FontFixture f;
    TRelease<TextSprite> s(new TextSprite(f.font, Color::white, Color::black, false, false));
    TRelease<window::ImageArray> images(new window::ImageArray(0));
    TRelease<lang::IntArray> ints(new lang::IntArray(3));
    (*ints)[0] = 60;
    (*ints)[1] = 30;
    (*ints)[2] = 2;
    EXPECT_TRUE(s->init(*images, *ints));
    s->setText("Hello");
    EXPECT_EQ(s->getBounding()->x, 60 - f.width("Hello"));
    TRelease<lang::IntArray> shortList(new lang::IntArray(1));
    EXPECT_FALSE(s->init(*images, *shortList));

    // An image set on a text sprite is let go by unloadImage; there is
    // nothing to reload.
    TRelease<Image> picture(new Image(4, 4, 1, false));
    s->setImage(picture);
    EXPECT_EQ(picture->refCount(), 2);
    s->unloadImage();
    EXPECT_EQ(picture->refCount(), 1);
    EXPECT_FALSE(s->reloadImage());
}
