// SPDX-License-Identifier: MIT
#include "sprite/ButtonSprite.h"
#include "lang/Class.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using lang::TRelease;
using sprite::ButtonSprite;
using util::RectangleNM;
using window::Image;

using sprite_test::pixel;
using sprite_test::filledImage;

namespace {



const uint32_t kBlack = 0xFF000000u;
const uint32_t kCellColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Four 4 x 4 cells stacked in one column, each of its own colour. The
// transparent pixels differ from cell to cell: cells 0 and 3 at (0, 0),
// cell 1 at (3, 3), cell 2 none.
Image* strip() {
    Image* image = filledImage(4, 16, 0);
    for (int cell = 0; cell < 4; ++cell)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) pixel(*image, x, cell * 4 + y) = kCellColours[cell];
    pixel(*image, 0, 0) = 0;
    pixel(*image, 3, 7) = 0;
    pixel(*image, 0, 12) = 0;
    return image;
}

class PeekButton : public ButtonSprite {
public:
    // hover 1, normal 0, disabled 2, selected 3, selected-hover as given.
    PeekButton(Image* img, int selectedHover)
        : ButtonSprite(img, 1, 4, 1, 0, 2, 3, selectedHover) {}
    int state() const { return m_state; }
};

// One frame step with a fresh accumulator, as the canvas makes it.
struct Frame {
    bool reported;
    RectangleNM rect;
};
Frame step(sprite::Sprite& s) {
    Frame f{false, RectangleNM()};
    util::Region region;
    f.reported = s.nextFrame(0, f.rect, region);
    return f;
}

// The colour drawn at the middle of a button placed at (10, 20).
uint32_t drawnMiddle(sprite::Sprite& s) {
    TRelease<Image> target(filledImage(20, 30, kBlack));
    TRelease<window::GraphicsI> g(target->getGraphics());
    s.drawSprite(*g);
    return pixel(*target, 12, 22);
}

} // namespace

// From a settled start, setState(s) shows the state's cell, hides the button
// for a state without one, and refuses a state outside the five; exactly the
// changes that show report the button's box.
TEST(ButtonSpriteStates, SetStateShowsTheCellAndReportsChanges) {
    struct Case {
        const char* name;
        int start, s;
        int state, frame;
        bool shown, reports;
    };
    const Case cases[] = {
        {"disabled", 1, 0, 0, 2, true, true},
        {"same state", 1, 1, 1, 0, true, false},
        {"hover", 1, 2, 2, 1, true, true},
        {"selected", 1, 3, 3, 3, true, true},
        {"no cell hides", 1, 4, 4, 0, false, true},
        {"hidden, no cell again", 4, 4, 4, 0, false, false},
        {"hidden, shown by a cell", 4, 2, 2, 1, true, true},
        {"below the states", 1, -1, 1, 0, true, false},
        {"past the states", 2, 5, 2, 1, true, false},
        {"hidden, past the states", 4, 5, 4, 0, false, false},
    };
    TRelease<Image> img(strip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<PeekButton> b(new PeekButton(img, -1));
        b->forcePosition(10, 20);
        b->setState(c.start);
        step(*b);
        b->setState(c.s);
        EXPECT_EQ(b->state(), c.state);
        EXPECT_EQ(b->getFrame(), c.frame);
        EXPECT_EQ(b->visible(), c.shown);
        const Frame f = step(*b);
        EXPECT_EQ(f.reported, c.reports);
        if (c.reports) {
            EXPECT_EQ(f.rect.x, 10);
            EXPECT_EQ(f.rect.y, 20);
            EXPECT_EQ(f.rect.width, 4);
            EXPECT_EQ(f.rect.height, 4);
        }
        EXPECT_EQ(drawnMiddle(*b), c.shown ? kCellColours[c.frame] : kBlack);
    }
}

// The pointer at (10 + lx, 20 + ly) over a button at (10, 20): only an
// opaque pixel of the cell shown now counts as over it.
TEST(ButtonSpriteStates, PointerHoversOpaquePixelsOfTheCurrentCell) {
    struct Case {
        const char* name;
        int selectedHover, start, lx, ly;
        bool over;
        int state, frame;
    };
    const Case cases[] = {
        {"disabled ignores the pointer", -1, 0, 1, 1, false, 0, 2},
        {"normal over an opaque pixel", -1, 1, 1, 1, true, 2, 1},
        {"normal over its transparent pixel", -1, 1, 0, 0, false, 1, 0},
        // (0, 0) is clear in the normal cell but not in the hover cell.
        {"hover over a pixel clear only in the normal cell", -1, 2, 0, 0, true, 2, 1},
        {"hover over its transparent pixel", -1, 2, 3, 3, false, 1, 0},
        {"inside the strip but below the cell", -1, 1, 1, 5, false, 1, 0},
        {"right of the cell", -1, 2, 4, 1, false, 1, 0},
        {"selected without a selected-hover cell", -1, 3, 1, 1, true, 3, 3},
        {"selected with a selected-hover cell", 1, 3, 1, 1, true, 4, 1},
        {"selected over its transparent pixel", 1, 3, 0, 0, false, 3, 3},
        {"selected-hover off its opaque pixels", 1, 4, 3, 3, false, 3, 3},
    };
    TRelease<Image> img(strip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<PeekButton> b(new PeekButton(img, c.selectedHover));
        b->forcePosition(10, 20);
        b->setState(c.start);
        EXPECT_EQ(b->onMouseMove(10 + c.lx, 20 + c.ly), c.over);
        EXPECT_EQ(b->state(), c.state);
        EXPECT_EQ(b->getFrame(), c.frame);
    }
}

