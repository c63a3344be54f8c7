// SPDX-License-Identifier: MIT
// The in-game menu built from the shipped data file: its result codes, its
// highlights and its glide.
#include "GameMediaFixture.h"
#include "ScreenTestSupport.h"

#include "jigsaw/screens/MenuSprite.h"
#include "lang/TRelease.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "util/Region.h"

#include <gtest/gtest.h>

using jigsaw::MenuSprite;
using lang::TRelease;
using screen_test::mouse;
using screen_test::opaquePoint;
using screen_test::TestCanvas;
using util::Point;
using window::Event;

class InGameMenu : public testsupport::GameMedia {
protected:
    static constexpr int kCanvasHeight = 600;

    void SetUp() override {
        GameMedia::SetUp();
        // If the shared media failed to load, SetUp stops here, before anything reads `images` or
        // `integers`.
        if (HasFatalFailure()) return;
        user = new screen_test::MemoryUser();
        canvas = new TestCanvas(800, kCanvasHeight, user);
        // The menu is given the canvas height, which sets where it rests closed. The first test
        // shows this as `kCanvasHeight + integers[1]`.
        menu = new MenuSprite(images, integers, kCanvasHeight);
        // An opaque point of the tab that no mark covers, and one of each
        // item, in the menu's coordinates.
        auto offMarks = [&](int x, int y) {
            // A point inside either mark's bounding box is rejected. A press at `tabPoint`
            // therefore lands on the tab itself and not on a mark laid over it.
            return !menu->openMark()->getBounding()->inside(x, y) &&
                   !menu->closeMark()->getBounding()->inside(x, y);
        };
        tabPoint = opaquePoint(*menu->tab(), offMarks);
        // A negative x means no opaque point was found. The assert then ends SetUp, so no test
        // runs with an unusable point.
        ASSERT_GE(tabPoint.x, 0);
        for (int k = 1; k <= MenuSprite::kItemCount; ++k) {
            // Items are numbered from 1, so `itemPoints[k]` holds item k and slot 0 stays unused.
            itemPoints[k] = opaquePoint(*menu->item(k));
            ASSERT_GE(itemPoints[k].x, 0) << k;
        }
    }
    void TearDown() override {
        // Each release is guarded because SetUp may return early after a fatal failure, leaving
        // later pointers null. Objects are released in reverse order of creation.
        if (menu) menu->release();
        if (canvas) canvas->release();
        if (user) user->release();
        GameMedia::TearDown();
    }

    // Turns a menu-relative point into canvas coordinates by adding the menu's position.
    // `TRelease` frees the event after `mouseDown` returns the menu's result code.
    int press(Point p) {
        TRelease<Event> e(
            mouse(*canvas, Event::MOUSE_DOWN, menu->getX() + p.x, menu->getY() + p.y));
        return menu->mouseDown(e);
    }
    // Same conversion for a mouse move. The result tells whether anything under the pointer
    // reacts.
    bool move(Point p) {
        TRelease<Event> e(
            mouse(*canvas, Event::MOUSE_MOVE, menu->getX() + p.x, menu->getY() + p.y));
        return menu->mouseMove(e);
    }
    // Centre of a child in the menu's coordinates. For example, a 40 by 20 mark at (100, 5) gives
    // (120, 15).
    static Point middle(sprite::Sprite& s) {
        return Point(s.getX() + s.getWidth() / 2, s.getY() + s.getHeight() / 2);
    }
    // Advances the menu one frame per loop with a fresh rectangle and region. Time stays 0 because
    // the glide counts frames.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            util::RectangleNM rect;
            util::Region region;
            menu->nextFrame(0, rect, region);
        }
    }
    // Frames of the items 1 to 6 (1 hover, 0 normal).
    std::vector<int> itemFrames() {
        std::vector<int> frames;
        for (int k = 1; k <= MenuSprite::kItemCount; ++k)
            frames.push_back(menu->item(k)->getFrame());
        return frames;
    }
    // Closed y minus the height of the six items. The menu's height is the tab plus six items, so
    // `closed + tab − menu = closed − 6 items`.
    int openY() const {
        return kCanvasHeight + integers[1] + menu->tab()->getHeight() - menu->getHeight();
    }

    screen_test::MemoryUser* user = nullptr;
    TestCanvas* canvas = nullptr;
    MenuSprite* menu = nullptr;
    Point tabPoint;
    // One slot more than there are items, so that item numbers index it directly.
    Point itemPoints[MenuSprite::kItemCount + 1];
};

