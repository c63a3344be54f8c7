// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "sprite/AnimateSprite.h"

#include <atomic>
#include <cstdint>

namespace sprite {

// An integer drawn from a strip of glyph cells rather than a font: plain
// digits, digits with thousands separators, an amount of money in cents,
// or a clock time. Its width follows the number, so setNumber marks the old
// and the new area.
//
// The strip is one row: in plain mode the ten digits; otherwise 15 cells,
// ':' '-' '$' ',' '.' and then the digits 0 to 9. The sprite's width is one
// cell; the number's own width is counted in half cells (units), since the
// separators and the decimal point take half a cell each.
//
// The width and the drawing walk the same glyphs (forEachGlyph), so what is
// measured is what is drawn, whatever the mode, sign or padding.
//
// Threads: like every sprite, setNumber runs on the render thread's frame
// step and drawSprite on the main task; the fields are plain, and drawing
// measures the value it draws itself, so it stays anchored where it should
// even while the value changes under it.
class NumberSprite : public AnimateSprite {
public:
    static constexpr int kSeparated = 0;
    static constexpr int kPlain = 1;
    static constexpr int kMoney = 2;
    static constexpr int kClock = 3;

    // Any mode other than kPlain, kMoney or kClock is separated.
    explicit NumberSprite(int mode);
    NumberSprite(bool money, bool plain);

    bool typeof(const char* name) const override;
    static const char* type() { return "NumberSprite"; }

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    util::RectangleNM* getBounding() override;
    Sprite* copy() override;
    void setImage(window::Image* img) override;

    // In clock mode n is a count of seconds, shown as hours:minutes:seconds.
    virtual void setNumber(int n);
    // In clock mode the seconds again.
    int getNumber() const;
    // The padding, kerning and alignment are stored without marks: set them
    // before the next setNumber, which marks. The padding is measured and
    // drawn only from that setNumber on.
    void setPadding(int p);
    // Pixels each glyph moves towards its left neighbour.
    void setKerning(int k);
    // 0 left edge at x, 1 centred on x, 2 right edge at x; any other value
    // draws nothing.
    void setAlignment(int a);
    // In pixels.
    int getNumberWidth() const;
    // Measures the number for the current value and padding.
    void countDigits();

    using AnimateSprite::copy;
    void copy(NumberSprite& target);

    // The strip cell of the decimal point for the user's decimal separator,
    // and that of the thousands separator (kNoCell: an empty gap).
    static constexpr int kNoCell = -2;
    static int periodCell(char decimal);
    static int commaCell(char thousands);
    // Decided from the user's number format by the first number sprite made;
    // -1 in s_nPeriodPos until then.
    static std::atomic<int32_t> s_nPeriodPos;
    static std::atomic<int32_t> s_nCommaPos;

    class NumberSpriteClass : public lang::Class {
    public:
        NumberSpriteClass() : lang::Class("NumberSprite") {}
        lang::Object* newInstance() override { return new NumberSprite(0); }
    };

protected:
    // In clock mode hours x 10000 + minutes x 100 + seconds.
    int32_t m_value = 0;
    // Half cells, as last measured.
    int32_t m_units = 0;
    int32_t m_alignment = 0;
    int32_t m_minDigits = 0;
    int32_t m_kerning = 0;
    bool m_money = false;
    bool m_plain = false;
    bool m_clock = false;

private:
    enum class Glyph { Cell, HalfCell, Gap };

    static void decideSeparators();
    // Calls visit(kind, cell) for every glyph of value, right to left.
    template <typename Visit>
    void forEachGlyph(int32_t value, int32_t minDigits, Visit visit) const;
    int unitsOf(int32_t value, int32_t minDigits) const;
    int pixelWidth(int units) const;
    // The left edge of a number w pixels wide; false for an alignment that
    // places nothing.
    bool leftEdge(int w, int& left) const;
    void drawCell(window::Graphics& g, window::Image& strip, int cell, int x, int w);

    // The padding the shown number was measured with: a padding set later
    // changes neither the width nor the drawing until the next setNumber.
    int32_t m_shownDigits = 0;
};

} // namespace sprite
