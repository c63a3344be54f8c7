// SPDX-License-Identifier: MIT
#include "sprite/AnimateSprite.h"
#include "lang/Class.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/Component.h"
#include "window/Event.h"
#include "window/FancyHelper.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using lang::TRelease;
using sprite::AnimateSprite;
using util::RectangleNM;
using window::Image;

using sprite_test::pixel;
using sprite_test::filledImage;

namespace {



// Counts the events it is sent and keeps the last one's fields.
class Listener : public window::Component {
public:
    // Counts every event and overwrites the kept fields, so after a run they hold the last event's
    // values; it returns true for each one. The table test reads per-frame counts as differences
    // in count.
    bool action(window::Event* e) override {
        ++count;
        id = e->id;
        target = e->target;
        arg = e->arg;
        return true;
    }
    int count = 0;
    int id = 0;
    // Raw pointers, not held references; the tests only compare them by address with the sprite
    // and the argument given to setNotify.
    lang::Object* target = nullptr;
    lang::Object* arg = nullptr;
};

} // namespace

// Frame by frame: the canvas time t runs 1, 2, 3, ...; each row is the state
// set before the frame (paused) and what the frame leaves behind. Every
// sprite is a strip of 4 cells of 10 x 10 at (0, 0) with its colour
// parameters present at alpha 128.
TEST(AnimateSpriteFrames, Table) {
    // paused is applied before the frame; frame, x and alpha are what the frame leaves; events is
    // how many notifications that one frame sent.
    struct Row {
        bool paused;
        int frame, x, alpha, events;
    };
    struct Case {
        const char* name;
        // Runs after the notify target and colour balance are set and before the first frame, so
        // every case starts from cell 0, x 0 and alpha 128.
        std::function<void(AnimateSprite&)> set;
        std::vector<Row> rows;
    };
    // In the glide row, setDestination(100, 0, 3) gives x 33, 66 and 100 at t = 1, 2 and 3, and
    // the event comes on the step that arrives. In the fade row, alpha goes from 128 to 0 in four
    // equal steps of 32.
    const Case cases[] = {
        {"one pass stops on the last cell and notifies once",
         [](AnimateSprite& s) { s.setFrameStep(1, false); },
         {{false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 3, 0, 128, 1},
          {false, 3, 0, 128, 0}}},
        {"period of two ticks on even times",
         [](AnimateSprite& s) {
             // The rows show the frame moving only at even t: t = 1 leaves cell 0, t = 2 moves to
             // 1, t = 3 holds, and t = 4 moves to 2.
             s.setFrameRate(1, 1);
             s.setFrameStep(1, false);
         },
         {{false, 0, 0, 128, 0}, {false, 1, 0, 128, 0}, {false, 1, 0, 128, 0}, {false, 2, 0, 128, 0}}},
        // A period of 0 would divide by zero: it ticks every frame instead.
        {"period of zero",
         [](AnimateSprite& s) {
             s.setFrameRate(1, -1);
             s.setFrameStep(1, false);
         },
         {{false, 1, 0, 128, 0}, {false, 2, 0, 128, 0}}},
        {"two loops",
         [](AnimateSprite& s) {
             // The first pass runs 1, 2, 3 and then wraps to 0 without an event. The second pass
             // ends on 3, and the single event comes at t = 8, the frame after the last cell is
             // reached.
             s.setLoops(2);
             s.setFrameStep(1, true);
         },
         {{false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 0, 0, 128, 0},
          {false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 3, 0, 128, 1},
          {false, 3, 0, 128, 0}}},
        {"backwards loop wraps to the last cell",
         [](AnimateSprite& s) { s.setFrameStep(-1, true); },
         {{false, 3, 0, 128, 0}, {false, 2, 0, 128, 0}}},
        {"endless loop with a delay notifies at every wrap",
         [](AnimateSprite& s) {
             // The last cell is held through t = 3 and 4. The wrap to cell 0 comes at t = 5 and
             // again at t = 10, and each wrap sends one event.
             s.setLoopDelay(5);
             s.setFrameStep(1, true);
         },
         {{false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 0, 0, 128, 1},
          {false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 0, 0, 128, 1}}},
        {"ping-pong shows each end twice and never notifies",
         [](AnimateSprite& s) {
             // The rows run 1, 2, 3, 3, 2, 1, 0, 0, 1: each end cell shows for two frames before
             // the direction turns.
             s.setPingPong(true);
             s.setFrameStep(1, true);
         },
         {{false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 3, 0, 128, 0},
          {false, 2, 0, 128, 0},
          {false, 1, 0, 128, 0},
          {false, 0, 0, 128, 0},
          {false, 0, 0, 128, 0},
          {false, 1, 0, 128, 0}}},
        {"glide",
         [](AnimateSprite& s) { s.setDestination(100, 0, 3); },
         {{false, 0, 33, 128, 0}, {false, 0, 66, 128, 0}, {false, 0, 100, 128, 1}, {false, 0, 100, 128, 0}}},
        {"glide moved during its run ends where the sprite stands",
         [](AnimateSprite& s) {
             s.setDestination(100, 0, 3);
             // Moving the sprite after starting the glide keeps x at -10 on every row. The glide
             // still counts its three steps and notifies on the third.
             s.setPosition(-10, 0);
         },
         {{false, 0, -10, 128, 0}, {false, 0, -10, 128, 0}, {false, 0, -10, 128, 1}}},
        {"fade",
         [](AnimateSprite& s) { s.setAlphaDestination(0, 4); },
         {{false, 0, 0, 96, 0}, {false, 0, 0, 64, 0}, {false, 0, 0, 32, 0}, {false, 0, 0, 0, 1}}},
        // A glide ending while a one-pass animation runs waits for it.
        {"glide inside a frame animation",
         [](AnimateSprite& s) {
             // The one-pass step of 2 stops at cell 2 at once, since the next cell (4) would lie
             // past the strip. The glide arrives at t = 1, but its event waits until t = 2.
             s.setDestination(10, 0, 1);
             s.setFrameStep(2, false);
         },
         {{false, 2, 10, 128, 0}, {false, 2, 10, 128, 1}}},
        {"pause keeps the phase",
         [](AnimateSprite& s) {
             // Pausing at t = 3 holds cell 1. The rows show the next advance only at t = 5, two
             // frames after the pause ends.
             s.setFrameRate(2, 0);
             s.setFrameStep(1, true);
         },
         {{false, 0, 0, 128, 0},
          {false, 1, 0, 128, 0},
          {true, 1, 0, 128, 0},
          {false, 1, 0, 128, 0},
          {false, 2, 0, 128, 0}}},
    };
    // One strip is shared by every case, and each case builds its own sprite from it so no state
    // carries over.
    TRelease<Image> strip(filledImage(40, 10, 0xFFFFFFFFu));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<AnimateSprite> s(new AnimateSprite(strip, 4, 1));
        // Sets the starting alpha of 128 that the fade rows count down from.
        s->setColorBalance(128, 128, 128, 128);
        TRelease<Listener> listener(new Listener);
        TRelease<lang::Object> arg(new lang::Object);
        s->setNotify(listener, arg);
        c.set(*s);
        // t is raised before each frame, so the first nextFrame sees t = 1, as the rows assume.
        int t = 0;
        for (const Row& row : c.rows) {
            ++t;
            SCOPED_TRACE("t = " + std::to_string(t));
            s->setPaused(row.paused);
            const int before = listener->count;
            // A fresh rectangle and region for each frame. Their contents are not checked here;
            // the glide test below checks them.
            RectangleNM rect;
            util::Region region;
            s->nextFrame(t, rect, region);
            EXPECT_EQ(s->getFrame(), row.frame);
            EXPECT_EQ(s->getX(), row.x);
            EXPECT_EQ(s->getAlpha(), row.alpha);
            EXPECT_EQ(listener->count - before, row.events);
        }
        // The fields are checked only if some event arrived, since they keep their defaults
        // otherwise.
        if (listener->count > 0) {
            EXPECT_EQ(listener->id, window::Event::ANIMATION_FINISHED);
            EXPECT_EQ(listener->target, static_cast<lang::Object*>(s));
            EXPECT_EQ(listener->arg, static_cast<lang::Object*>(arg));
        }
    }
}