TEST_F(InGameMenu, SitsClosedAtTheBottomWithItsTabShowing) {
    EXPECT_EQ(menu->getX(), integers[0]);
    EXPECT_EQ(menu->getY(), kCanvasHeight + integers[1]);
    // The menu is exactly as tall as the tab plus six item rows, and as wide as an item.
    EXPECT_EQ(menu->getHeight(), menu->tab()->getHeight() + 6 * menu->item(1)->getHeight());
    EXPECT_EQ(menu->getWidth(), menu->item(1)->getWidth());
    // Gallery on top, quit at the bottom.
    const int order[] = {5, 1, 2, 3, 4, 6};
    // Row i sits at the tab height plus i item heights. Item 5 fills row 0 and item 6 fills row 5.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(menu->item(order[i])->getY(),
                  menu->tab()->getHeight() + i * menu->item(1)->getHeight());
    EXPECT_TRUE(menu->openMark()->visible());
    EXPECT_FALSE(menu->closeMark()->visible());
    EXPECT_FALSE(menu->isExpanded());
}

TEST_F(InGameMenu, PressesAnswerOpenCloseOrTheItem) {
    // Before `expand`, both the tab and the open mark answer open, and each press clicks once.
    EXPECT_EQ(press(tabPoint), MenuSprite::kResultOpen);
    EXPECT_EQ(press(middle(*menu->openMark())), MenuSprite::kResultOpen);
    EXPECT_EQ(canvas->clicks(), 2);
    // `expand` switches the state at once, so presses answer close before any glide frame has run.
    menu->expand();
    EXPECT_EQ(press(tabPoint), MenuSprite::kResultClose);
    EXPECT_EQ(press(middle(*menu->closeMark())), MenuSprite::kResultClose);
    EXPECT_EQ(canvas->clicks(), 4);
    for (int k = 1; k <= MenuSprite::kItemCount; ++k) {
        SCOPED_TRACE(k);
        // Item k answers its own number and adds exactly one click, so after item k the count is 4
        // + k.
        EXPECT_EQ(press(itemPoints[k]), k);
        EXPECT_EQ(canvas->clicks(), 4 + k);
    }
    // Right of the tab, above the items.
    EXPECT_EQ(press(Point(menu->getWidth() - 1, 0)), 0);
    // Once hidden, even a press on the tab answers 0.
    menu->show(false);
    EXPECT_EQ(press(tabPoint), 0) << "a hidden menu takes nothing";
    EXPECT_EQ(canvas->clicks(), 4 + MenuSprite::kItemCount) << "misses are silent";
}

TEST_F(InGameMenu, AnUnavailableItemIsSilentAndNeverHighlights) {
    // Marking item 3 unavailable changes both its press result and its hover.
    menu->setItem(3, MenuSprite::kIconUnavailable);
    EXPECT_EQ(press(itemPoints[3]), MenuSprite::kResultUnavailable);
    EXPECT_EQ(canvas->clicks(), 0);
    EXPECT_FALSE(move(itemPoints[3]));
    EXPECT_EQ(menu->item(3)->getFrame(), 0);

    // Hovered as it becomes unavailable: the next move takes the highlight
    // away.
    menu->setItem(3, MenuSprite::kIconOff);
    // While the item is available, a move highlights it (frame 1).
    EXPECT_TRUE(move(itemPoints[3]));
    EXPECT_EQ(menu->item(3)->getFrame(), 1);
    menu->setItem(3, MenuSprite::kIconUnavailable);
    // Becoming unavailable does not clear the highlight by itself; the following move does.
    EXPECT_FALSE(move(itemPoints[3]));
    EXPECT_EQ(menu->item(3)->getFrame(), 0);

    menu->setItem(3, MenuSprite::kIconOn);
    EXPECT_EQ(press(itemPoints[3]), 3);
    // The state icon's frame is the state value that was set.
    EXPECT_EQ(menu->icon(3)->getFrame(), MenuSprite::kIconOn);

    // Only items 3 and 4 have a state icon; other numbers touch nothing.
    for (int k : {-1, 0, 1, 2, 5, 6, 7}) {
        SCOPED_TRACE(k);
        // Each of these numbers either has no state icon or is out of range. Icons 3 and 4 keep
        // their frames, and items 1, 2, 5 and 6 still answer their numbers.
        menu->setItem(k, MenuSprite::kIconUnavailable);
        EXPECT_EQ(menu->icon(3)->getFrame(), MenuSprite::kIconOn);
        EXPECT_EQ(menu->icon(4)->getFrame(), MenuSprite::kIconOff);
        if (k >= 1 && k <= 6) {
            EXPECT_EQ(press(itemPoints[k]), k);
        }
    }
}

