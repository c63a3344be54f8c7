// SPDX-License-Identifier: MIT
// The table's drawing order and its kept ground, the reference picture, the
// magnifier and the push-away ring.
#include "GameMediaFixture.h"
#include "ScreenTestSupport.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CircleSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/ZoomSprite.h"
#include "lang/TRelease.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TiledSprite.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using jigsaw::BackgroundSprite;
using jigsaw::CircleSprite;
using jigsaw::PictureSprite;
using jigsaw::PieceSprite;
using jigsaw::ZoomSprite;
using lang::TRelease;
using screen_test::mouse;
using screen_test::TestCanvas;
using util::RectangleNM;
using window::Event;
using window::Image;

namespace {

// Reads the buffer as 32-bit pixels with a row stride of getImageBufferWidth() / 4, so that width
// is taken to be in bytes. It returns a reference, so assigning through it writes into the image.
uint32_t& pixel(Image& image, int x, int y) {
    auto* pixels = reinterpret_cast<uint32_t*>(image.getImageBuffer());
    return pixels[y * (image.getImageBufferWidth() / 4) + x];
}

// Collects the pixels row by row over the visible width and height only, leaving out any row
// padding, so two pictures of one size compare as flat vectors.
std::vector<uint32_t> pixelsOf(Image& image) {
    std::vector<uint32_t> all;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            all.push_back(pixel(image, x, y));
    return all;
}

// An opaque picture whose every pixel tells where it is.
Image* patternImage(int w, int h) {
    auto* image = new Image(w, h, 1, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixel(*image, x, y) = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    return image;
}

using DrawLog = std::vector<std::string>;

// A child of the table that writes its name into the log when drawn.
class LoggedSprite : public sprite::Sprite {
public:
    LoggedSprite(DrawLog& log, std::string name, int x, int y)
        : m_log(log), m_name(std::move(name)) {
        // A fixed 10 x 10 size, so whether the child meets a clip depends only on its position.
        m_width = 10;
        m_height = 10;
        setPosition(x, y);
    }
    // Draws nothing and only records the name, so the log order is the table's drawing order.
    void drawSprite(window::Graphics&) override { m_log.push_back(m_name); }

private:
    DrawLog& m_log;
    std::string m_name;
};

class LoggedPiece : public PieceSprite {
public:
    LoggedPiece(DrawLog& log, std::string name, int x, int y, bool lifted)
        : PieceSprite(1, 1, x, y, 0, 0), m_log(log), m_name(std::move(name)) {
        m_width = 10;
        m_height = 10;
        // The shadow flag is what marks a piece as lifted in these tests; the table draws the
        // shadow and the piece above every other child.
        setHasShadow(lifted);
    }
    void drawSprite(window::Graphics&) override { m_log.push_back(m_name); }
    const std::string& name() const { return m_name; }

private:
    DrawLog& m_log;
    std::string m_name;
};

class LoggedTable : public BackgroundSprite {
public:
    explicit LoggedTable(DrawLog& log) : BackgroundSprite(100, 100), m_log(log) {}

protected:
    void drawShadowOf(PieceSprite& piece, window::Graphics&) override {
        // This static_cast holds only because every piece added to a LoggedTable in these tests is
        // a LoggedPiece.
        m_log.push_back("shadow " + static_cast<LoggedPiece&>(piece).name());
    }

private:
    DrawLog& m_log;
};

void addChild(sprite::FancyContainer& table, sprite::Sprite* child) {
    // The reference from new is released at once, so the test keeps no reference of its own to the
    // child after adding it.
    table.add(child);
    child->release();
}

void settle(sprite::Sprite& s) {
    RectangleNM rect;
    util::Region region;
    // Runs one frame at time 0 with scratch rectangle and region, so pending changes such as
    // show(false) or a new size take effect before drawing.
    s.nextFrame(0, rect, region);
}

} // namespace

class TableOrder : public testing::Test {
protected:
    void SetUp() override {
        // Resets the static puzzle size before any piece is built, so pieces from other tests do
        // not carry over.
        PieceSprite::setPuzzleSize(0, 0);
        table = new LoggedTable(log);
        // A lifted piece first in the list, another at the end, plain
        // children and an unlifted piece between them; the last two
        // children lie right of x = 60.
        addChild(*table, new LoggedPiece(log, "lifted A", 0, 0, true));
        addChild(*table, new LoggedSprite(log, "tile", 0, 0));
        addChild(*table, new LoggedPiece(log, "loose", 5, 5, false));
        addChild(*table, new LoggedSprite(log, "gadget", 8, 8));
        addChild(*table, new LoggedPiece(log, "lifted B", 20, 20, true));
        // These two children start at x = 70, so a clip of x 0 to 60 leaves them out.
        addChild(*table, new LoggedSprite(log, "far gadget", 70, 0));
        addChild(*table, new LoggedPiece(log, "far lifted", 70, 20, true));
        canvas = new Image(100, 100, 1, false);
    }
    void TearDown() override {
        table->release();
        canvas->release();
    }

