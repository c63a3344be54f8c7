// SPDX-License-Identifier: MIT
#include "sprite/NumberSprite.h"
#include "lang/Class.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "util/Hashtable.h"
#include "util/Region.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include "SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using lang::TRelease;
using sprite::NumberSprite;
using util::RectangleNM;
using window::Image;

using sprite_test::pixel;

namespace {

constexpr int kCell = 4;
constexpr int kHeight = 2;


// A strip of solid cells kCell wide; cell i is coloured i + 1, so a drawn
// row can be read back glyph by glyph.
Image* strip(int cells) {
    auto* image = new Image(cells * kCell, kHeight, 1, false);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < cells * kCell; ++x)
            pixel(*image, x, y) = 0xFF000000u | (x / kCell + 1);
    return image;
}

char glyphOf(uint32_t argb, bool plain) {
    const int cell = static_cast<int>(argb & 0xFF) - 1;
    if (plain) return static_cast<char>('0' + cell);
    return cell < 5 ? ":-$,."[cell] : static_cast<char>('0' + cell - 5);
}

// What a sprite drew: its glyphs read left to right (an empty separator gap
// reads as a space) and the columns its ink spans.
struct Drawn {
    std::string text;
    int first = -1;
    int end = -1;
};

Drawn draw(NumberSprite& s, bool plain, int width = 160) {
    TRelease<Image> target(new Image(width, kHeight, 1, false));
    TRelease<window::GraphicsI> g(target->getGraphics());
    s.drawSprite(*g);
    Drawn d;
    for (int x = 0; x < width; ++x)
        if (pixel(*target, x, 0) != 0) {
            if (d.first < 0) d.first = x;
            d.end = x + 1;
        }
    for (int x = d.first; x >= 0 && x < d.end;) {
        const uint32_t v = pixel(*target, x, 0);
        int run = 1;
        while (x + run < d.end && pixel(*target, x + run, 0) == v)
            ++run;
        // The separators and the point take half a cell.
        const char c = v == 0 ? ' ' : glyphOf(v, plain);
        const int each = c == ' ' || c == ',' || c == '.' ? kCell / 2 : kCell;
        d.text.append(static_cast<size_t>(run / each), c);
        x += run;
    }
    return d;
}

// Reaches the measured width in half cells and the stored value.
class Probe : public NumberSprite {
public:
    using NumberSprite::NumberSprite;
    int units() const { return m_units; }
    int value() const { return m_value; }
};

// Sets the separator cells for one test and puts the decided ones back.
class Separators {
public:
    Separators(int period, int comma)
        : m_period(NumberSprite::s_nPeriodPos.load()), m_comma(NumberSprite::s_nCommaPos.load()) {
        NumberSprite::s_nPeriodPos = period;
        NumberSprite::s_nCommaPos = comma;
    }
    ~Separators() {
        NumberSprite::s_nPeriodPos = m_period;
        NumberSprite::s_nCommaPos = m_comma;
    }

private:
    int m_period;
    int m_comma;
};

// A new sprite on a strip for its mode; the caller owns it.
Probe* numberSprite(int mode) {
    auto* s = new Probe(mode);
    TRelease<Image> cells(strip(mode == NumberSprite::kPlain ? 10 : 15));
    s->setImage(cells);
    return s;
}

