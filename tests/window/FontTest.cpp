// SPDX-License-Identifier: MIT
#include "window/Font.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/FontFace.h"
#include "platform/Port.h"
#include "platform/Surface.h"
#include "platform/Text.h"
#include "window/Color.h"
#include "window/FontMetrics.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using window::Color;
using window::Font;
using window::FontMetrics;

// Checks Color packing, equality and Mac conversion, then Font style masking and family lookup,
// then FontMetrics creation, sharing and measuring, mostly as tables of cases wrapped in
// SCOPED_TRACE so a failure names its row. Fonts are held through lang::TRelease or released by
// hand, and the metrics test counts references to show the font keeps one while each
// getFontMetrics caller gets its own. Tests that measure or draw swap the current platform::Port
// with makeCurrent or Port::Scope and put the previous one back, because apply acts only on
// whichever port is current.
TEST(Color, ConstructorsPackOpaqueWords) {
    struct Case {
        const char* name;
        Color color;
        // Packed word as getRGB reports it: alpha in the top byte, then red, green, blue;
        // Color(0x7F123456) still gives 0xFF123456, so a given top byte is replaced by opaque
        // alpha, while the default colour stays all zero.
        unsigned int rgb;
        int red, green, blue;
    } cases[] = {
        {"default", Color(), 0x00000000u, 0, 0, 0},
        {"rgb", Color(0x123456), 0xFF123456u, 0x12, 0x34, 0x56},
        {"rgb with alpha", Color(0x7F123456), 0xFF123456u, 0x12, 0x34, 0x56},
        {"rgb all ones", Color(-1), 0xFFFFFFFFu, 255, 255, 255},
        {"components", Color(1, 2, 3), 0xFF010203u, 1, 2, 3},
        {"white components", Color(255, 255, 255), 0xFFFFFFFFu, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.getRGB(), c.rgb);
        EXPECT_EQ(c.color.getRed(), c.red);
        EXPECT_EQ(c.color.getGreen(), c.green);
        EXPECT_EQ(c.color.getBlue(), c.blue);
        // Copy construction and assignment must keep the word unchanged.
        Color copy(c.color);
        EXPECT_EQ(copy.getRGB(), c.rgb);
        // Starts as a different colour so that an assignment doing nothing would show up as
        // 0xFF090909.
        Color assigned(9, 9, 9);
        assigned = c.color;
        EXPECT_EQ(assigned.getRGB(), c.rgb);
    }
}

