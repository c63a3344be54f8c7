// SPDX-License-Identifier: MIT
#include "sprite/FancyContainer.h"
#include "sprite/AnimateSprite.h"
#include "lang/TRelease.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/FancyHelper.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

using lang::TRelease;
using sprite::FancyContainer;
using sprite::Sprite;
using sprite::SpriteBase;
using util::RectangleNM;
using window::Image;

using sprite_test::pixel;
using sprite_test::filledImage;

namespace {



// Gives a Sprite a size without any picture by setting m_width and m_height directly, so the area
// tests have a 4 x 4 or 2 x 2 child to move with no image to load.
class SizedSprite : public Sprite {
public:
    SizedSprite(int w, int h) {
        m_width = w;
        m_height = h;
    }
};

// Not a Sprite: containers refuse it.
class BareSprite : public SpriteBase {
public:
    // Every override does nothing or returns a fixed value, so the class is the only thing that
    // sets it apart from a sprite; the tests expect add to return 0 for it and its reference count
    // to stay at 1.
    bool init(window::ImageArray&, lang::IntArray&) override { return true; }
    void drawSprite(window::Graphics&) override {}
    void setPosition(int, int) override {}
    void forcePosition(int, int) override {}
    void movePosition(int, int) override {}
    void show(bool) override {}
    bool hittest(int, int) override { return false; }
    // Returns the default rectangle held in m_r, which nothing here ever changes.
    RectangleNM* getBounding() override { return &m_r; }
    bool visible() override { return true; }
    int getX() override { return 0; }
    int getY() override { return 0; }
    RectangleNM m_r;
};

// Exposes m_paused so the propagation test can see whether setAnimateSpritesPaused reached this
// sprite.
class PeekAnimate : public sprite::AnimateSprite {
public:
    bool paused() const { return m_paused; }
};

// Compares all four fields, for the rectangle checks in the tests below.
bool same(const RectangleNM& a, const RectangleNM& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Always steps at time 0; the result tells whether the sprite reported a change, with rect and
// region filled in.
bool step(Sprite& s, RectangleNM& rect, util::Region& region) {
    return s.nextFrame(0, rect, region);
}

// Steps once and throws the area away, so that what setup changed (position, add, show) is used up
// before the change under test.
void settle(Sprite& s) {
    RectangleNM rect;
    util::Region region;
    step(s, rect, region);
}

} // namespace

// A 4 x 4 child of a 20 x 20 container at (100, 50) moves from one local
// position to another; the container reports the inside part only, in its
// parent's coordinates.
TEST(FancyContainerFrame, ChildAreasAreCutAndOffset) {
    struct Case {
        const char* name;
        int fromX, fromY, toX, toY;
        bool hidden;
        bool reported;
        // The expected rectangle in the parent's coordinates, or an empty one when nothing is
        // reported.
        RectangleNM rect;
    };
    // Traced: "into the corner" moves from (30,30), outside the 20 x 20 box, to (18,18); the child
    // covers 18..22, cut to 18..20, that is 2 x 2, offset by (100,50) to (118,68). "out over the
    // left edge" joins 2..6 and -2..2 into -2..6, cut to 0..6, so a width of 6 at x 100.
    const std::vector<Case> cases = {
        {"inside", 2, 2, 6, 2, false, true, RectangleNM(102, 52, 8, 4)},
        {"into the corner", 30, 30, 18, 18, false, true, RectangleNM(118, 68, 2, 2)},
        {"out over the left edge", 2, 2, -2, 2, false, true, RectangleNM(100, 52, 6, 4)},
        {"wholly outside", 30, 30, 40, 30, false, false, RectangleNM()},
        {"hidden container", 2, 2, 6, 2, true, false, RectangleNM()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box and child for each case, so no marked area carries over from the one before.
        TRelease<FancyContainer> box(new FancyContainer(20, 20));
        box->setPosition(100, 50);
        TRelease<SizedSprite> child(new SizedSprite(4, 4));
        child->setPosition(c.fromX, c.fromY);
        box->add(child);
        if (c.hidden) box->show(false);
        // Used up here, so the next step reports only the move to (toX, toY).
        settle(*box);
        child->setPosition(c.toX, c.toY);
        RectangleNM rect;
        util::Region region;
        EXPECT_EQ(step(*box, rect, region), c.reported);
        EXPECT_TRUE(same(rect, c.rect))
            << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        if (!c.reported) {
            EXPECT_TRUE(region.isEmpty());
            continue;
        }
        // The region must hold at least the reported rectangle.
        EXPECT_TRUE(region.inRegion(c.rect));
        // Nothing outside the container reaches the parent.
        util::Region outside;
        // Copies the region and cuts it to the strip left of the box's x of 100; anything left
        // over would be area reported outside the container.
        outside.addRegion(region);
        outside.intersectRect(0, 0, 100, 1000);
        EXPECT_TRUE(outside.isEmpty());
        // The strip right of 120, the box's right edge, is checked the same way.
        outside.addRegion(region);
        outside.intersectRect(120, 0, 1000, 1000);
        EXPECT_TRUE(outside.isEmpty());
    }
}

// Adding and removing mark the child's area only while the child is shown;
// a hidden container that misses its children's changes reports its whole
// area once it is shown again, so nothing stays unpainted.
TEST(FancyContainerFrame, HiddenChildrenAndContainersMarkNothing) {
    // The child at local (4,6) inside the box at (100,50) covers (104,56), 4 x 4, in parent
    // coordinates.
    const RectangleNM childArea(104, 56, 4, 4);
    struct Case {
        const char* name;
        bool childShown;
        bool add; // else remove
        bool reported;
    };
    const Case cases[] = {
        {"add shown", true, true, true},
        {"add hidden", false, true, false},
        {"remove shown", true, false, true},
        {"remove hidden", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<FancyContainer> box(new FancyContainer(20, 20));
        box->setPosition(100, 50);
        TRelease<SizedSprite> child(new SizedSprite(4, 4));
        child->setPosition(4, 6);
        child->show(c.childShown);
        // A remove case needs the child in the box first; the box and the child are then both
        // settled so only the add or remove is reported.
        if (!c.add) box->add(child);
        settle(*box);
        settle(*child);
        if (c.add)
            box->add(child);
        else
            box->remove(child);
        RectangleNM rect;
        util::Region region;
        EXPECT_EQ(step(*box, rect, region), c.reported);
        EXPECT_EQ(region.inRegion(childArea), c.reported);
    }

    // A box hidden while its child moves: the move is missed while hidden and must come back as
    // the whole box once shown.
    TRelease<FancyContainer> box(new FancyContainer(20, 20));
    box->setPosition(100, 50);
    TRelease<SizedSprite> child(new SizedSprite(4, 4));
    box->add(child);
    box->show(false);
    settle(*box);
    child->setPosition(4, 6);
    RectangleNM rect;
    util::Region region;
    EXPECT_FALSE(step(*box, rect, region));
    EXPECT_TRUE(region.isEmpty());
    box->show(true);
    // The whole 20 x 20 box at (100,50) is reported, not just the child's old and new places.
    EXPECT_TRUE(step(*box, rect, region));
    EXPECT_TRUE(same(rect, RectangleNM(100, 50, 20, 20)));
}

// The list order decides which overlapping child is on top.
TEST(FancyContainerChildren, OrderFollowsAddAndRemove) {
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    TRelease<FancyContainer> box(new FancyContainer(4, 4));
    Sprite* s[3];
    TRelease<Image> pictures[3] = {TRelease<Image>(filledImage(2, 2, colours[0])),
                                   TRelease<Image>(filledImage(2, 2, colours[1])),
                                   TRelease<Image>(filledImage(2, 2, colours[2]))};
    TRelease<Sprite> a(new Sprite), b(new Sprite), c(new Sprite);
    s[0] = a;
    s[1] = b;
    s[2] = c;
    for (int i = 0; i < 3; ++i) {
        s[i]->setImage(pictures[i]);
        // add returns 1 for a real sprite.
        EXPECT_EQ(box->add(s[i]), 1);
    }
    // Draws into a fresh black 4 x 4 target and reads pixel (0,0); none of the three 2 x 2
    // children is moved, so they overlap there and the topmost child's colour shows.
    auto topColour = [&] {
        TRelease<Image> target(filledImage(4, 4, 0xFF000000u));
        TRelease<window::GraphicsI> g(target->getGraphics());
        settle(*box);
        box->drawSprite(*g);
        return pixel(*target, 0, 0);
    };
    auto order = [&] {
        std::vector<Sprite*> got;
        for (int i = 0; i < box->getChildCount(); ++i)
            got.push_back(static_cast<Sprite*>(box->elementAt(i)));
        return got;
    };
    using V = std::vector<Sprite*>;
    EXPECT_EQ(order(), (V{s[0], s[1], s[2]}));
    EXPECT_EQ(topColour(), colours[2]);

    // Adding a child already present moves it to the top instead of listing it twice; the count of
    // 2 shows the list holds a single reference.
    box->add(s[0]);
    EXPECT_EQ(order(), (V{s[1], s[2], s[0]}));
    EXPECT_EQ(s[0]->refCount(), 2);  // ours and the list's
    EXPECT_EQ(topColour(), colours[0]);

    // With nullptr as the second argument the child goes to the bottom: s[2] moves from the middle
    // to the front.
    box->add(s[2], nullptr);
    EXPECT_EQ(order(), (V{s[2], s[1], s[0]}));
    TRelease<Sprite> stranger(new Sprite);
    // A second argument that is not in the list also puts the child at the bottom.
    box->add(s[1], stranger);
    EXPECT_EQ(order(), (V{s[1], s[2], s[0]}));
    // With s[0] as the second argument, s[1] is taken out of s[1],s[2],s[0] and put just above
    // s[0], giving s[2],s[0],s[1].
    box->add(s[1], s[0]);
    EXPECT_EQ(order(), (V{s[2], s[0], s[1]}));
    EXPECT_EQ(topColour(), colours[1]);

    // Removing an absent child still returns 1, but the reference count shows only the first
    // remove dropped a reference.
    EXPECT_EQ(box->remove(s[1]), 1);
    EXPECT_EQ(box->remove(s[1]), 1);
    EXPECT_EQ(s[1]->refCount(), 1);
    EXPECT_EQ(order(), (V{s[2], s[0]}));
    EXPECT_EQ(topColour(), colours[0]);

    TRelease<BareSprite> bare(new BareSprite);
    // A non-sprite is refused by both forms of add and the list keeps its two children; indices
    // outside 0..count-1 give nullptr.
    EXPECT_EQ(box->add(bare), 0);
    EXPECT_EQ(box->add(bare, nullptr), 0);
    EXPECT_EQ(box->getChildCount(), 2);
    EXPECT_EQ(box->elementAt(-1), nullptr);
    EXPECT_EQ(box->elementAt(2), nullptr);
}

// The batch operations leave the list, the references and the marked
// areas as the same operations one child at a time would: children already
// present, twice in the batch, absent, null and not sprites.
TEST(FancyContainerChildren, BatchesLeaveWhatOneAtATimeLeaves) {
    enum class Op { Add, Remove };
    // Sentinel batch entries standing for a null pointer and for the shared BareSprite.
    constexpr int kNull = -1;
    constexpr int kBare = -2;
    struct Case {
        const char* name;
        Op op;
        std::vector<int> start; // children at the start, bottom first
        std::vector<int> batch; // sprite indices, kNull, kBare
    };
    const Case cases[] = {
        {"new ones to the top", Op::Add, {0, 1}, {2, 3, 4}},
        {"present ones to the top", Op::Add, {0, 1, 2, 3, 4}, {3, 0, 1}},
        {"twice and nonsense", Op::Add, {0, 1, 2}, {1, kNull, 4, 1, kBare, 0}},
        {"remove some", Op::Remove, {0, 1, 2, 3, 4}, {3, 0, 0, kNull, kBare}},
        {"remove absent", Op::Remove, {0, 1}, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<BareSprite> bare(new BareSprite);
        // Two matching sets of six sprites, one for each box, so reference counts can be compared
        // sprite by sprite.
        std::deque<TRelease<Sprite>> one, batch;
        for (int i = 0; i < 6; ++i) {
            one.emplace_back(new SizedSprite(2, 2));
            batch.emplace_back(new SizedSprite(2, 2));
            // Each sprite sits at (i,i), so different children mark different areas.
            one.back()->setPosition(i, i);
            batch.back()->setPosition(i, i);
        }
        TRelease<FancyContainer> oneBox(new FancyContainer(20, 20));
        TRelease<FancyContainer> batchBox(new FancyContainer(20, 20));
        for (int i : c.start) {
            oneBox->add(one[i]);
            batchBox->add(batch[i]);
        }
        // Both boxes are settled so that the next step reports only what the batch or its
        // one-at-a-time equal marked.
        settle(*oneBox);
        settle(*batchBox);
        auto pick = [&](std::deque<TRelease<Sprite>>& set, int i) -> SpriteBase* {
            return i == kNull ? nullptr : i == kBare ? static_cast<SpriteBase*>(bare) : set[i];
        };
        std::vector<SpriteBase*> list;
        for (int i : c.batch)
            list.push_back(pick(batch, i));
        // The reference result: the batch entries applied by one call each. For "twice and
        // nonsense", start 0,1,2 becomes 0,2,1, then 0,2,1,4, then 0,2,4,1, and after the refused
        // BareSprite 2,4,1,0; addAll must reach the same list.
        for (int i : c.batch) {
            if (c.op == Op::Add) oneBox->add(pick(one, i));
            if (c.op == Op::Remove) oneBox->remove(pick(one, i));
        }
        if (c.op == Op::Add) batchBox->addAll(list);
        if (c.op == Op::Remove) batchBox->removeAll(list);

        // Turns a box's list, bottom first, into indices into its set.
        auto indices = [](FancyContainer& box, std::deque<TRelease<Sprite>>& set) {
            std::vector<int> got;
            for (int k = 0; k < box.getChildCount(); ++k)
                for (int i = 0; i < 6; ++i)
                    if (box.elementAt(k) == set[i]) got.push_back(i);
            return got;
        };
        EXPECT_EQ(indices(*batchBox, batch), indices(*oneBox, one));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(batch[i]->refCount(), one[i]->refCount()) << "sprite " << i;
        // Neither add nor addAll kept a reference to the refused BareSprite.
        EXPECT_EQ(bare->refCount(), 1);
        RectangleNM oneArea, batchArea;
        util::Region oneRegion, batchRegion;
        // Both boxes must mark the same area for the frame.
        oneBox->nextFrame(0, oneArea, oneRegion);
        batchBox->nextFrame(0, batchArea, batchRegion);
        EXPECT_EQ(batchArea.x, oneArea.x);
        EXPECT_EQ(batchArea.y, oneArea.y);
        EXPECT_EQ(batchArea.width, oneArea.width);
        EXPECT_EQ(batchArea.height, oneArea.height);
    }
}

// A child moving inside a container reports its old and new places (a
// sprite marks the box around both), and drawing through that region paints
// nothing else.
TEST(FancyContainerDraw, MovingChildRedrawsOnlyItsOldAndNewPlaces) {
    // Every pixel is first painted with this colour, so any pixel the clipped redraw touches
    // shows.
    const uint32_t marker = 0xFF00FF00u;
    const uint32_t blue = 0xFF0000FFu;
    const uint32_t red = 0xFFFF0000u;
    TRelease<Image> target(filledImage(16, 16, 0xFF000000u));
    TRelease<FancyContainer> box(new FancyContainer(12, 12));
    box->setPosition(2, 2);
    TRelease<Image> redPicture(filledImage(2, 2, red));
    TRelease<Image> bluePicture(filledImage(2, 2, blue));
    TRelease<Sprite> mover(new Sprite), still(new Sprite);
    mover->setImage(redPicture);
    // At local (1,1) inside the box at (2,2), the red picture covers (3,3) to (5,5).
    mover->setPosition(1, 1);
    still->setImage(bluePicture);
    still->setPosition(9, 9);
    box->add(mover);
    box->add(still);
    settle(*box);
    {
        TRelease<window::GraphicsI> g(target->getGraphics());
        box->drawSprite(*g);
    }
    EXPECT_EQ(pixel(*target, 3, 3), red);
    EXPECT_EQ(pixel(*target, 11, 11), blue);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixel(*target, x, y) = marker;
    // The mover goes from x 3..5 to x 7..9, with y staying 3..5, so the box around both places is
    // (3,3) with size 6 x 2.
    mover->setPosition(5, 1);
    RectangleNM rect;
    util::Region region;
    ASSERT_TRUE(step(*box, rect, region));
    EXPECT_TRUE(same(rect, RectangleNM(3, 3, 6, 2)));
    TRelease<window::GraphicsI> g(target->getGraphics());
    // Drawing is clipped to the reported region, so only pixels inside it can change.
    g->clipRgn(region);
    box->drawSprite(*g);
    const RectangleNM oldAndNew(3, 3, 6, 2), newPlace(7, 3, 2, 2);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(region.inRegion(RectangleNM(x, y, 1, 1)), oldAndNew.inside(x, y));
            // Only the mover's new 2 x 2 turns red; its old place and the gap to the new one,
            // though inside the region, keep the marker, as does the still blue child outside it.
            EXPECT_EQ(pixel(*target, x, y), newPlace.inside(x, y) ? red : marker);
        }
}

namespace {

// A child that writes its number into the log each time it is stepped.
class CountedStep : public Sprite {
public:
    // Holds a reference to the caller's log, which must outlive the sprite.
    CountedStep(std::vector<int>& log, int number) : m_log(log), m_number(number) {
        m_width = 4;
        m_height = 4;
    }
    // Logs its number and then steps as a plain Sprite would, so the log records the order of
    // steps.
    bool nextFrame(int time, RectangleNM& rect, util::Region& region) override {
        m_log.push_back(m_number);
        return Sprite::nextFrame(time, rect, region);
    }

private:
    std::vector<int>& m_log;
    int m_number;
};

} // namespace

// However many of its children wake, and in whatever order, a container
// steps them in the order of its list, each once.
TEST(FancyContainerFrame, AwakeChildrenStepInListOrderOnce) {
    // An empty "every one" entry is filled in below with all forty children.
    const struct {
        const char* what;
        std::vector<int> woken;
        std::vector<int> stepped;
    } cases[] = {
        {"a few of many", {35, 3, 17}, {3, 17, 35}},
        {"one", {0}, {0}},
        {"half, from the end",
         {38, 30, 22, 14, 6, 36, 28, 20, 12, 4, 34, 26, 18, 10, 2},
         {2, 4, 6, 10, 12, 14, 18, 20, 22, 26, 28, 30, 34, 36, 38}},
        {"one woken twice among others", {9, 1, 9, 5, 7, 3}, {1, 3, 5, 7, 9}},
        {"every one", {}, {}},
    };
    constexpr int kChildren = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> log;
        // At 400 x 400 every child at (i*8, i*8) lies inside, the last at 312 to 316.
        TRelease<FancyContainer> box(new FancyContainer(400, 400));
        std::vector<Sprite*> children;
        for (int i = 0; i < kChildren; ++i) {
            TRelease<Sprite> child(new CountedStep(log, i));
            child->setPosition(i * 8, i * 8);
            box->add(child);
            children.push_back(child);
        }
        // Three steps before the log is cleared, so the step under test sees only the children
        // woken by the moves below.
        for (int i = 0; i < 3; ++i)
            settle(*box);
        log.clear();
        std::vector<int> woken = c.woken;
        std::vector<int> stepped = c.stepped;
        // Wakes every child from the last to the first and expects them stepped 0 to 39; inserting
        // each i at the front of the list builds that ascending order.
        if (woken.empty())
            for (int i = kChildren; i-- > 0;) {
                woken.push_back(i);
                stepped.insert(stepped.begin(), i);
            }
        for (int i : woken)
            children[static_cast<size_t>(i)]->movePosition(1, 0);
        settle(*box);
        EXPECT_EQ(log, stepped);
    }
}

// Pausing and colour changes reach the direct children only; a nested
// container is passed the colour but not the pause.
TEST(FancyContainerChildren, PropagationReachesDirectChildren) {
    TRelease<FancyContainer> outer(new FancyContainer(10, 10));
    TRelease<FancyContainer> inner(new FancyContainer(10, 10));
    TRelease<PeekAnimate> top(new PeekAnimate), nested(new PeekAnimate);
    TRelease<Sprite> plain(new Sprite);
    outer->add(top);
    outer->add(plain);
    outer->add(inner);
    inner->add(nested);
    // Pausing reaches the direct child top but not nested, which sits inside inner.
    outer->setAnimateSpritesPaused(true);
    EXPECT_TRUE(top->paused());
    EXPECT_FALSE(nested->paused());
    outer->setAnimateSpritesPaused(false);
    EXPECT_FALSE(top->paused());

    settle(*outer);
    // The alpha of 40 reaches plain and the nested child, while the outer's own helper keeps the
    // alpha balance of a default FancyHelper.
    outer->setColorBalance(40, 128, 128, 128);
    EXPECT_EQ(plain->getAlpha(), 40);
    EXPECT_EQ(nested->getAlpha(), 40);
    EXPECT_EQ(outer->getFancy()->getAlphaBalance(), window::FancyHelper().getAlphaBalance());
}
