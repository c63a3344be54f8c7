// SPDX-License-Identifier: MIT
// The dirty-area update against a whole repaint: after any mix of moves the
// off-screen picture holds exactly what a whole repaint of the same scene
// draws, and every pixel that changed reached the window.
#include "CanvasTestSupport.h"
#include "lang/TRelease.h"
#include "sprite/FancyContainer.h"
#include "sprite/TiledSprite.h"
#include "sprite/GameCanvas.h"
#include "sprite/Sprite.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/Image.h"
#include "window/ToolkitFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

using canvas_test::gPresented;
using lang::TRelease;
using sprite::FancyContainer;
using sprite::Sprite;
using sprite::SpriteBase;
using util::RectangleNM;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Random {
    uint32_t seed;
    int below(int n) {
        return static_cast<int>(((seed = seed * 1664525u + 1013904223u) >> 8) % uint32_t(n));
    }
};

// A w x h picture opaque in the middle and half transparent at its edges,
// so that a piece drawn twice over itself, or over what it should have
// covered, shows.
window::Image* piece(int w, int h, uint32_t rgb) {
    auto* image = new window::Image(w, h, 1, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            canvas_test::pixel(*image, x, y) = (edge ? 0x60000000u : 0xFF000000u) | rgb;
        }
    return image;
}

Sprite* pieceSprite(Random& random) {
    auto* s = new Sprite();
    TRelease<window::Image> image(piece(6 + random.below(26), 6 + random.below(26),
                                        0x102030u * uint32_t(1 + random.below(7))));
    s->setImage(image);
    s->setPosition(random.below(kWidth + 20) - 20, random.below(kHeight + 20) - 20);
    return s;
}

// A table drawing in two passes as the game's does: the pieces lying down,
// then the lifted ones over them, each tested with the container's helper.
class TwoPassTable : public FancyContainer {
public:
    TwoPassTable() : FancyContainer(kWidth, kHeight) {}
    void drawChildSprites(window::Graphics* g, util::Region*) override {
        for (bool lifting : {false, true})
            for (int i = 0; i < m_children.size(); ++i) {
                auto* child = static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
                if ((lifted.count(child) > 0) == lifting && meetsRedrawArea(child))
                    child->drawSprite(*g);
            }
    }
    std::set<SpriteBase*> lifted;
};

enum class Holder { Layers, Table };

class DirtyUpdate : public toolkit_test::ToolkitTest, public ::testing::WithParamInterface<Holder> {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        m_previousUpdate = platform::Window::setScreenUpdate(&canvas_test::recordPresent);
        frame = openFrame(RectangleNM(0, 0, kWidth, kHeight));
        canvas = new sprite::GameCanvas();
        canvas->setThreadsEnabled(false);
        canvas->create(frame, RectangleNM(0, 0, kWidth, kHeight));
        canvas->setBackground(window::Color(0, 0, 96));
        canvas->setFillBackground(true);
        frame->show(true);
        toolkit_test::drain();
    }
    void TearDown() override {
        canvas->destroy();
        canvas->release();
        ToolkitTest::TearDown();
        platform::Window::setScreenUpdate(m_previousUpdate);
    }

    void start() {
        canvas->start();
        toolkit_test::drain();
        ASSERT_NE(canvas->offscreenImage(), nullptr);
        canvas->changed(nullptr);
        canvas->nextFrame();
        canvas->doUpdate();
    }

    std::vector<uint32_t> picture() {
        window::Image& image = *canvas->offscreenImage();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(canvas_test::pixel(image, x, y));
        return pixels;
    }

    static bool presented(int x, int y) {
        for (const platform::Box& b : gPresented)
            if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
        return false;
    }

    // One frame through the dirty-area update, checked against a whole
    // repaint of the scene as it now stands.
    void checkFrame(int frameNo) {
        SCOPED_TRACE(testing::Message() << "frame " << frameNo);
        const std::vector<uint32_t> before = picture();
        gPresented.clear();
        canvas->nextFrame();
        canvas->doUpdate();
        const std::vector<uint32_t> updated = picture();
        canvas->changed(nullptr);
        canvas->redraw();
        const std::vector<uint32_t> whole = picture();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                ASSERT_EQ(updated[i], whole[i]) << "at " << x << "," << y;
                if (updated[i] != before[i]) {
                    ASSERT_TRUE(presented(x, y)) << "not shown: " << x << "," << y;
                }
            }
    }

    static constexpr int kPieces = 150;
    window::Frame* frame = nullptr;
    sprite::GameCanvas* canvas = nullptr;
    platform::Window::ScreenUpdate m_previousUpdate = nullptr;
};