bool same(const RectangleNM& a, const RectangleNM& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// Every mode, sign and padding: the glyphs drawn, and a width that is
// exactly theirs (units in half cells; a cell of 4 pixels makes the width
// twice the units, and the ink starts at x with alignment 0).
TEST(NumberSpriteLayout, WidthIsWhatIsDrawn) {
    Separators separators(4, 3);
    struct Case {
        int mode;
        int padding;
        int value;
        const char* text;
        int units;
    };
    const int plain = NumberSprite::kPlain, money = NumberSprite::kMoney,
              clock = NumberSprite::kClock, separated = NumberSprite::kSeparated;
    const Case cases[] = {
        {plain, 0, 0, "0", 2},
        {plain, 0, 1234, "1234", 8},
        {plain, 3, 7, "007", 6},
        // The plain strip has no sign.
        {plain, 0, -42, "42", 4},
        {separated, 0, 0, "0", 2},
        {separated, 0, 999, "999", 6},
        {separated, 0, 1000, "1,000", 9},
        {separated, 0, 1234567, "1,234,567", 16},
        {separated, 5, 42, "00,042", 11},
        {separated, 0, -42, "-42", 6},
        {separated, 0, -1234, "-1,234", 11},
        {separated, 0, INT_MIN, "-2,147,483,648", 25},
        {money, 0, 0, "$0", 4},
        {money, 0, 5, "$.05", 7},
        {money, 0, 45, "$.45", 7},
        {money, 0, 100, "$1", 4},
        {money, 0, 12300, "$123", 8},
        {money, 0, 1234567, "$12,345.67", 18},
        // Debts are drawn like credits with a '-' in front; their widths
        // used to be counted two half cells too wide, and cents below ten
        // lost their point and zero (-5 cents showed as -$5).
        {money, 0, -5, "-$.05", 9},
        {money, 0, -45, "-$.45", 9},
        {money, 0, -1234, "-$12.34", 13},
        {money, 0, -12300, "-$123", 10},
        {money, 0, -1234567, "-$12,345.67", 20},
        // Padding counts the cents; it used to be measured narrower.
        {money, 2, 0, "$.00", 7},
        {clock, 0, 0, "0", 2},
        {clock, 0, 59, "59", 4},
        {clock, 0, 75, "1:15", 8},
        {clock, 3, 5, "0:05", 8},
        {clock, 0, 3723, "1:02:03", 14},
        {clock, 0, 359999, "99:59:59", 16},
        // A hundred hours and more keep two colons.
        {clock, 0, 360000, "100:00:00", 18},
        {clock, 7, 0, "000:00:00", 18},
        {clock, 0, -3723, "-1:02:03", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " padding " + std::to_string(c.padding) + " value " +
                     std::to_string(c.value));
        TRelease<Probe> s(numberSprite(c.mode));
        s->setPadding(c.padding);
        s->setPosition(10, 0);
        s->setNumber(c.value);
        EXPECT_EQ(s->units(), c.units);
        EXPECT_EQ(s->getNumberWidth(), c.units * kCell / 2);
        const Drawn d = draw(*s, c.mode == plain);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.first, 10);
        EXPECT_EQ(d.end, 10 + s->getNumberWidth());
    }
}

TEST(NumberSpriteLayout, SeparatorCellsFollowTheNumberFormat) {
    struct Case {
        char c;
        int period, comma;
    } cases[] = {
        {'.', 4, 4},
        {',', 3, 3},
        {' ', 4, NumberSprite::kNoCell},
        {'\xA0', 4, NumberSprite::kNoCell},
        {'\'', 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(NumberSprite::periodCell(c.c), c.period);
        EXPECT_EQ(NumberSprite::commaCell(c.c), c.comma);
    }
    // The first sprite made decided them from the user's format.
    TRelease<NumberSprite> any(new NumberSprite(0));
    char decimal[2], thousands[2];
    platform_independent::GetDecimalSeparator(decimal, 2);
    platform_independent::GetThousandsSeparator(thousands, 2);
    EXPECT_EQ(NumberSprite::s_nPeriodPos.load(), NumberSprite::periodCell(decimal[0]));
    EXPECT_EQ(NumberSprite::s_nCommaPos.load(), NumberSprite::commaCell(thousands[0]));

    struct Drawing {
        int period, comma, mode, value;
        const char* text;
    } drawings[] = {
        // A space separator leaves its half cell empty.
        {4, NumberSprite::kNoCell, NumberSprite::kSeparated, 1234567, "1 234 567"},
        // A decimal comma takes the ',' cell and the '.' groups thousands.
        {3, 4, NumberSprite::kMoney, 1234567, "$12.345,67"},
    };
    for (const Drawing& c : drawings) {
        SCOPED_TRACE(c.text);
        Separators separators(c.period, c.comma);
        TRelease<Probe> s(numberSprite(c.mode));
        s->setNumber(c.value);
        const Drawn d = draw(*s, false);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.end - d.first, s->getNumberWidth());
    }
}