// Every shared colour must be fully opaque; red and orange are not pure primaries (204,0,0 and
// 255,102,0).
TEST(Color, SharedColoursAreOpaque) {
    struct Case {
        const char* name;
        const Color& color;
        int red, green, blue;
    } cases[] = {
        {"blue", Color::blue, 0, 0, 255},       {"red", Color::red, 204, 0, 0},
        {"green", Color::green, 0, 255, 0},     {"black", Color::black, 0, 0, 0},
        {"white", Color::white, 255, 255, 255}, {"orange", Color::orange, 255, 102, 0},
        {"yellow", Color::yellow, 255, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shifting right by 24 leaves only the alpha byte.
        EXPECT_EQ(c.color.getRGB() >> 24, 0xFFu);
        EXPECT_EQ(c.color.getRed(), c.red);
        EXPECT_EQ(c.color.getGreen(), c.green);
        EXPECT_EQ(c.color.getBlue(), c.blue);
    }
}

TEST(Color, EqualityAndMacColour) {
    Color white(255, 255, 255);
    EXPECT_TRUE(white.equals(Color::white));
    // The word 0x00FFFFFF has a zero top byte, but the constructor makes it opaque, so it equals
    // white.
    Color whiteFromWord(0x00FFFFFF);
    EXPECT_TRUE(whiteFromWord.equals(Color::white));
    // Alpha counts: transparent black is not black.
    Color transparent;
    EXPECT_FALSE(transparent.equals(Color::black));
    lang::String text("white");
    // equals given an object of another type must answer false.
    EXPECT_FALSE(white.equals(text));
    // typeof accepts the class's own name and "object", but not a sibling class such as Font.
    EXPECT_TRUE(white.typeof("Color"));
    EXPECT_TRUE(white.typeof("object"));
    EXPECT_FALSE(white.typeof("Font"));
    EXPECT_STREQ(Color::type(), "Color");

    // Mac channels are 16 bits, each 8-bit value times 256: 255 gives 65280 and orange's 102 gives
    // 26112.
    struct Case {
        const Color& color;
        uint16_t red, green, blue;
    } cases[] = {
        {Color::white, 65280, 65280, 65280},
        {Color::orange, 65280, 26112, 0},
        {Color::black, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.getRGB());
        // Channels start at 1 so that one left unwritten fails even for black.
        window::RGBColor mac{1, 1, 1};
        c.color.getMacColor(mac);
        EXPECT_EQ(mac.red, c.red);
        EXPECT_EQ(mac.green, c.green);
        EXPECT_EQ(mac.blue, c.blue);
    }
}

// Only the low three style bits are kept: 8 becomes 0, while 0xFF and -1 both become 7.
TEST(Font, KeepsTheStyleBitsItKnows) {
    struct Case {
        int style;
        int kept;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {7, 7}, {8, 0}, {0xFF, 7}, {-1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        lang::TRelease<Font> font(new Font("Verdana", c.style, 12, 0, 0, 0));
        EXPECT_EQ(font->getStyle(), c.kept);
        // The face built for the font carries the same masked style.
        EXPECT_EQ(font->face().style(), c.kept);
    }
    lang::TRelease<Font> font(new Font("Helvetica", 0, 12, 0, 0, 0));
    EXPECT_TRUE(font->typeof("Font"));
    // The family is the number FontFace assigns to the name, and Helvetica's is nonzero.
    EXPECT_EQ(font->getFamily(), platform::FontFace::familyNumber("Helvetica"));
    EXPECT_NE(font->getFamily(), 0);
    lang::TRelease<Font> bold(new Font("Helvetica", 1, 12, 0, 0, 0));
    // A different style must get its own face object.
    EXPECT_NE(&bold->face(), &font->face());
    EXPECT_GT(bold->face().textWidth("Hello"), 0);
}

TEST(Font, MetricsAreMadeOnceAndShared) {
    Font* font = new Font("Verdana", 0, 11, 0, 0, 0);
    FontMetrics* results[2] = {nullptr, nullptr};
    // Two threads race on the first getFontMetrics call; both must receive the same object.
    std::thread a([&] { results[0] = font->getFontMetrics(); });
    std::thread b([&] { results[1] = font->getFontMetrics(); });
    a.join();
    b.join();
    ASSERT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_TRUE(results[0]->typeof("FontMetrics"));
    // The font's own reference and the two callers'.
    EXPECT_EQ(results[0]->refCount(), 3);
    // Drops the second caller's reference, leaving the font's and the first caller's.
    results[1]->release();

    // The font's end drops its reference; what the caller holds still
    // measures.
    FontMetrics* metrics = results[0];
    font->release();
    EXPECT_EQ(metrics->refCount(), 1);
    EXPECT_GT(metrics->stringWidth("Hello"), 0);
    // The last reference goes, ending the metrics.
    metrics->release();
}

TEST(FontMetrics, WidthsCountTrailingSpacesAndBytesAddOne) {
    // Measuring needs no port.
    platform::Port* previous = platform::Port::makeCurrent(nullptr);
    for (const char* family : {"Helvetica", "Verdana"}) {
        SCOPED_TRACE(family);
        lang::TRelease<Font> font(new Font(family, 0, 12, 0, 0, 0));
        lang::TRelease<FontMetrics> metrics(font->getFontMetrics());
        const platform::FontFace& face = font->face();

        EXPECT_EQ(metrics->getAscent(), face.ascent());
        EXPECT_EQ(metrics->getDescent(), face.descent());
        // Height adds the face's leading to ascent and descent.
        EXPECT_EQ(metrics->getHeight(), face.ascent() + face.descent() + face.leading());
        EXPECT_GT(metrics->getAscent(), 0);

        const int letter = metrics->stringWidth("a");
        const int space = metrics->stringWidth(" ");
        EXPECT_GT(letter, 0);
        EXPECT_GT(space, 0);
        // A trailing space is measured, not trimmed: "a " is exactly letter plus space.
        EXPECT_EQ(metrics->stringWidth("a "), letter + space);
        EXPECT_EQ(metrics->stringWidth(""), 0);
        // Bytes above 0x7F must be measured the same way the face measures them directly.
        EXPECT_EQ(metrics->stringWidth("\xE9t\xE9 \x80"), face.textWidth("\xE9t\xE9 \x80"));

        unsigned char bytes[] = {'x', 'x', 'a', ' ', 'x'};
        // Counts two bytes from offset 2, the 'a' and the space, and the result is one more than
        // their string width: a letter of 7 and a space of 3 would give 11.
        EXPECT_EQ(metrics->bytesWidth(bytes, 2, 2), letter + space + 1);
        // A zero or negative count, or null data, gives 0 without the extra one.
        EXPECT_EQ(metrics->bytesWidth(bytes, 2, 0), 0);
        EXPECT_EQ(metrics->bytesWidth(bytes, 2, -3), 0);
        EXPECT_EQ(metrics->bytesWidth(nullptr, 0, 4), 0);
    }
    platform::Port::makeCurrent(previous);
}

TEST(Font, AppliesItselfToTheCurrentPort) {
    lang::TRelease<Font> font(new Font("Verdana", 0, 16, 0, 0, 0));
    {
        platform::Port* previous = platform::Port::makeCurrent(nullptr);
        font->apply(); // no current port: nothing happens
        platform::Port::makeCurrent(previous);
    }

    std::unique_ptr<platform::Surface> surface(platform::Surface::create(80, 40));
    platform::Port port(*surface);
    // A new port starts on the default port face.
    EXPECT_EQ(&platform::portFace(port), &platform::FontFace::portDefault());
    {
        // The scope makes the port current only inside this block, so apply sets this port's face.
        platform::Port::Scope scope(port);
        font->apply();
    }
    // The face stays on the port after the scope ends.
    EXPECT_EQ(&platform::portFace(port), &font->face());

    // y names the baseline: ink from at most the ascent above it to at most
    // the descent below it, and a "g" reaches below it.
    lang::TRelease<FontMetrics> metrics(font->getFontMetrics());
    const int baseline = 25;
    platform::drawText(port, 5, baseline, "Hg");
    // Starting top at the bottom edge and bottom at 0 means a blank surface fails the check that
    // ink reaches below the baseline.
    int top = 40, bottom = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            if (surface->row(y)[x] != 0) {
                // top becomes the first inked row; bottom becomes one past the last.
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    // Ink may not rise above the baseline by more than the ascent.
    EXPECT_GE(top, baseline - metrics->getAscent());
    EXPECT_LE(bottom, baseline + metrics->getDescent());
    // The "g" must put ink below the baseline, so the text is drawn with y as the baseline rather
    // than the top.
    EXPECT_GT(bottom, baseline);
}