// Each step of a glide marks where the sprite was and where it is now; a
// place wholly left or above the origin is not marked, and a hidden sprite
// marks nothing.
TEST(AnimateSpriteFrames, EachGlideStepMarksTheOldAndTheNewPlace) {
    // Marks traced for the first case: step 1 joins the old place 0..10 with the new place 33..43
    // into x 0, width 43, and step 3 joins 66..76 with 100..110 into width 44. Coming in from the
    // left, both places of step 1 (-50 and -17) lie wholly left of 0, so nothing is marked; at
    // step 2 only the new place at 16 is marked.
    const struct {
        const char* name;
        int fromX, toX;
        bool shown;
        std::vector<RectangleNM> marks;
    } cases[] = {
        {"on the table", 0, 100, true, {{0, 0, 43, 10}, {33, 0, 43, 10}, {66, 0, 44, 10}}},
        {"coming in from the left", -50, 50, true, {{}, {16, 0, 10, 10}, {16, 0, 44, 10}}},
        {"leaving to the left", 0, -100, true, {{0, 0, 10, 10}, {}, {}}},
        {"hidden", 0, 100, false, {{}, {}, {}}},
    };
    TRelease<Image> picture(filledImage(10, 10, 0xFFFFFFFFu));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<AnimateSprite> s(new AnimateSprite(picture, 1, 1));
        s->setPosition(c.fromX, 0);
        s->show(c.shown);
        RectangleNM settled;
        util::Region settledRegion;
        // A settling frame at t = 0 puts the sprite in place, so the glide's marks are all that
        // the following frames report.
        s->nextFrame(0, settled, settledRegion);
        s->setDestination(c.toX, 0, 3);
        int t = 0;
        for (const RectangleNM& mark : c.marks) {
            SCOPED_TRACE("t = " + std::to_string(++t));
            RectangleNM rect;
            util::Region region;
            // nextFrame returns true exactly when the expected mark has a width.
            EXPECT_EQ(s->nextFrame(t, rect, region), mark.width > 0);
            EXPECT_EQ(std::vector<int>({rect.x, rect.y, rect.width, rect.height}),
                      std::vector<int>({mark.x, mark.y, mark.width, mark.height}));
        }
    }
}