    // The table drawn into the picture as the screen update draws it, cut
    // to clip when given.
    DrawLog draw(const RectangleNM* clip) {
        // Cleared first, so the result holds only this call's drawing.
        log.clear();
        TRelease<window::GraphicsI> g(canvas->getGraphics());
        // The clip decides which children take part, as the next test shows.
        if (clip) g->clipRect(clip->x, clip->y, clip->width, clip->height);
        table->drawSprite(*g);
        g->dispose();
        return log;
    }

    DrawLog log;
    LoggedTable* table = nullptr;
    Image* canvas = nullptr;
};

TEST_F(TableOrder, LiftedPiecesAndTheirShadowsLieAboveEveryOtherChild) {
    // Children that are not lifted come in list order, then the shadows of all lifted pieces in
    // list order, then those pieces in the same order. "lifted A" comes first in the list but is
    // drawn last but two.
    const DrawLog all = {"tile",
                         "loose",
                         "gadget",
                         "far gadget",
                         "shadow lifted A",
                         "shadow lifted B",
                         "shadow far lifted",
                         "lifted A",
                         "lifted B",
                         "far lifted"};
    EXPECT_EQ(draw(nullptr), all);
    log.clear();
    TRelease<window::GraphicsI> g(canvas->getGraphics());
    // A null region means no area filter, so the order must match the full draw above.
    table->drawChildSprites(g, nullptr);
    EXPECT_EQ(log, all) << "without a region every child takes part";
}

TEST_F(TableOrder, OnlyChildrenMeetingTheAreaTakePartAndAHiddenTableDrawsNothing) {
    const RectangleNM left(0, 0, 60, 100);
    // Both children at x = 70 drop out, along with their shadows. The rest keep the same
    // three-layer order.
    EXPECT_EQ(draw(&left), (DrawLog{"tile", "loose", "gadget", "shadow lifted A", "shadow lifted B",
                                    "lifted A", "lifted B"}));
    const RectangleNM corner(0, 0, 4, 4);
    // Only children placed at (0, 0) meet a 4 x 4 corner. "loose" at (5, 5) does not, and the
    // lifted piece still gets its shadow.
    EXPECT_EQ(draw(&corner), (DrawLog{"tile", "shadow lifted A", "lifted A"}));

    table->show(false);
    // The hide must be settled by a frame before drawChildSprites sees it.
    settle(*table);
    log.clear();
    TRelease<window::GraphicsI> g(canvas->getGraphics());
    table->drawChildSprites(g, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(TableOrder, APieceAnswersToItsTypeHoweverTheNameComes) {
    sprite::SpriteBase* piece = table->elementAt(0);
    const std::string copied = PieceSprite::type();
    // The copied string checks that matching goes by content, not by the pointer. The lower-case
    // name checks that case is ignored. The base class names answer true. A prefix, an extended
    // name and an unrelated type answer false.
    const struct {
        const char* name;
        bool answer;
    } cases[] = {
        {PieceSprite::type(), true}, {copied.c_str(), true},  {"piecesprite", true},
        {"AnimateSprite", true},     {"Sprite", true},        {"ThumbnailSprite", false},
        {"PieceSprit", false},       {"PieceSpriteX", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(piece->typeof(c.name), c.answer) << c.name;
}

// --- The reference picture ---

namespace {

// A reference picture showing a picture of its own in place of the
// puzzle's.
class OwnPicture : public PictureSprite {
public:
    using PictureSprite::PictureSprite;
    // Not owned by the sprite; each test holds the image with TRelease. Left null, it stands for a
    // puzzle with no picture.
    Image* shown = nullptr;

protected:
    Image* puzzlePicture() override { return shown; }
};

} // namespace

class ReferencePicture : public testsupport::GameMedia {
protected:
    void SetUp() override {
        GameMedia::SetUp();
        // If loading the media failed fatally, nothing else is built. TearDown therefore checks
        // each pointer before releasing it.
        if (HasFatalFailure()) return;
        user = new screen_test::MemoryUser();
        canvas = new TestCanvas(800, 600, user);
        sprite = new OwnPicture(images[94], images[93]);
        sprite->setPosition(30, 40);
        sprite->show(true);
    }
    void TearDown() override {
        if (sprite) sprite->release();
        if (canvas) canvas->release();
        if (user) user->release();
        GameMedia::TearDown();
    }

    int press(int x, int y) {
        TRelease<Event> e(mouse(*canvas, Event::MOUSE_DOWN, x, y));
        // Returns mouseDown's result code: a kResult value, or 0 for a miss.
        return sprite->mouseDown(e);
    }
    // A press on the middle of a button, in canvas coordinates.
    int pressOn(sprite::Sprite& button) {
        // Button positions are relative to the reference picture, so the picture's own position is
        // added to get canvas coordinates.
        return press(sprite->getX() + button.getX() + button.getWidth() / 2,
                     sprite->getY() + button.getY() + button.getHeight() / 2);
    }

    screen_test::MemoryUser* user = nullptr;
    TestCanvas* canvas = nullptr;
    OwnPicture* sprite = nullptr;
};

// Shown at most 92 pixels high per size step, never enlarged; the size
// button steps 2, 3, 1, 2.
TEST_F(ReferencePicture, TheSizeButtonCyclesTheHeights) {
    // Each step allows 92 more pixels of height, up to the picture's own height. For 400 x 600,
    // step 2 gives 184 and step 3 gives 276. For 200 x 150, step 2 would be 184, so it stays at
    // 150.
    struct Case {
        int width;
        int height;
        int heights[4]; // at steps 2, 3, 1, 2
    };
    const Case cases[] = {
        {400, 600, {184, 276, 92, 184}},
        {200, 150, {150, 150, 92, 150}},
        {50, 92, {92, 92, 92, 92}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TRelease<Image> picture(patternImage(c.width, c.height));
        sprite->shown = picture;
        sprite->setupImage();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The first pass checks the state right after setupImage, and each later pass first
            // presses the size button once. Three presses therefore go 2, 3, 1 and back to 2.
            if (i > 0) {
                const int clicks = canvas->clicks();
                EXPECT_EQ(pressOn(*sprite->sizeButton()), PictureSprite::kResultSize);
                // Each press on the size button adds exactly one click on the canvas.
                EXPECT_EQ(canvas->clicks(), clicks + 1);
            }
            const int h = c.heights[i];
            // Width keeps the aspect ratio, rounded to nearest. For example, 400 * (184 / 600) =
            // 122.67, which rounds to 123.
            const int w = static_cast<int>(c.width * double(float(h) / float(c.height)) + 0.5);
            EXPECT_EQ(sprite->picture()->getHeight(), h);
            // An unscaled picture keeps its exact width, so no rounding applies.
            EXPECT_EQ(sprite->picture()->getWidth(), h == c.height ? c.width : w);
            EXPECT_EQ(sprite->getHeight(), h + 4) << "a 2-pixel frame on every side";
            EXPECT_EQ(sprite->getWidth(), sprite->picture()->getWidth() + 4);
            sprite::ButtonSprite* close = sprite->closeButton();
            // The close button sits in the top-right corner: its right edge meets the sprite's
            // right edge at y = 0.
            EXPECT_EQ(close->getX() + close->getWidth(), sprite->getWidth());
            EXPECT_EQ(close->getY(), 0);
        }
    }
    EXPECT_EQ(sprite->getSizeStep(), 2);
}

TEST_F(ReferencePicture, PressesAnswerSizeCloseDragOrNothing) {
    TRelease<Image> picture(patternImage(300, 200));
    sprite->shown = picture;
    sprite->setupImage();
    // The picture is inset by the 2-pixel frame.
    EXPECT_EQ(sprite->picture()->getX(), 2);
    EXPECT_EQ(sprite->picture()->getY(), 2);

    EXPECT_EQ(pressOn(*sprite->closeButton()), PictureSprite::kResultClose);
    EXPECT_EQ(canvas->clicks(), 1);
    // A press on the picture's middle, away from both buttons, starts a drag and also counts as a
    // click.
    EXPECT_EQ(
        press(sprite->getX() + sprite->getWidth() / 2, sprite->getY() + sprite->getHeight() / 2),
        PictureSprite::kResultDrag);
    EXPECT_EQ(canvas->clicks(), 2);
    // One pixel past either side of the sprite gives 0.
    EXPECT_EQ(press(sprite->getX() + sprite->getWidth() + 1, sprite->getY()), 0);
    EXPECT_EQ(press(sprite->getX() - 1, sprite->getY()), 0);
    EXPECT_EQ(canvas->clicks(), 2) << "a miss is silent";

    // Hover: over a button's opaque pixel, the button highlights.
    const util::RectangleNM r(*sprite->closeButton()->getBounding());
    // A negative x would mean no opaque pixel was found on the button, so the test stops there.
    const util::Point over = screen_test::opaquePoint(*sprite->closeButton());
    ASSERT_GE(over.x, 0);
    TRelease<Event> move(
        mouse(*canvas, Event::MOUSE_MOVE, sprite->getX() + over.x, sprite->getY() + over.y));
    EXPECT_TRUE(sprite->mouseMove(move));
    // Frame 1 is the highlighted look and frame 0 the normal one.
    EXPECT_EQ(sprite->closeButton()->getFrame(), 1);
    TRelease<Event> away(
        mouse(*canvas, Event::MOUSE_MOVE, sprite->getX() + r.x - 5, sprite->getY() + 30));
    EXPECT_FALSE(sprite->mouseMove(away));
    EXPECT_EQ(sprite->closeButton()->getFrame(), 0);
}

TEST_F(ReferencePicture, WithoutAPuzzlePictureNothingChanges) {
    const int w = sprite->getWidth();
    // shown is still null here, so setupImage must leave both the sprite's size and the empty
    // picture alone.
    sprite->setupImage();
    EXPECT_EQ(sprite->getWidth(), w);
    EXPECT_EQ(sprite->picture()->getWidth(), 0);
}

// --- The magnifier ---

namespace {

// Where the centre of the magnified copy of source pixel (sx, sy) lies in
// the whole square of a magnifier at (x, y).
int squareSpot(int centre, int radius, int zoom, int s) {
    // The square's left edge lies at centre - radius * zoom. Source column s lies s - (centre -
    // radius) columns into the read area, and each column is zoom pixels wide. Adding zoom / 2
    // hits its middle. For centre 5, radius 10, zoom 3: s = 5 gives 6, and s = 0 gives -10, which
    // is off the image.
    return centre - radius * zoom + (s - (centre - radius)) * zoom + zoom / 2;
}

void drawInto(Image& image, sprite::Sprite& s) {
    // The sprite draws onto the same image it reads, as the magnifier tests rely on.
    TRelease<window::GraphicsI> g(image.getGraphics());
    s.drawSprite(*g);
    g->dispose();
}

} // namespace

// Two tables alike but for the ground, one keeping it composed and one
// drawing its tiles as children, each through the same repaint area onto
// pictures holding the same leftovers: after every change of a tile, they
// must come out the same.
class TableGround : public testing::Test {
protected:
    struct Table {
        BackgroundSprite* table = nullptr;
        sprite::TiledSprite* color = nullptr;
        sprite::TiledSprite* pattern = nullptr;
        Image* picture = nullptr;
    };

    void SetUp() override {
        tiles[0] = translucentTile(13, 7, 0);
        tiles[1] = translucentTile(9, 11, 5);
        for (Table& t : tables) {
            t.table = new BackgroundSprite(kWidth, kHeight);
            t.color = new sprite::TiledSprite(kWidth, kHeight, nullptr, 0, 0, 0, 0);
            t.color->setColor(window::Color(0x336699));
            // The pattern tile starts at offset (-3, -2), so the tiling does not line up with the
            // table's corner.
            t.pattern = new sprite::TiledSprite(kWidth, kHeight, tiles[0], -3, -2, 0, 0);
            t.table->add(t.color);
            t.table->add(t.pattern);
            // Something above the ground, which stays above it.
            auto* gadget = new sprite::Sprite();
            gadget->setImage(tiles[1]);
            gadget->setPosition(20, 10);
            addChild(*t.table, gadget);
            t.picture = new Image(kWidth, kHeight, 1, true);
        }
        // Only the first table keeps its ground composed; the second draws the same two tiles as
        // ordinary children, which is the reference result.
        tables[0].table->setGround(tables[0].color, tables[0].pattern);
    }
    void TearDown() override {
        for (Table& t : tables) {
            t.color->release();
            t.pattern->release();
            t.table->release();
            t.picture->release();
        }
        for (Image* tile : tiles)
            tile->release();
    }

    // A tile whose alpha runs through every value, off by shift.
    static Image* translucentTile(int w, int h, int shift) {
        auto* image = new Image(w, h, 1, false);
        image->setHasAlpha(true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha varies from pixel to pixel and with shift, so the two tiles blend
                // differently and partial alpha is exercised.
                const uint32_t a = uint32_t((x * 37 + y * 91 + shift * 13) % 256);
                pixel(*image, x, y) = a << 24 | uint32_t(x * 19 % 256) << 16 |
                                      uint32_t(y * 23 % 256) << 8 | uint32_t(shift * 40);
            }
        return image;
    }

    // Both tables after the same change, drawn through an area of a few
    // rectangles (or whole) over the same leftovers, into pictures of the
    // kind the canvas draws into (system) or into plain pixels.
    void drawBoth(const std::function<void(Table&)>& change, bool whole, bool system) {
        for (Table& t : tables) {
            // Changes build on each other: every step is applied again on each of the four passes,
            // so repeating a change must leave the same state.
            change(t);
            t.picture->release();
            // A fresh picture on every pass, of the kind asked for, so nothing kept from an
            // earlier draw can hide a difference.
            t.picture = new Image(kWidth, kHeight, 1, system);
            for (sprite::Sprite* s :
                 {static_cast<sprite::Sprite*>(t.table), static_cast<sprite::Sprite*>(t.color),
                  static_cast<sprite::Sprite*>(t.pattern)})
                settle(*s);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    pixel(*t.picture, x, y) = 0xFF000000u | uint32_t(x * 2654435761u + y);
            TRelease<window::GraphicsI> g(t.picture->getGraphics());
            util::Region area;
            area.addRect(3, 4, 30, 20);
            area.addRect(40, 30, 51, 25);
            area.addRect(10, 50, 7, 9);
            // The three rectangles do not overlap. When drawn whole, the clip is not set at all.
            if (!whole) g->clipRgn(area);
            t.table->drawSprite(*g);
            g->dispose();
        }
    }

    static constexpr int kWidth = 97;
    static constexpr int kHeight = 61;
    Table tables[2];
    Image* tiles[2] = {nullptr, nullptr};
};

TEST_F(TableGround, AKeptGroundDrawsWhatItsTilesDrawThroughEveryChange) {
    const struct {
        const char* what;
        std::function<void(Table&)> change;
    } steps[] = {
        {"as made", [](Table&) {}},
        {"another colour", [](Table& t) { t.color->setColor(window::Color(0xC08030)); }},
        {"another pattern", [this](Table& t) { t.pattern->setImage(tiles[1]); }},
        {"the pattern moved", [](Table& t) { t.pattern->setOffset(2, -5); }},
        {"no pattern", [](Table& t) { t.pattern->show(false); }},
        {"the first pattern again",
         [this](Table& t) {
             t.pattern->setImage(tiles[0]);
             t.pattern->show(true);
         }},
        {"another size",
         [](Table& t) {
             // The table and both tiles shrink together, so the ground still fills the table.
             t.table->setSize(kWidth - 10, kHeight - 6);
             t.color->setSize(kWidth - 10, kHeight - 6);
             t.pattern->setSize(kWidth - 10, kHeight - 6);
         }},
        {"a tile larger than the table", [](Table& t) { t.pattern->setSize(kWidth, kHeight); }},
        {"the pattern faded", [](Table& t) { t.pattern->setColorBalance(90, 128, 128, 128); }},
    };
    for (const auto& step : steps) {
        for (bool whole : {false, true}) {
            for (bool system : {true, false}) {
                drawBoth(step.change, whole, system);
                EXPECT_EQ(pixelsOf(*tables[0].picture), pixelsOf(*tables[1].picture))
                    << step.what << (whole ? ", drawn whole" : ", through an area")
                    << (system ? "" : ", into plain pixels");
            }
        }
    }
}

TEST(Magnifier, NearTheCornerEachPartKeepsItsPlaceInTheSquare) {
    TRelease<Image> image(patternImage(120, 100));
    const std::vector<uint32_t> before = pixelsOf(*image);
    auto source = [&](int x, int y) { return before[size_t(y) * 120 + size_t(x)]; };
    TRelease<ZoomSprite> zoom(new ZoomSprite());
    // With the centre at (5, 6) and radius 10, the magnified square reaches 25 pixels past the
    // top-left corner, so most of it lies off the image.
    const int cx = 5, cy = 6, radius = 10, factor = 3;
    zoom->setPosition(cx, cy);
    zoom->setSize(radius, factor);
    drawInto(*image, *zoom);

    // Source pixels from (0, 0) to the square's far side, each shown where
    // the whole square would show it.
    for (int sy = 0; sy < cy + radius; ++sy) {
        for (int sx = 0; sx < cx + radius; ++sx) {
            const int px = squareSpot(cx, radius, factor, sx);
            const int py = squareSpot(cy, radius, factor, sy);
            // Spots that fall off the image cannot be checked and are skipped.
            if (px < 0 || py < 0) continue;
            ASSERT_EQ(pixel(*image, px, py), source(sx, sy)) << sx << ", " << sy;
        }
    }
    // The frame runs along the visible part's far edges, and no further.
    const int far = cx - radius * factor + 2 * radius * factor;
    for (int y = 0; y < far; y += 7) {
        EXPECT_EQ(pixel(*image, far, y), 0xFF000000u);
        EXPECT_EQ(pixel(*image, far + 1, y), 0xFF000000u);
        EXPECT_EQ(pixel(*image, far + 2, y), source(far + 2, y));
    }
}

TEST(Magnifier, TinySizesDrawNothingOrAtLeastACopy) {
    TRelease<Image> image(patternImage(80, 80));
    const std::vector<uint32_t> before = pixelsOf(*image);
    TRelease<ZoomSprite> zoom(new ZoomSprite());
    zoom->setPosition(40, 40);

    // Radius 1 must leave every pixel as it was.
    zoom->setSize(1, 3);
    drawInto(*image, *zoom);
    EXPECT_EQ(pixelsOf(*image), before) << "radius 1 draws nothing";

    zoom->setSize(10, 3);
    zoom->show(false);
    // The hide needs a frame to take effect.
    settle(*zoom);
    drawInto(*image, *zoom);
    EXPECT_EQ(pixelsOf(*image), before) << "hidden";

    // A magnification of 0 is taken as 1: the square is copied in place,
    // framed.
    zoom->show(true);
    zoom->setSize(10, 0);
    settle(*zoom);
    EXPECT_EQ(zoom->getZoom(), 1);
    // A 20-pixel square plus a 2-pixel frame on each side: 24 wide, from x 28 to 51.
    EXPECT_EQ(zoom->getBounding()->width, 24);
    drawInto(*image, *zoom);
    // At zoom 1 each pixel inside the square is copied to its own place.
    EXPECT_EQ(pixel(*image, 33, 47), before[47 * 80 + 33]);
    // Column 29 is the left frame and 51 the right; 52 lies outside the bounding and is untouched.
    EXPECT_EQ(pixel(*image, 29, 40), 0xFF000000u);
    EXPECT_EQ(pixel(*image, 51, 40), 0xFF000000u);
    EXPECT_EQ(pixel(*image, 52, 40), before[40 * 80 + 52]);
}

// A change of a few pixels under the magnified square, but outside the
// square it reads, repaints the whole square from the layers beneath, so
// the magnifier reads the table, not its own picture of the last update.
TEST(Magnifier, NeverMagnifiesItsOwnEarlierPicture) {
    TRelease<Image> screen(new Image(200, 200, 1, false));
    TRelease<Image> patternPicture(patternImage(200, 200));
    TRelease<sprite::Sprite> table(new sprite::Sprite());
    table->setImage(patternPicture);
    TRelease<ZoomSprite> zoom(new ZoomSprite());
    zoom->setPosition(100, 100);
    zoom->setSize(10, 3);

    // One screen update: the frame's dirty area, then the two layers drawn
    // into it.
    auto update = [&]() {
        RectangleNM rect;
        util::Region region;
        // Both sprites add their dirty areas to one region, which then clips the drawing of both
        // layers.
        table->nextFrame(0, rect, region);
        zoom->nextFrame(0, rect, region);
        TRelease<window::GraphicsI> g(screen->getGraphics());
        g->clipRgn(region);
        table->drawSprite(*g);
        zoom->drawSprite(*g);
        g->dispose();
    };
    RectangleNM all(0, 0, 200, 200);
    // Marks the whole screen dirty for the first update.
    table->addToBounding(all);
    update();
    const std::vector<uint32_t> first = pixelsOf(*screen);
    // Source pixel 95 maps to 100 - 30 + 5 * 3 + 1 = 86 on both axes, so the first update shows
    // the table magnified.
    ASSERT_EQ(pixel(*screen, squareSpot(100, 10, 3, 95), squareSpot(100, 10, 3, 95)),
              pixel(*patternPicture, 95, 95));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // (120, 120) to (125, 125) lies inside the square drawn from 70 to 129, but outside the 90
        // to 109 area it reads. Three rounds would expose any drift if the magnifier read its own
        // output.
        RectangleNM corner(120, 120, 6, 6);
        table->addToBounding(corner);
        update();
        EXPECT_EQ(pixelsOf(*screen), first);
    }
}

// --- The push-away ring ---

TEST(PushAwayRing, BandsAroundTheCircleOfRadiusSizeLessOne) {
    constexpr uint32_t ground = 0xFF204060u;
    TRelease<Image> image(new Image(60, 60, 1, false));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            pixel(*image, x, y) = ground;
    TRelease<CircleSprite> ring(new CircleSprite());
    ring->setPosition(30, 30);

    // A size of 1 gives radius 0, which draws nothing.
    ring->setSize(1);
    drawInto(*image, *ring);
    EXPECT_EQ(pixel(*image, 31, 30), ground) << "size 1 draws nothing";

    // R 9, t 12: distance 9 is solid, 10 (d 19) the first faint band, 11
    // (d 40) beyond the bands.
    ring->setSize(10);
    // 24 = two times (radius 9 + 3 band pixels), under the comment's figures.
    EXPECT_EQ(ring->getBounding()->width, 24);
    drawInto(*image, *ring);
    const uint32_t solid = 0xff9999ffu;
    // The bands blend the same colour over the ground at two lower alphas.
    const uint32_t faint = window::GraphicsI::blendPixel(ground, 0x3f9999ffu);
    const uint32_t fainter = window::GraphicsI::blendPixel(ground, 0x1f9999ffu);
    struct Case {
        int x, y;
        uint32_t expected;
    };
    // (39, 30) and (30, 21) lie at distance 9, which is solid. (40, 30) and (30, 40) lie at
    // distance 10, the faint band. (41, 30) and (19, 30) lie at distance 11, outside the bands.
    // (23, 30) lies at distance 7, a fainter band inside the circle. The centre stays ground.
    const Case cases[] = {
        {39, 30, solid},  {30, 21, solid},  {40, 30, faint},   {30, 40, faint},
        {41, 30, ground}, {19, 30, ground}, {23, 30, fainter}, {30, 30, ground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(pixel(*image, c.x, c.y), c.expected);
    }
}

// The ring blends over what is there, so it keeps to the rectangles of the
// clip: a pixel between two changed areas, which nothing beneath repaints,
// is left alone.
TEST(PushAwayRing, KeepsToTheClipsRectangles) {
    constexpr uint32_t ground = 0xFF000000u;
    TRelease<Image> image(new Image(60, 60, 1, false));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            pixel(*image, x, y) = ground;
    TRelease<CircleSprite> ring(new CircleSprite());
    ring->setPosition(30, 30);
    ring->setSize(10);
    util::Region area;
    // The two 4 x 4 rectangles cover x 38 to 41 and 19 to 22 around y = 30, each holding one solid
    // pixel at distance 9.
    area.addRect(38, 28, 4, 4);
    area.addRect(19, 28, 4, 4);
    TRelease<window::GraphicsI> g(image->getGraphics());
    g->clipRgn(area);
    ring->drawSprite(*g);
    g->dispose();
    EXPECT_EQ(pixel(*image, 39, 30), 0xff9999ffu);
    EXPECT_EQ(pixel(*image, 21, 30), 0xff9999ffu);
    // (23, 30) lies in the region's overall bounds but in neither rectangle, so its fainter band
    // must not be drawn.
    EXPECT_EQ(pixel(*image, 23, 30), ground) << "inside the clip's bounds, outside its rectangles";
    EXPECT_EQ(pixel(*image, 30, 21), ground);
}