TEST_P(DirtyUpdate, DrawsWhatAWholeRepaintDraws) {
    Random random{2024};
    std::vector<Sprite*> pieces;
    TwoPassTable* table = nullptr;
    FancyContainer* tray = nullptr;
    // The table variant: the pieces on a two-pass table over a tile of
    // plain colour (as the game's table colour is), and on top of them a
    // tray with a background and pieces of its own, partly off the table.
    if (GetParam() == Holder::Table) {
        table = new TwoPassTable();
        auto* colour = new sprite::TiledSprite(kWidth, kHeight, nullptr, 0, 0, 0, 0);
        colour->setColor(window::Color(20, 110, 40));
        table->add(colour);
        colour->release();
        tray = new FancyContainer(90, 70);
        tray->setBGColor(window::Color(120, 90, 30));
        tray->setPosition(200, 150);
        canvas->layers().setSize(2);
        canvas->layers()[0] = table;
        canvas->layers()[1] = tray;
    } else {
        canvas->layers().setSize(kPieces);
    }
    for (int i = 0; i < kPieces; ++i) {
        Sprite* s = pieceSprite(random);
        pieces.push_back(s);
        if (!table) {
            canvas->layers()[i] = s;
        } else {
            FancyContainer* holder = i % 10 == 0 ? tray : table;
            holder->add(s);
            s->release();
            if (i % 7 == 0) table->lifted.insert(s);
        }
    }
    // One piece cut by a clip rectangle of its own.
    RectangleNM clip(40, 40, 30, 20);
    pieces[3]->setClip(&clip);
    start();

    std::vector<Sprite*> onTray;
    for (int i = 0; i < kPieces; i += 10)
        onTray.push_back(pieces[size_t(i)]);
    for (int frameNo = 0; frameNo < 48; ++frameNo) {
        const int kind = frameNo % 6;
        if (kind == 3) {
            // Nearly everything moves: a shuffle.
            for (Sprite* s : pieces)
                s->movePosition(random.below(9) - 4, random.below(9) - 4);
        } else if (kind == 4) {
            // A compact carried group: the pieces near a spot move as one.
            const int cx = random.below(kWidth), cy = random.below(kHeight);
            const int dx = random.below(11) - 5, dy = random.below(11) - 5;
            for (Sprite* s : pieces)
                if (std::abs(s->getX() - cx) < 60 && std::abs(s->getY() - cy) < 60)
                    s->movePosition(dx, dy);
        } else if (kind == 5) {
            // Only the tray's pieces move, gathered over it, so that they
            // change most of it and nothing else.
            for (Sprite* s : onTray)
                s->setPosition(random.below(80) - 10, random.below(60) - 10);
        } else {
            // A few scattered moves, a jump, and a piece shown or hidden.
            for (int k = 0; k < 1 + random.below(12); ++k)
                pieces[size_t(random.below(kPieces))]->movePosition(random.below(7) - 3,
                                                                    random.below(7) - 3);
            pieces[size_t(random.below(kPieces))]->setPosition(random.below(kWidth),
                                                               random.below(kHeight));
            Sprite* s = pieces[size_t(random.below(kPieces))];
            s->show(!s->visible());
        }
        if (tray && kind == 2) tray->movePosition(random.below(21) - 10, random.below(21) - 10);
        checkFrame(frameNo);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, DirtyUpdate, ::testing::Values(Holder::Layers, Holder::Table),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                             return info.param == Holder::Layers ? std::string("CanvasLayers")
                                                                 : std::string("TableContainer");
                         });

// How much is repainted: the changed area itself while it is simple, its
// bounding box when it is many small parts close together, the whole canvas
// when it covers most of it.
using RepaintArea = DirtyUpdate;

TEST_F(RepaintArea, FollowsTheCostOfTheChangedArea) {
    struct Case {
        const char* name;
        std::vector<RectangleNM> marks;
        platform::Box shown;
        int64_t area;
    };
    std::vector<RectangleNM> specks;
    for (int y = 0; y < 60; y += 6)
        for (int x = 0; x < 60; x += 6)
            specks.emplace_back(100 + x, 80 + y, 2, 2);
    std::vector<RectangleNM> most;
    for (int y = 0; y < kHeight; y += 20)
        for (int x = 0; x < kWidth; x += 20)
            most.emplace_back(x, y, 18, 18);
    const std::vector<Case> cases = {
        {"two small areas apart",
         {RectangleNM(10, 10, 20, 10), RectangleNM(200, 150, 10, 30)},
         {10, 10, 210, 180},
         200 + 300},
        {"specks close together", specks, {100, 80, 156, 136}, 56 * 56},
        {"most of the canvas", most, {0, 0, kWidth, kHeight}, int64_t{kWidth} * kHeight},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPresented.clear();
        for (RectangleNM r : c.marks)
            canvas->changed(r);
        canvas->doUpdate();
        platform::Box bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const platform::Box& b : gPresented) {
            bounds.left = std::min(bounds.left, b.left);
            bounds.top = std::min(bounds.top, b.top);
            bounds.right = std::max(bounds.right, b.right);
            bounds.bottom = std::max(bounds.bottom, b.bottom);
        }
        EXPECT_EQ(canvas_test::presentedArea(), c.area);
        EXPECT_EQ(bounds.left, c.shown.left);
        EXPECT_EQ(bounds.top, c.shown.top);
        EXPECT_EQ(bounds.right, c.shown.right);
        EXPECT_EQ(bounds.bottom, c.shown.bottom);
    }
}