// With 4 cells the frame is held to 0..3: 99 becomes 3.
TEST(AnimateSpriteFrames, SetFrameClampsAndMarks) {
    TRelease<Image> strip(filledImage(40, 10, 0xFFFFFFFFu));
    TRelease<AnimateSprite> s(new AnimateSprite(strip, 4, 1));
    s->forcePosition(5, 5);
    util::Region region;
    RectangleNM rect;
    // Settles the sprite first, so the mark checked below comes only from the setFrame calls.
    s->nextFrame(0, rect, region);
    s->setFrame(99);
    EXPECT_EQ(s->getFrame(), 3);
    // A frame before the first cell is clamped to it.
    s->setFrame(-1);
    EXPECT_EQ(s->getFrame(), 0);
    RectangleNM marked;
    // The mark is the sprite's box at its forced position: x 5, one cell of width 10.
    EXPECT_TRUE(s->nextFrame(0, marked, region));
    EXPECT_EQ(marked.x, 5);
    EXPECT_EQ(marked.width, 10);
    // An idle sprite reports nothing.
    RectangleNM idle;
    EXPECT_FALSE(s->nextFrame(1, idle, region));
}

// An alpha balance changed on the parameters behind the sprite's back
// differs from its fade target, so the sprite counts as changing and marks
// its area every frame until setColorBalance (or a fade) brings the two
// together again.
TEST(AnimateSpriteFrames, AlphaOffItsTargetMarksEveryFrame) {
    TRelease<Image> strip(filledImage(40, 10, 0xFFFFFFFFu));
    TRelease<AnimateSprite> s(new AnimateSprite(strip, 4, 1));
    s->forcePosition(5, 5);
    s->setColorBalance(128, 128, 128, 128);
    int t = 0;
    auto frame = [&] {
        RectangleNM rect;
        util::Region region;
        return s->nextFrame(++t, rect, region);
    };
    // The first frame takes in the setup changes; the second has nothing left to do.
    frame();
    EXPECT_FALSE(frame()) << "in step, the sprite is idle";

    // Changes the alpha on the parameters directly, leaving the fade target at 128.
    s->getFancy()->setAlphaBalance(64);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(frame());
        EXPECT_EQ(s->getAlpha(), 64) << "no fade runs: the balance stays";
    }
    // Setting the balance to the same alpha of 64 brings the target in line. After one frame that
    // marks the change, the sprite is idle again.
    s->setColorBalance(64, 128, 128, 128);
    EXPECT_EQ(s->getAlphaDestination(), 64);
    EXPECT_TRUE(frame()) << "setColorBalance's own mark";
    EXPECT_FALSE(frame());
}

// A strip of two 2 x 2 cells, red then green, the green cell transparent in
// its top-left pixel.
TEST(AnimateSpriteCells, DrawAndHittestShowTheCurrentCell) {
    const uint32_t black = 0xFF000000u, red = 0xFFFF0000u, green = 0xFF00FF00u;
    TRelease<Image> strip(filledImage(4, 2, red));
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) pixel(*strip, x, y) = green;
    // Zero makes this pixel fully transparent. It is cell 1's top-left pixel, which lands on
    // target (1, 1) when the sprite is drawn.
    pixel(*strip, 2, 0) = 0;
    TRelease<AnimateSprite> s(new AnimateSprite(strip, 2, 1));
    // The width is one cell: 4 pixels over 2 cells.
    EXPECT_EQ(s->getWidth(), 2);
    s->forcePosition(1, 1);
    s->setFrame(1);
    RectangleNM rect;
    util::Region region;
    s->nextFrame(0, rect, region);
    TRelease<Image> target(filledImage(5, 4, black));
    TRelease<window::GraphicsI> g(target->getGraphics());
    s->drawSprite(*g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // Target (1, 1) shows cell pixel (0, 0), which is clear, so black stays there.
            const bool inCell = x >= 1 && x < 3 && y >= 1 && y < 3 && !(x == 1 && y == 1);
            EXPECT_EQ(pixel(*target, x, y), inCell ? green : black) << x << "," << y;
        }
    // (1, 1) hits the clear pixel, and (3, 1) lies past the cell's two columns at x 1 and 2.
    EXPECT_FALSE(s->hittestImage(1, 1));
    EXPECT_TRUE(s->hittestImage(2, 1));
    EXPECT_FALSE(s->hittestImage(3, 1));
    s->setFrame(0);
    // Cell 0 is red all over, so the same point now counts as a hit.
    EXPECT_TRUE(s->hittestImage(1, 1));
}

