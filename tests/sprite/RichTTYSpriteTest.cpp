// SPDX-License-Identifier: MIT
#include "sprite/RichTTYSprite.h"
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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using lang::TRelease;
using sprite::RichTTYSprite;
using window::Color;

using sprite_test::pixel;

namespace {

// Reaches the console's own counts, as a subclass may.
class Console : public RichTTYSprite {
public:
    using RichTTYSprite::RichTTYSprite;
    // Rows that fit on screen; the face tests expect (height - 4) / line height, but never fewer
    // than one.
    int rows() const { return m_rows; }
    int lineHeight() const { return m_lineHeight; }
    // Every line kept, history included. Without history this matches rows(); with history it
    // grows up to 251 in the scroll tests.
    int stored() const { return m_lines.size(); }
    // Index of the row being written, counted within the visible rows and not within everything
    // stored.
    int cursorRow() const { return m_cursorRow; }
    // Colour bits set by the last `c or `C command. They stay zero until a complete colour command
    // is read.
    int curColor() const { return m_curColor; }
    // True only when a background colour was given to the constructor or to init.
    bool hasBackground() const { return m_background != nullptr; }
    // Counts from the oldest stored line. getLine counts from the first visible row, and the
    // visible rows are the last ones stored.
    lang::IntArray* storedLine(int i) { return static_cast<lang::IntArray*>(m_lines.elementAt(i)); }
};

// Consoles are given these colours by address, so they live at file scope and outlast every
// console made here.
Color black(0, 0, 0);
Color white(255, 255, 255);

// A black-on-white console with history, sized after its own line height.
Console* makeConsole(int w, int rows, bool keepHistory = true) {
    // The height of 100 is only a placeholder: the 12 caps the font height, as the face tests
    // show, so the line height is known only after construction.
    auto* c = new Console(w, 100, 12, &black, &white, keepHistory);
    // Four pixels of margin plus whole rows. For example, 3 rows at a line height of 11 give 37,
    // and (37 - 4) / 11 is 3 rows again.
    c->setSize(w, 4 + rows * c->lineHeight());
    return c;
}

// Measures with the plain face (style 0), which the wrap tests use to size a box so a given text
// just fits.
int widthOf(RichTTYSprite& c, const char* text) {
    TRelease<window::FontMetrics> metrics(c.getFont(0)->getFontMetrics());
    return metrics->stringWidth(text);
}

// A null line reads as "(none)", so a missing row cannot pass for an empty one.
std::string textOf(const lang::IntArray* line) {
    std::string text;
    if (!line) return "(none)";
    // A cell keeps its character in bits 0-7. A full line has no zero cell, so the length also
    // bounds the loop.
    for (int i = 0; i < line->length && (*line)[i] != 0; ++i)
        text += static_cast<char>((*line)[i] & 0xFF);
    return text;
}

// Only the visible rows are read, and trailing empty rows are dropped so an expectation lists just
// the rows written.
std::vector<std::string> rowsOf(Console& c) {
    std::vector<std::string> rows;
    for (int y = 0; y < c.rows(); ++y)
        rows.push_back(textOf(c.getLine(y)));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Appends from a heap block of exactly the text and its terminator, so that
// AddressSanitizer sees any read past the end.
void appendExact(RichTTYSprite& c, const std::string& text) {
    std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
    // The copy includes the terminator. The block is freed only on return, after appendText has
    // run.
    std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    c.appendText(lang::String(bytes.get(), 1));
}


} // namespace

// Each case writes markup into a fresh console, then checks the characters left on row 0 and the
// attribute bits of each cell.
TEST(RichTTYMarkup, CommandsBecomeCellAttributes) {
    const int plain = 0;
    const int bold = RichTTYSprite::kBold;
    const int italic = RichTTYSprite::kItalic;
    struct Case {
        const char* name;
        std::string text;
        std::string chars;
        std::vector<int> attributes; // bits 8-31 of each cell
        // Marks a command cut off by the end of the text; such a case must also leave curColor()
        // at zero.
        bool cut = false;
    } cases[] = {
        {"bold on and off", "a`bb`/bc", "abc", {plain, bold, plain}},
        {"italic and both", "`ix`by`/iz", "xyz", {italic, bold | italic, bold}},
        {"normal ends every style", "`b`ix`ny", "xy", {bold | italic, plain}},
        {"slash before other commands", "`b`/nx", "x", {plain}},
        {"literal backquote", "a``b", "a`b", {plain, plain, plain}},
        {"unknown command", "a`xb", "ab", {plain, plain}},
        {"colour, three digits", "`c00Fz", "z", {RichTTYSprite::merge(0, 0, 0, 15, false, false)}},
        {"colour, six digits", "`CF18243z", "z", {RichTTYSprite::merge(0, 15, 8, 4, false, false)}},
        {"colour with style", "`b`c8a0z", "z", {RichTTYSprite::merge(0, 8, 10, 0, true, false)}},
        {"bad digit fills only its channel",
         "`c0g0z",
         "z",
         {RichTTYSprite::merge(0, 0, 15, 0, false, false)}},
        {"control bytes are ignored", "a\tb\x01", "ab", {plain, plain}},
        {"high bytes are printable", "\xe9", "\xe9", {plain}},
        // Commands cut short by the end of the text are dropped whole.
        {"trailing backquote", "ab`", "ab", {plain, plain}, true},
        {"trailing slash", "ab`/", "ab", {plain, plain}, true},
        {"colour without digits", "ab`c", "ab", {plain, plain}, true},
        {"colour with two digits", "ab`c12", "ab", {plain, plain}, true},
        {"long colour with five digits", "ab`C12345", "ab", {plain, plain}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh console per case keeps styles and colours from leaking into the next case.
        TRelease<Console> console(makeConsole(400, 3));
        appendExact(*console, c.text);
        ASSERT_EQ(textOf(console->getLine(0)), c.chars);
        for (size_t i = 0; i < c.attributes.size(); ++i)
            EXPECT_EQ(console->getInt(static_cast<int>(i), 0) & ~0xFF, c.attributes[i]) << i;
        // A cut command leaves the colour it would have set untouched.
        if (c.cut) {
            EXPECT_EQ(console->curColor(), 0);
        }
    }
}

TEST(RichTTYMarkup, ColourPersistsAcrossClearUntilNormal) {
    TRelease<Console> console(makeConsole(400, 3));
    const int blue = RichTTYSprite::merge(0, 0, 0, 15, false, false);
    // `c00F sets the blue nibble to 15. The colour is still in force after clearText, until `n
    // ends it.
    console->appendText("`c00Fab");
    console->clearText();
    // Clearing drops any history, leaving exactly one stored line per visible row.
    EXPECT_EQ(console->stored(), console->rows());
    EXPECT_EQ(textOf(console->getLine(0)), "");
    console->appendText("x`ny");
    EXPECT_EQ(console->getInt(0, 0) & ~0xFF, blue);
    // After `n, the cell for y carries no colour or style bits.
    EXPECT_EQ(console->getInt(1, 0) & ~0xFF, 0);

    // The cell's nibbles are drawn times 16, one colour made per code.
    Color drawn = console->getColor(blue);
    // Each nibble is multiplied by 16, so F becomes 240. The character and style bits do not
    // change the colour, as the 'q' case and the case with 'z' or'd in show.
    EXPECT_EQ(drawn.getRGB(), Color(0, 0, 240).getRGB());
    EXPECT_EQ(console->getColor(RichTTYSprite::merge('q', 15, 8, 4, true, true)).getRGB(),
              Color(240, 128, 64).getRGB());
    EXPECT_EQ(console->getColor(blue | 'z').getRGB(), drawn.getRGB());
}

// Only 0-9, a-f and A-F convert. The characters just outside those ranges ('/', ':', '@', '`',
// 'g', 'G') give -1.
TEST(RichTTYMarkup, HexDigits) {
    struct Case {
        char c;
        int value;
    } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},
                 {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RichTTYSprite::hex2int(c.c), c.value) << c.c;
}

// The box is as wide as a reference text plus the 4-pixel margin, so the
// wrap points follow from the console's own metrics.
TEST(RichTTYWrap, WordsMoveWholeAndLongWordsSplit) {
    struct Case {
        const char* name;
        // A reference text: its width plus the 4-pixel margin becomes the box width, so the wrap
        // edge falls right after it.
        const char* fits;
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"word crossing the edge moves down", "aaa bbb", "aaa bbb ccc", {"aaa bbb ", "ccc"}},
        {"last character breaks: a space carries it", "aaa bbb", "aaa bbbb", {"aaa ", "bbbb "}},
        {"word longer than the row splits", "aaaa", "aaaaaaaa", {"aaaaa", "aaa"}},
        {"spaces never break", "aaa", "aaa      b", {"aaa      ", "b "}},
        {"line break code", "aaaaaaaa", "ab`lcd", {"ab", "cd"}},
        {"line feed", "aaaaaaaa", "ab\ncd", {"ab", "cd"}},
        {"carriage return code", "aaaaaaaa", "abc`rX", {"Xbc"}},
        {"carriage return", "aaaaaaaa", "abc\rX", {"Xbc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<Console> console(makeConsole(400, 5));
        // With zero-width glyphs the reference width is just the margin, and the expected wrap
        // points could not hold.
        if (widthOf(*console, "a") == 0) GTEST_SKIP() << "no font with glyphs is installed";
        // Five rows leave room for every expected row without any scrolling.
        console->setSize(widthOf(*console, c.fits) + 4, 4 + 5 * console->lineHeight());
        console->appendText(c.text);
        EXPECT_EQ(rowsOf(*console), c.rows);
    }
}

TEST(RichTTYWrap, FullLineStaysInItsCells) {
    // The box is so wide that no word ever reaches the wrap edge; only the cell count can end the
    // line.
    TRelease<Console> console(makeConsole(100000, 3));
    // Spaces never break by width, so 1024 of them fill the line to its
    // last cell, leaving no empty cell to end it.
    console->appendText(std::string(RichTTYSprite::kCols, ' ').append("xy").c_str());
    const lang::IntArray* full = console->getLine(0);
    // The full line keeps all kCols cells. The overflow "xy" goes on row 1.
    ASSERT_EQ(full->length, RichTTYSprite::kCols);
    EXPECT_EQ((*full)[RichTTYSprite::kCols - 1] & 0xFF, ' ');
    EXPECT_EQ(textOf(console->getLine(1)), "xy");

    // Cells past a line neither read nor write.
    console->setInt(RichTTYSprite::kCols, 0, 'z');
    console->setInt(-1, 0, 'z');
    console->setInt(0, 99, 'z');
    EXPECT_EQ(console->getInt(RichTTYSprite::kCols, 0), 0);
    EXPECT_EQ(console->getInt(0, -99), 0);
    EXPECT_EQ(console->getLine(console->rows()), nullptr);

    // A full line of ink is drawn and trimmed within its cells.
    for (int x = 0; x < RichTTYSprite::kCols; ++x)
        console->setChar(x, 0, 'W');
    // Ending a line that is already full keeps its length at kCols, since it has no empty cell to
    // trim to.
    console->endLine(0);
    EXPECT_EQ(console->getLine(0)->length, RichTTYSprite::kCols);
    TRelease<window::Image> target(new window::Image(64, 64, 1, true));
    TRelease<window::GraphicsI> g(target->getGraphics());
    // Nothing is asserted about the pixels: drawing a full line must simply stay within its cells.
    console->drawSprite(*g);
}

TEST(RichTTYWrap, FinishedLinesAreTrimmed) {
    TRelease<Console> console(makeConsole(400, 3));
    console->appendText("abc`ldef");
    // Row 0 ended at the line break and was trimmed to "abc" plus a zero cell. Row 1 is still
    // being written and keeps every cell.
    EXPECT_EQ(console->getLine(0)->length, 4); // text and its terminator
    EXPECT_EQ(console->getLine(1)->length, RichTTYSprite::kCols);
}

// Each case writes the lines "0", "1", ... separated by line breaks into a
// console of 3 rows.
TEST(RichTTYScroll, LinesScrollOutOrStayAsHistory) {
    struct Case {
        bool keepHistory;
        int lines;
        int stored;
        const char* oldest;
        const char* newest;
    } cases[] = {
        {false, 3, 3, "0", "2"},      {false, 4, 3, "1", "3"},       {false, 300, 3, "297", "299"},
        {true, 3, 3, "0", "2"},       {true, 4, 4, "0", "3"},        {true, 251, 251, "0", "250"},
        {true, 252, 251, "1", "251"}, {true, 300, 251, "49", "299"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "history " << c.keepHistory << ", " << c.lines << " lines");
        TRelease<Console> console(makeConsole(400, 3, c.keepHistory));
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += (i ? "`l" : "") + std::to_string(i);
        console->appendText(text.c_str());
        EXPECT_EQ(console->stored(), c.stored);
        // The desired height covers every stored line plus the 4-pixel margin, so it grows with
        // the history.
        EXPECT_EQ(console->getYDesired(), c.stored * console->lineHeight() + 4);
        EXPECT_EQ(textOf(console->storedLine(0)), c.oldest);
        EXPECT_EQ(textOf(console->storedLine(c.stored - 1)), c.newest);
        // The cursor writes in the last rows of what is stored.
        EXPECT_EQ(console->cursorRow(), std::min(c.lines, console->rows()) - 1);
        EXPECT_EQ(textOf(console->getLine(console->cursorRow())), c.newest);
    }
}

// "x", a line break, then a word that crosses the edge of the last row: the
// word is carried down from the row above the cursor, which after a scroll
// is the row that broke. With one row there is no row above.
TEST(RichTTYScroll, WordCarriedIntoAScrolledRow) {
    struct Case {
        int rows;
        bool keepHistory;
        std::vector<std::string> stored;
    } cases[] = {
        {2, false, {"aaa bbb ", "ccc"}},
        {2, true, {"x", "aaa bbb ", "ccc"}},
        {1, false, {"cc"}},
        {1, true, {"x", "aaa bbb c", "cc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, history " << c.keepHistory);
        TRelease<Console> console(makeConsole(400, c.rows, c.keepHistory));
        if (widthOf(*console, "a") == 0) GTEST_SKIP() << "no font with glyphs is installed";
        // The box fits exactly "aaa bbb", so " ccc" crosses the edge of the last row.
        console->setSize(widthOf(*console, "aaa bbb") + 4, 4 + c.rows * console->lineHeight());
        console->appendText("x`laaa bbb ccc");
        std::vector<std::string> stored;
        // Reads every stored line from the oldest, so rows already scrolled into history are
        // compared as well.
        for (int i = 0; i < console->stored(); ++i)
            stored.push_back(textOf(console->storedLine(i)));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(RichTTYFaces, LargestSizeWhoseHeightFits) {
    for (int most : {9, 10, 12, 13, 15, 16, 20, 30}) {
        SCOPED_TRACE(most);
        // A null background and no history; only the font choice and the row count are checked.
        TRelease<Console> console(new Console(200, 40, most, &black, nullptr, false));
        const int size = console->getFont(0)->getSize();
        auto heightAt = [](int s) {
            // The expected heights come from Verdana at each size, so the console's face is
            // assumed to be Verdana as well.
            TRelease<window::Font> font(new window::Font("Verdana", 0, s, 0, 0, 0));
            TRelease<window::FontMetrics> metrics(font->getFontMetrics());
            return metrics->getHeight();
        };
        EXPECT_LE(heightAt(size), most);
        // Every larger size up to the cap must be too tall, which proves the chosen size is the
        // largest that fits.
        for (int larger = size + 1; larger <= most; ++larger)
            EXPECT_GT(heightAt(larger), most) << larger;
        for (int style = 0; style < 4; ++style) {
            // The style sits in bits 16-17 of a cell. All four faces share one size, and each
            // face's style equals its index.
            window::Font* face = console->getFont(style << 16);
            EXPECT_EQ(face->getSize(), size);
            EXPECT_EQ(face->getStyle(), style);
        }
        TRelease<window::FontMetrics> metrics(console->getFont(0)->getFontMetrics());
        // The line height is ascent plus descent, and not the font's getHeight.
        EXPECT_EQ(console->lineHeight(), metrics->getAscent() + metrics->getDescent());
        EXPECT_EQ(console->rows(), std::max(36 / console->lineHeight(), 1));
    }
}

// No size fits: the search stops at the smallest real size instead of size
// 0, which the font layer would take for its usual, far taller size.
TEST(RichTTYFaces, NothingFitsGivesTheSmallestSize) {
    for (int most : {1, 0, -5}) {
        SCOPED_TRACE(most);
        TRelease<Console> console(new Console(200, 2, most, &black, &white, false));
        // Even a cap of zero or below picks size 1 and never 0.
        EXPECT_EQ(console->getFont(0)->getSize(), 1);
        EXPECT_GE(console->lineHeight(), 1);
        // A height of 2 leaves a negative space under the 4-pixel margin, yet one row is still
        // kept.
        EXPECT_EQ(console->rows(), 1);
        console->appendText("hello world, hello again");
        EXPECT_GT(console->getYDesired(), 4);
    }
}

TEST(RichTTYFrame, ResizeClearsAndMarksBothBoxes) {
    TRelease<Console> console(makeConsole(100, 3));
    console->setPosition(10, 20);
    console->appendText("one`ltwo");
    util::RectangleNM rect;
    util::Region region;
    // This first frame takes the marks left by construction and by the text, so the next frame
    // reports only the resize.
    console->nextFrame(0, rect, region);

    console->setSize(60, 200);
    util::RectangleNM after;
    // The report is the union of the old box (100 wide) and the new one (200 high), placed at the
    // sprite's position.
    EXPECT_TRUE(console->nextFrame(1, after, region));
    EXPECT_EQ(after.x, 10);
    EXPECT_EQ(after.y, 20);
    EXPECT_EQ(after.width, 100);
    EXPECT_EQ(after.height, 200);
    EXPECT_EQ(console->rows(), 196 / console->lineHeight());
    // A resize clears the text and the history, leaving one empty line per row.
    EXPECT_EQ(console->stored(), console->rows());
    EXPECT_EQ(rowsOf(*console), std::vector<std::string>{});

    // The box is what is reported, cut by the clip.
    util::RectangleNM clip(0, 0, 40, 30);
    console->setClip(&clip);
    util::RectangleNM* box = console->getBounding();
    EXPECT_EQ(box->x, 10);
    // The clip ends at x 40 and y 30, so the box at (10, 20) is cut to 30 by 10.
    EXPECT_EQ(box->width, 30);
    EXPECT_EQ(box->height, 10);
}

TEST(RichTTYDraw, RunsInTheirColoursInsideTheBox) {
    TRelease<Console> console(makeConsole(60, 2));
    if (widthOf(*console, "a") == 0) GTEST_SKIP() << "no font with glyphs is installed";
    console->setPosition(10, 10);
    // The long word's last letter stays past the wrap edge, beyond the box.
    console->appendText("HH`c00FHH`lWWWWWWWWWWWWWWWWWWWW");
    util::RectangleNM rect;
    util::Region region;
    console->nextFrame(0, rect, region);

    // Green never appears in the console's colours, so any pixel still green was not drawn.
    const uint32_t outside = 0xFF00FF00u;
    const int w = 120;
    const int h = 80;
    TRelease<window::Image> target(new window::Image(w, h, 1, true));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixel(*target, x, y) = outside;
    TRelease<window::GraphicsI> g(target->getGraphics());
    console->drawSprite(*g);

    const int right = 10 + console->getWidth();
    const int bottom = 10 + console->getHeight();
    int black = 0;
    int blue = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(*target, x, y);
            const bool inside = x >= 10 && x < right && y >= 10 && y < bottom;
            if (!inside) {
                // The box bounds every drawn pixel, including the part of the long word past the
                // wrap edge.
                ASSERT_EQ(p, outside) << x << "," << y;
                continue;
            }
            // Inside the box every pixel is covered, at least by the white background.
            ASSERT_NE(p, outside) << x << "," << y;
            // Glyph stems cover most of a pixel: near-black greys, and blues
            // over grey, drawn over the white box. The default colour starts
            // the first run, even though black's colour bits are all 0.
            const uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
            // A dark grey counts as black ink. Dark red and green with a strong blue count as blue
            // ink.
            if (r == gr && r < 0x40 && b == r) ++black;
            if (r == gr && r < 0x40 && b >= 0xE0) ++blue;
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(blue, 0);
}

TEST(RichTTYClass, RegisteredBlankAndDataDriven) {
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("RichTTYSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    // The lowercase name also matches, so typeof ignores case for these names.
    for (const char* name : {"richttysprite", "Sprite", "SpriteBase", "Object"})
        EXPECT_TRUE(made->typeof(name)) << name;
    EXPECT_FALSE(made->typeof("TextSprite"));

    // Blank until made: writing, sizing and drawing do nothing.
    auto* blank = static_cast<RichTTYSprite*>(static_cast<lang::Object*>(made));
    blank->appendText("text`b");
    blank->out('x');
    blank->setSize(100, 50);
    // A blank console still reports its 4-pixel margin as its desired height.
    EXPECT_EQ(blank->getYDesired(), 4);
    EXPECT_EQ(blank->getLine(0), nullptr);
    EXPECT_EQ(blank->getFont(0), nullptr);
    TRelease<window::Image> target(new window::Image(8, 8, 1, true));
    TRelease<window::GraphicsI> g(target->getGraphics());
    blank->drawSprite(*g);

    struct Case {
        std::vector<int> ints;
        bool result;
        int x;
        bool made;
        bool background;
    } cases[] = {
        {{}, false, 0, false, false},
        {{5, 6, 200, 40, 12}, false, 5, false, false},
        {{5, 6, 200, 40, 12, 0xFF0000}, true, 5, true, false},
        {{5, 6, 200, 40, 12, 0xFF0000, 0xFFFFFF}, true, 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ints.size());
        TRelease<Console> console(new Console());
        TRelease<lang::IntArray> ints(new lang::IntArray(static_cast<int>(c.ints.size())));
        for (size_t i = 0; i < c.ints.size(); ++i)
            (*ints)[static_cast<int>(i)] = c.ints[i];
        // An empty image array is enough: only the ints are read here.
        window::ImageArray images;
        EXPECT_EQ(console->init(images, *ints), c.result);
        EXPECT_EQ(console->getX(), c.x);
        EXPECT_EQ(console->hasBackground(), c.background);
        if (!c.made) {
            EXPECT_EQ(console->getFont(0), nullptr);
            continue;
        }
        EXPECT_EQ(console->getWidth(), 200);
        EXPECT_EQ(console->getHeight(), 40);
        console->appendText("a");
        // A foreground of 0xFF0000 lands in the cell as colour nibbles 15, 0, 0. Black, by
        // contrast, leaves every colour bit zero.
        EXPECT_EQ(console->getInt(0, 0), RichTTYSprite::merge('a', 15, 0, 0, false, false));
    }
}