TEST(ButtonSpriteStates, EnableShowAndUnload) {
    TRelease<Image> img(strip());
    // hover 1, normal 0, disabled 2, no selected cells.
    TRelease<ButtonSprite> b(new ButtonSprite(img, 1, 4, 1, 0, 2, -1, -1));
    b->forcePosition(10, 20);
    EXPECT_FALSE(b->visible());
    EXPECT_FALSE(b->enabled());
    b->enable(true);
    EXPECT_TRUE(b->visible());
    EXPECT_EQ(b->getFrame(), 0);
    EXPECT_TRUE(b->onMouseMove(11, 21));
    EXPECT_EQ(b->getFrame(), 1);
    EXPECT_FALSE(b->onMouseMove(30, 30));
    EXPECT_EQ(b->getFrame(), 0);
    b->enable(false);
    EXPECT_EQ(b->getFrame(), 2);
    EXPECT_TRUE(b->visible());

    // The hit test reads the box as last computed, and only while enabled.
    b->getBounding();
    EXPECT_FALSE(b->hittestAndEnabled(11, 21));
    b->enable(true);
    EXPECT_TRUE(b->hittestAndEnabled(11, 21));
    EXPECT_FALSE(b->hittestAndEnabled(14, 21));

    // Selected without a cell: hidden, and enabling keeps it selected.
    b->setState(ButtonSprite::SELECTED);
    EXPECT_FALSE(b->visible());
    b->enable(true);
    EXPECT_FALSE(b->visible());
    EXPECT_TRUE(b->enabled());
    b->enable(false);

    // Hiding an enabled button disables it.
    b->enable(true);
    b->show(false);
    EXPECT_FALSE(b->visible());
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(b->getFrame(), 2);

    // Unloading drops the hover look only.
    struct Unload {
        int selectedHover, from, to, frame;
    };
    const Unload unloads[] = {
        {-1, 2, 1, 0}, {1, 4, 3, 3}, {-1, 1, 1, 0}, {-1, 3, 3, 3}, {-1, 0, 0, 2}};
    for (const Unload& u : unloads) {
        SCOPED_TRACE("from " + std::to_string(u.from));
        TRelease<PeekButton> p(new PeekButton(img, u.selectedHover));
        p->setState(u.from);
        p->unloadImage();
        EXPECT_EQ(p->state(), u.to);
        EXPECT_EQ(p->getFrame(), u.frame);
    }
}

TEST(ButtonSpriteInit, ReadsItsListAndRefusesAShortOne) {
    struct Case {
        const char* name;
        bool image;
        std::vector<int> ints;
        bool ok, shown;
        int x, width, frame;
    };
    const Case cases[] = {
        {"too short", true, {5, 6, 1, 4, 1, 0}, false, false, 0, 0, 0},
        {"cells only, still hidden", true, {5, 6, 1, 4, 1, 0, 2}, true, false, 5, 4, 0},
        {"with a state", true, {5, 6, 1, 4, 1, 0, 2, 2}, true, true, 5, 4, 1},
        {"with a state out of range", true, {5, 6, 1, 4, 1, 0, 2, 7}, true, false, 5, 4, 0},
        {"no image", false, {5, 6, 0, 0, 0, 0, 0}, true, false, 5, 0, 0},
    };
    TRelease<Image> img(strip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<ButtonSprite> b(new ButtonSprite);
        window::ImageArray images(c.image ? 1 : 0);
        if (c.image) images[0] = img;
        lang::IntArray ints(static_cast<int>(c.ints.size()));
        for (size_t i = 0; i < c.ints.size(); ++i) ints[static_cast<int>(i)] = c.ints[i];
        EXPECT_EQ(b->init(images, ints), c.ok);
        EXPECT_EQ(b->visible(), c.shown);
        EXPECT_EQ(b->getX(), c.x);
        EXPECT_EQ(b->getWidth(), c.width);
        EXPECT_EQ(b->getFrame(), c.frame);
    }
}

TEST(ButtonSpriteCopy, CopyCarriesCellsAndStateAndClassIsRegistered) {
    TRelease<Image> img(strip());
    TRelease<PeekButton> b(new PeekButton(img, 1));
    b->setState(ButtonSprite::HOVER);
    TRelease<sprite::Sprite> copied(b->copy());
    ASSERT_TRUE(copied->typeof("buttonsprite"));
    ASSERT_TRUE(copied->typeof("AnimateSprite"));
    auto& c = static_cast<ButtonSprite&>(*copied);
    EXPECT_TRUE(c.enabled());
    EXPECT_EQ(c.getFrame(), 1);
    c.setState(ButtonSprite::DISABLED);
    EXPECT_EQ(c.getFrame(), 2);
    c.setState(ButtonSprite::SELECTED_HOVER);
    EXPECT_EQ(c.getFrame(), 1);

    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("ButtonSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    ASSERT_TRUE(made->typeof("ButtonSprite"));
    EXPECT_FALSE(static_cast<ButtonSprite*>(static_cast<lang::Object*>(made))->visible());
}