TEST(NumberSpriteClock, KeepsTheSecondsItWasGiven) {
    struct Case {
        int seconds;
        int code;
    } cases[] = {
        {0, 0},
        {5, 5},
        {59, 59},
        {60, 100},
        {75, 115},
        {3599, 5959},
        {3600, 10000},
        {3723, 10203},
        {-75, -115},
        {-3723, -10203},
        {360000, 1000000},
        // Past what the code can hold the clock stops at 214747:59:59.
        {INT_MAX, 2147475959},
        {INT_MIN, -2147475959},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        TRelease<Probe> s(numberSprite(NumberSprite::kClock));
        s->setNumber(c.seconds);
        EXPECT_EQ(s->value(), c.code);
        const int kept = c.seconds == INT_MAX   ? 214747 * 3600 + 3599
                         : c.seconds == INT_MIN ? -(214747 * 3600 + 3599)
                                                : c.seconds;
        EXPECT_EQ(s->getNumber(), kept);
    }
    // Other modes keep the value as given.
    TRelease<Probe> s(numberSprite(NumberSprite::kSeparated));
    s->setNumber(3723);
    EXPECT_EQ(s->getNumber(), 3723);
}

// Padding, kerning and alignment are stored without marks; the padding
// shows neither in the width nor in the drawing before the next setNumber.
TEST(NumberSpriteLayout, PaddingWaitsForTheNextNumber) {
    TRelease<Probe> s(numberSprite(NumberSprite::kPlain));
    s->setNumber(5);
    RectangleNM rect;
    util::Region region;
    s->nextFrame(0, rect, region);
    s->setPadding(4);
    s->setKerning(1);
    s->setAlignment(2);
    RectangleNM after;
    EXPECT_FALSE(s->nextFrame(1, after, region));
    s->setAlignment(0);
    s->setKerning(0);
    EXPECT_EQ(s->units(), 2);
    EXPECT_EQ(draw(*s, true).text, "5");
    s->setNumber(5);
    EXPECT_EQ(s->units(), 8);
    EXPECT_EQ(draw(*s, true).text, "0005");
}

TEST(NumberSpriteLayout, AlignmentPlacesTheBoundingAndTheGlyphs) {
    Separators separators(4, 3);
    struct Case {
        int alignment;
        int left; // of a 26-pixel number at x = 100
    } cases[] = {{0, 100}, {1, 87}, {2, 74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        TRelease<Probe> s(numberSprite(NumberSprite::kSeparated));
        s->setAlignment(c.alignment);
        s->setPosition(100, 0);
        s->setNumber(-12345);
        ASSERT_EQ(s->getNumberWidth(), 26);
        EXPECT_TRUE(same(*s->getBounding(), RectangleNM(c.left, 0, 26, kHeight)));
        const Drawn d = draw(*s, false);
        EXPECT_EQ(d.text, "-12,345");
        EXPECT_EQ(d.first, c.left);
        EXPECT_EQ(d.end, c.left + 26);
    }
    // Any other alignment draws nothing and keeps the bounding as it was.
    TRelease<Probe> s(numberSprite(NumberSprite::kSeparated));
    s->setPosition(100, 0);
    s->setNumber(5);
    s->setAlignment(7);
    s->setNumber(123456);
    EXPECT_TRUE(same(*s->getBounding(), RectangleNM(100, 0, 4, kHeight)));
    EXPECT_EQ(draw(*s, false).first, -1);
}

TEST(NumberSpriteLayout, KerningTightensEveryGap) {
    TRelease<NumberSprite> s(new NumberSprite(NumberSprite::kPlain));
    TRelease<Image> wide(new Image(100, kHeight, 1, false));
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < kHeight; ++y)
            pixel(*wide, x, y) = 0xFF000000u | (x / 10 + 1);
    s->setImage(wide);
    s->setKerning(2);
    s->setPosition(20, 0);
    s->setNumber(1234);
    // Four cells of 10, three gaps of 2.
    EXPECT_EQ(s->getNumberWidth(), 34);
    const Drawn d = draw(*s, true);
    EXPECT_EQ(d.first, 20);
    EXPECT_EQ(d.end, 54);
}