// Layers whose areas cover most of the canvas give the frame's area up for
// the whole canvas while they are still being collected, so that the later
// ones add nothing; fewer stay collected as they are. Either way the frame
// draws what a whole repaint draws.
TEST_F(RepaintArea, LayersCoveringMostOfTheCanvasGoWholeAsTheyCome) {
    // First tiles with narrow gaps between them, most of the canvas, then
    // specks over them: once the tiles are in, the specks add nothing.
    std::vector<Sprite*> tiles;
    std::vector<Sprite*> specks;
    TRelease<window::Image> tile(piece(38, 28, 0x405060u));
    TRelease<window::Image> speck(piece(4, 4, 0x907050u));
    for (int y = 1; y + 29 <= kHeight; y += 30)
        for (int x = 1; x + 39 <= kWidth; x += 40) {
            auto* s = new Sprite();
            s->setImage(tile);
            s->setPosition(x, y);
            tiles.push_back(s);
        }
    Random random{7};
    for (int i = 0; i < 100; ++i) {
        auto* s = new Sprite();
        s->setImage(speck);
        s->setPosition(2 + random.below(kWidth - 8), 2 + random.below(kHeight - 8));
        specks.push_back(s);
    }
    std::vector<Sprite*> layers(tiles);
    layers.insert(layers.end(), specks.begin(), specks.end());
    canvas->layers().setSize(static_cast<int>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i)
        canvas->layers()[static_cast<int>(i)] = layers[i];
    start();
    struct Case {
        const char* name;
        bool tilesMove;
        bool specksMove;
        bool whole;
    };
    const Case cases[] = {
        {"every layer moving", true, true, true},
        {"the specks alone", false, true, false},
        {"the tiles alone", true, false, true},
    };
    int d = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Sprite* s : tiles)
            if (c.tilesMove) s->movePosition(d, d);
        for (Sprite* s : specks)
            if (c.specksMove) s->movePosition(d, d);
        d = -d;
        canvas->nextFrame();
        const platform::Region* area = canvas->dirtyRegion().getHandle();
        ASSERT_NE(area, nullptr);
        const platform::Box b = area->bounds();
        const bool whole = area->rectCount() == 1 && b.left == 0 && b.top == 0 &&
                           b.right == kWidth && b.bottom == kHeight;
        EXPECT_EQ(whole, c.whole);
        canvas->doUpdate();
        const std::vector<uint32_t> updated = picture();
        canvas->changed(nullptr);
        canvas->redraw();
        ASSERT_EQ(updated, picture());
    }
}

// A container's background is filled only where the container is redrawn:
// the pixels between two changed places keep what they show, children
// included.
TEST_F(RepaintArea, ContainerBackgroundStaysInsideTheRedrawnArea) {
    auto* box = new FancyContainer(200, 100);
    box->setBGColor(window::Color(0, 128, 0));
    box->setPosition(20, 20);
    canvas->layers().setSize(1);
    canvas->layers()[0] = box;
    TRelease<window::Image> red(canvas_test::filledImage(10, 10, 0xFFFF0000u));
    TRelease<Sprite> left(new Sprite), middle(new Sprite), right(new Sprite);
    for (Sprite* s :
         {static_cast<Sprite*>(left), static_cast<Sprite*>(middle), static_cast<Sprite*>(right)}) {
        s->setImage(red);
        box->add(s);
    }
    left->setPosition(0, 0);
    middle->setPosition(95, 45);
    right->setPosition(190, 90);
    start();
    window::Image& offscreen = *canvas->offscreenImage();
    ASSERT_EQ(canvas_test::pixel(offscreen, 120, 70), 0xFFFF0000u);
    left->setPosition(1, 0);
    right->setPosition(189, 90);
    canvas->nextFrame();
    canvas->doUpdate();
    EXPECT_EQ(canvas_test::pixel(offscreen, 120, 70), 0xFFFF0000u) << "the middle child was wiped";
    EXPECT_EQ(canvas_test::pixel(offscreen, 20, 25), 0xFF008000u);
    EXPECT_EQ(canvas_test::pixel(offscreen, 21, 25), 0xFFFF0000u);
}

} // namespace

namespace {

// Pieces put on and taken off a table on one thread while the render
// thread steps the table: both mark the table's own dirty area.
TEST(CanvasThreadsContainer, PiecesComeAndGoWhileTheTableSteps) {
    TRelease<FancyContainer> table(new FancyContainer(200, 100));
    Random random{9};
    std::vector<Sprite*> pieces;
    for (int i = 0; i < 40; ++i)
        pieces.push_back(pieceSprite(random));
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        while (!done.load()) {
            RectangleNM rect;
            util::Region region;
            table->nextFrame(frames.fetch_add(1), rect, region);
        }
    });
    for (int round = 0; round < 300; ++round) {
        for (Sprite* piece : pieces)
            table->add(piece);
        for (size_t i = 0; i < pieces.size(); i += 2)
            table->remove(pieces[i]);
    }
    while (frames.load() < 10)
        std::this_thread::yield();
    done = true;
    render.join();
    EXPECT_EQ(table->getChildCount(), 20);
    EXPECT_GE(frames.load(), 10);
    for (Sprite* piece : pieces)
        piece->release();
}

} // namespace