TEST_F(InGameMenu, OneItemHighlightsAtATimeAndTheTabWithTheShownMark) {
    // Moving from item 1 to item 2 moves the single highlight.
    EXPECT_TRUE(move(itemPoints[1]));
    EXPECT_EQ(itemFrames(), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(move(itemPoints[2]));
    EXPECT_EQ(itemFrames(), (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(menu->tab()->getFrame(), 0);

    // Over the tab, every item highlight drops, while the tab and its visible mark both show frame
    // 1.
    EXPECT_TRUE(move(tabPoint));
    EXPECT_EQ(itemFrames(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(menu->tab()->getFrame(), 1);
    EXPECT_EQ(menu->openMark()->getFrame(), 1);

    // This point is right of the tab and above the items, so it misses. The move answers false and
    // clears the tab and mark highlights.
    EXPECT_FALSE(move(Point(menu->getWidth() - 1, 0)));
    EXPECT_EQ(menu->tab()->getFrame(), 0);
    EXPECT_EQ(menu->openMark()->getFrame(), 0);

    menu->expand();
    // When expanded, the close mark takes the highlight, and the hidden open mark is left alone.
    EXPECT_TRUE(move(tabPoint));
    EXPECT_EQ(menu->closeMark()->getFrame(), 1);
    EXPECT_FALSE(menu->openMark()->visible()) << "the hidden mark stays hidden";
}

TEST_F(InGameMenu, GlidesIn8FramesAndASecondExpandDoesNotRestart) {
    const int closedY = menu->getY();
    menu->expand();
    EXPECT_TRUE(menu->isExpanded());
    EXPECT_TRUE(menu->closeMark()->visible());
    EXPECT_FALSE(menu->openMark()->visible());
    // Three of the eight frames leave the menu strictly between closed and open.
    step(3);
    const int partWay = menu->getY();
    EXPECT_LT(partWay, closedY);
    EXPECT_GT(partWay, openY());
    // A second `expand` keeps the remaining count of 5 rather than restarting at 8.
    menu->expand();
    EXPECT_EQ(menu->glideFrames(), 5);
    // Four more frames leave one to go. The eighth lands exactly on `openY`, and later frames hold
    // it there.
    step(4);
    EXPECT_GT(menu->getY(), openY());
    step(1);
    EXPECT_EQ(menu->getY(), openY());
    step(3);
    EXPECT_EQ(menu->getY(), openY());
    EXPECT_EQ(menu->getX(), integers[0]);

    // `collapse` swaps the marks at once and glides back down over eight frames.
    menu->collapse();
    EXPECT_FALSE(menu->isExpanded());
    EXPECT_TRUE(menu->openMark()->visible());
    step(8);
    EXPECT_EQ(menu->getY(), closedY);
}

TEST_F(InGameMenu, CollapseOnAHiddenMenuOnlyClearsExpanded) {
    menu->expand();
    menu->show(false);
    // On a hidden menu, `collapse` only clears the flag. The close mark stays visible and the
    // eight frames set by `expand` remain.
    menu->collapse();
    EXPECT_FALSE(menu->isExpanded());
    EXPECT_TRUE(menu->closeMark()->visible());
    EXPECT_EQ(menu->glideFrames(), 8);
    // The glide left by `expand` still runs, so the menu ends at the open position.
    step(8);
    EXPECT_EQ(menu->getY(), openY());
}

// After a resize the menu rests closed at the new bottom edge, whatever it
// was doing, and one press opens it.
TEST_F(InGameMenu, PositionAtBottomClosesAndEndsAnyGlide) {
    // `framesBefore` is how many glide frames run before the resize; `newHeight` is the canvas
    // height passed to `positionAtBottom`.
    struct Case {
        int framesBefore;
        int newHeight;
    };
    // The cases cover a resize mid-glide to a smaller canvas, after a finished glide to the same
    // height, to a larger canvas, and before any frame.
    const Case cases[] = {{3, 500}, {8, kCanvasHeight}, {8, 700}, {0, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.framesBefore << " frames, height " << c.newHeight);
        // Each case first rests closed at the fixture's height, so cases do not depend on one
        // another.
        menu->positionAtBottom(kCanvasHeight);
        menu->expand();
        step(c.framesBefore);
        menu->positionAtBottom(c.newHeight);
        // For example, a height of 500 gives `500 + integers[1]`.
        const int closedY = c.newHeight + integers[1];
        EXPECT_FALSE(menu->isExpanded());
        EXPECT_EQ(menu->getY(), closedY);
        EXPECT_EQ(menu->glideFrames(), 0);
        EXPECT_TRUE(menu->openMark()->visible());
        EXPECT_FALSE(menu->closeMark()->visible());
        step(8);
        EXPECT_EQ(menu->getY(), closedY) << "no glide goes on";

        EXPECT_EQ(press(tabPoint), MenuSprite::kResultOpen);
        menu->expand();
        step(8);
        // The open position follows the new bottom: the new closed y less the six items' height.
        EXPECT_EQ(menu->getY(), closedY + menu->tab()->getHeight() - menu->getHeight());
    }
}