// The first cell of a strip is cut to the cell as the others are; a sprite
// of one cell draws its whole image, inside the context's own clip.
TEST(AnimateSpriteCells, EveryCellIsCutToItsPlaceAndTheContextsClipHolds) {
    const uint32_t black = 0xFF000000u, red = 0xFFFF0000u, green = 0xFF00FF00u;
    const struct {
        const char* what;
        int cells;
        int frame;
        RectangleNM clip;
        RectangleNM drawn;
        uint32_t color;
    } cases[] = {
        {"first cell of two", 2, 0, RectangleNM(0, 0, 8, 6), RectangleNM(1, 1, 3, 3), red},
        {"second cell of two", 2, 1, RectangleNM(0, 0, 8, 6), RectangleNM(1, 1, 3, 3), green},
        {"one cell", 1, 0, RectangleNM(0, 0, 8, 6), RectangleNM(1, 1, 3, 3), red},
        {"one cell, clipped", 1, 0, RectangleNM(2, 0, 8, 3), RectangleNM(2, 1, 2, 2), red},
    };
    for (const auto& c : cases) {
        // Each cell is 3 x 3: the first is red and all the rest green, so the drawn colour shows
        // which cell was cut.
        TRelease<Image> strip(filledImage(3 * c.cells, 3, red));
        for (int y = 0; y < 3; ++y)
            for (int x = 3; x < 3 * c.cells; ++x)
                pixel(*strip, x, y) = green;
        TRelease<AnimateSprite> s(new AnimateSprite(strip, c.cells, 1));
        s->forcePosition(1, 1);
        s->setFrame(c.frame);
        RectangleNM rect;
        util::Region region;
        s->nextFrame(0, rect, region);
        TRelease<Image> target(filledImage(8, 6, black));
        TRelease<window::GraphicsI> g(target->getGraphics());
        // The clip (2, 0, 8, 3) meets the sprite's box (1, 1, 3, 3) in (2, 1, 2, 2), the drawn
        // area the last case expects.
        g->clipRect(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
        s->drawSprite(*g);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(pixel(*target, x, y), c.drawn.inside(x, y) ? c.color : black)
                    << c.what << " at " << x << "," << y;
    }
}

TEST(AnimateSpriteCopy, CopyCarriesStateAndClassIsRegistered) {
    TRelease<Image> strip(filledImage(40, 10, 0xFFFFFFFFu));
    TRelease<AnimateSprite> s(new AnimateSprite(strip, 4, 1));
    TRelease<Listener> listener(new Listener);
    TRelease<lang::Object> arg(new lang::Object);
    s->setNotify(listener, arg);
    s->setFrame(2);
    s->setDestination(30, 0, 3);
    TRelease<sprite::Sprite> copied(s->copy());
    ASSERT_TRUE(copied->typeof("animatesprite"));
    auto& c = static_cast<AnimateSprite&>(*copied);
    EXPECT_EQ(c.getFrame(), 2);
    EXPECT_EQ(c.getDestinationX(), 30);
    // The glide to 30 in three steps puts the next x at 10.
    EXPECT_EQ(c.getNextX(), 10);
    EXPECT_TRUE(c.Animating());
    // The copy notifies with its own reference to the argument.
    s->setNotify(nullptr, nullptr);
    RectangleNM rect;
    util::Region region;
    // Three frames finish the glide, which sends the single event.
    for (int t = 1; t <= 3; ++t) c.nextFrame(t, rect, region);
    EXPECT_EQ(listener->count, 1);
    EXPECT_EQ(listener->arg, static_cast<lang::Object*>(arg));

    // Classes are looked up by name in the global table. newInstance must yield an object that
    // counts as a Sprite.
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("AnimateSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    EXPECT_TRUE(made->typeof("Sprite"));
}
