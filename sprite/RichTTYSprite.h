// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "lang/String.h"
#include "sprite/Sprite.h"
#include "util/Hashtable.h"
#include "util/Vector.h"
#include "window/Color.h"

#include <cstdint>
#include <mutex>

namespace lang {
class IntArray;
}
namespace window {
class Font;
class FontMetrics;
} // namespace window

namespace sprite {

// A small text console drawn as a sprite: rows of character cells into which
// text is appended as onto a teletype, with inline markup for bold, italic,
// colour and line breaks, word wrap at the box's width and scrolling by
// whole lines.
//
// Every cell is one int: the character byte in bits 0-7, bold in bit 16,
// italic in bit 17, and the high nibbles of blue, green and red in bits
// 18-21, 22-25 and 26-29. A cell of 0 ends the text of its line, so one
// line may mix faces and colours and still be drawn in a run per change.
//
// Markup of appendText: a backquote starts a command named by the next
// character, with an optional '/' before it that turns bold or italic off:
// b and i (bold, italic), n (default colour, plain), l (new line), r
// (carriage return), c and three hex digits (red, green, blue nibbles), C
// and six hex digits (the first of each pair counts), a second backquote (a
// backquote); any other character drops the command. Puzzle names and
// descriptions arrive here from outside files, so a command cut short by
// the end of the text is dropped with the rest of it rather than read past
// the end.
//
// Threads: the tips banner writes on the render thread and the information
// screen on the input thread, while the main task draws. m_textLock guards
// the lines, the cursor, the current attributes and the faces; it is taken
// after the canvas and dirty-region locks and before the sprite's own dirty
// lock. getLine hands out a line that stays valid only while the caller
// keeps other threads from writing.
class RichTTYSprite : public Sprite {
public:
    static constexpr int kBold = 1 << 16;
    static constexpr int kItalic = 1 << 17;
    // Bits 18-29: the colour nibbles of a cell.
    static constexpr int kColorBits = 0x3FFC0000;
    static constexpr int kCols = 1024;
    // With history kept, a scroll past this many stored lines drops the
    // oldest, so at most one more stays.
    static constexpr int kHistoryLines = 250;

    // fg and bg are copied; a null bg leaves the box unfilled.
    RichTTYSprite(int w, int h, int maxLineHeight, window::Color* fg, window::Color* bg,
                  bool keepHistory);
    // No faces and no lines: nothing is written or drawn until create.
    RichTTYSprite();
    ~RichTTYSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "RichTTYSprite"; }

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    util::RectangleNM* getBounding() override;

    // The plain face is the largest Verdana size whose height is at most
    // maxLineHeight, or size 1 when none is.
    void create(int w, int h, int maxLineHeight, window::Color* fg, window::Color* bg,
                bool keepHistory);
    void appendText(const lang::String& text);
    // Starts over with blank lines; the current colour and style stay.
    void clearText();
    // Also starts the text over.
    void setSize(int w, int h);
    // The height that shows every stored line.
    int getYDesired();

    void setNormal();
    void setBold(bool on);
    void setItalic(bool on);
    // 0 to 255 each; only the high nibbles are kept.
    void setColor(int r, int g, int b);

    // Row y counts from the first of the last rows stored lines, the rows
    // the cursor writes in; null outside the stored lines.
    lang::IntArray* getLine(int y);
    // Cells outside a line read as empty and are not written.
    int getInt(int x, int y);
    void setInt(int x, int y, int cell);
    char getChar(int x, int y);
    // With the current colour and style.
    void setChar(int x, int y, int c);
    // r, g and b are nibbles.
    static int merge(char c, int r, int g, int b, bool bold, bool italic);
    // The face of a cell; null before create. No reference is added.
    window::Font* getFont(int cell);
    window::Color getColor(int cell);
    // -1 for anything but a hex digit.
    static int hex2int(char c);

    // Writes one character at the cursor: 10 and 13 move it, other bytes
    // below 32 are ignored.
    void out(int ch);
    // Shrinks a finished line to its text and one empty cell.
    void endLine(int y);
    // A line of cols empty cells, owned by the caller.
    lang::IntArray* newBlankLine();

    class RichTTYSpriteClass : public lang::Class {
    public:
        RichTTYSpriteClass() : lang::Class("RichTTYSprite") {}
        lang::Object* newInstance() override { return new RichTTYSprite(); }
    };

protected:
    window::Font* m_fonts[4] = {nullptr, nullptr, nullptr, nullptr};
    window::FontMetrics* m_metrics = nullptr;
    window::Color* m_background = nullptr;
    // The characters of the current line, measured for the wrap.
    lang::String m_lineText;
    int32_t m_lineHeight = 0;
    int32_t m_rows = 0;
    int32_t m_cols = 0;
    int32_t m_cursorCol = 0;
    int32_t m_cursorRow = 0;
    int32_t m_baselineOffset = 0;
    int32_t m_wrapWidth = 0;
    int32_t m_defaultColor = 0;
    int32_t m_defaultStyle = 0;
    int32_t m_emptyCell = 0;
    int32_t m_curColor = 0;
    int32_t m_curStyle = 0;
    // The last character broke the line; the next one carries its word down.
    bool m_wrapPending = false;
    bool m_keepHistory = false;
    // Oldest first.
    util::Vector m_lines{8};
    // Colour bits of a cell to the colour they stand for.
    util::Hashtable m_colorCache;

private:
    void releaseFaces();
    int rowsFor(int h) const;
    // Blank lines, cursor home, nothing pending.
    void resetLines();
    // Moves the last word of the row above onto the cursor's row.
    void carryWord();
    lang::IntArray* lineAt(int index);

    std::recursive_mutex m_textLock;
};

} // namespace sprite