// A new number reports the old and the new area, also when it is the same.
TEST(NumberSpriteDirty, SetNumberReportsBothAreas) {
    TRelease<Probe> s(numberSprite(NumberSprite::kSeparated));
    s->setAlignment(2);
    s->setPosition(100, 5);
    s->setNumber(7);
    RectangleNM rect;
    util::Region region;
    s->nextFrame(0, rect, region);

    RectangleNM grown;
    util::Region grownRegion;
    s->setNumber(1000);
    EXPECT_TRUE(s->nextFrame(1, grown, grownRegion));
    EXPECT_TRUE(same(grown, RectangleNM(100 - 18, 5, 18, kHeight)));

    RectangleNM again;
    util::Region againRegion;
    s->setNumber(1000);
    EXPECT_TRUE(s->nextFrame(2, again, againRegion));
    EXPECT_TRUE(same(again, RectangleNM(100 - 18, 5, 18, kHeight)));

    // Before the first number the sprite has no width and reports nothing.
    TRelease<Probe> fresh(numberSprite(NumberSprite::kSeparated));
    fresh->setPosition(3, 3);
    RectangleNM none;
    EXPECT_FALSE(fresh->nextFrame(0, none, region));
}

TEST(NumberSpriteClass, RegistryInitAndCopy) {
    ASSERT_NE(lang::Class::s_hshClasses, nullptr);
    auto* cls =
        static_cast<lang::Class*>(lang::Class::s_hshClasses->get(lang::String("NumberSprite")));
    ASSERT_NE(cls, nullptr);
    TRelease<lang::Object> made(cls->newInstance());
    EXPECT_EQ(made->refCount(), 1);
    for (const char* name : {"numbersprite", "AnimateSprite", "Sprite"})
        EXPECT_TRUE(made->typeof(name)) << name;

    // Position, alignment, value, mode (3: clock) and kerning, then the strip.
    TRelease<Probe> s(new Probe(0));
    TRelease<window::ImageArray> images(new window::ImageArray(1));
    TRelease<Image> cells(strip(15));
    (*images)[0] = static_cast<Image*>(cells);
    TRelease<lang::IntArray> ints(new lang::IntArray(6));
    const int values[] = {40, 0, 2, 1234, 3, 0};
    for (int i = 0; i < 6; ++i)
        (*ints)[i] = values[i];
    EXPECT_TRUE(s->init(*images, *ints));
    EXPECT_EQ(s->getNumber(), 1234);
    EXPECT_EQ(s->getWidth(), kCell);
    const Drawn d = draw(*s, false);
    EXPECT_EQ(d.text, "20:34");
    EXPECT_EQ(d.end, 40);

    TRelease<lang::IntArray> shortList(new lang::IntArray(1));
    EXPECT_FALSE(s->init(*images, *shortList));

    TRelease<sprite::Sprite> copied(s->copy());
    auto* twin = static_cast<NumberSprite*>(static_cast<sprite::Sprite*>(copied));
    EXPECT_TRUE(twin->typeof("NumberSprite"));
    EXPECT_EQ(twin->getNumber(), 1234);
    EXPECT_EQ(twin->getNumberWidth(), s->getNumberWidth());
    EXPECT_TRUE(same(*twin->getBounding(), *s->getBounding()));
    EXPECT_EQ(draw(*twin, false).text, "20:34");
}
