// SPDX-License-Identifier: MIT
#include "sprite/NumberSprite.h"

#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "platform/Shims.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <algorithm>
#include <cstdlib>

namespace sprite {

// Enters "NumberSprite" into the class registry for the program's whole run.
static NumberSprite::NumberSpriteClass s_CLASS;

std::atomic<int32_t> NumberSprite::s_nPeriodPos{-1};
std::atomic<int32_t> NumberSprite::s_nCommaPos{-1};

namespace {

// Strip cells of the glyphs that are not digits.
constexpr int kColonCell = 0;
constexpr int kMinusCell = 1;
constexpr int kDollarCell = 2;
constexpr int kFirstDigitCell = 5;

// The largest time whose clock code (hours x 10000 + ...) still fits in 32
// bits: 214747:59:59. Later times stop there instead of wrapping.
constexpr int64_t kMaxClockSeconds = 214747LL * 3600 + 3599;

// |v| without overflow for the most negative value.
uint32_t magnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// A negative count of seconds becomes the negated code of its magnitude,
// so that it is shown as -h:mm:ss and decodes to the same count.
int32_t clockCode(int seconds) {
    const int64_t s = std::min<int64_t>(std::llabs(int64_t{seconds}), kMaxClockSeconds);
    const int64_t code = s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60;
    return static_cast<int32_t>(seconds < 0 ? -code : code);
}

int clockSeconds(int32_t code) {
    return code / 10000 * 3600 + code / 100 % 100 * 60 + code % 100;
}

} // namespace

NumberSprite::NumberSprite(int mode)
    : m_money(mode == kMoney), m_plain(mode == kPlain), m_clock(mode == kClock) {
    decideSeparators();
}

NumberSprite::NumberSprite(bool money, bool plain) : m_money(money), m_plain(plain) {
    decideSeparators();
}

bool NumberSprite::typeof(const char* name) const {
    return strcmpi(name, "NumberSprite") == 0 || AnimateSprite::typeof(name);
}

int NumberSprite::periodCell(char decimal) {
    return decimal == ',' ? 3 : 4;
}

int NumberSprite::commaCell(char thousands) {
    const auto c = static_cast<unsigned char>(thousands);
    // A space or a no-break space is left as an empty gap.
    if (c == 0x20 || c == 0xA0) return kNoCell;
    return c == '.' ? 4 : 3;
}

void NumberSprite::decideSeparators() {
    if (s_nPeriodPos.load(std::memory_order_acquire) != -1) return;
    char decimal[2] = {'.', 0};
    char thousands[2] = {',', 0};
    platform_independent::GetDecimalSeparator(decimal, sizeof decimal);
    platform_independent::GetThousandsSeparator(thousands, sizeof thousands);
    // Two first sprites made at once decide the same; the period goes last
    // since it tells that both are there.
    s_nCommaPos.store(commaCell(thousands[0]), std::memory_order_relaxed);
    s_nPeriodPos.store(periodCell(decimal[0]), std::memory_order_release);
}

bool NumberSprite::init(window::ImageArray& images, lang::IntArray& ints) {
    // Data files come from outside: a list too short for a position is
    // refused rather than read past its end.
    if (ints.length < 2) return false;
    setPosition(ints[0], ints[1]);
    if (ints.length > 2) setAlignment(ints[2]);
    if (ints.length > 4) {
        if (ints[4] == kPlain) m_plain = true;
        if (ints[4] == kMoney) m_money = true;
        if (ints[4] == kClock) m_clock = true;
    }
    m_kerning = ints.length >= 6 ? ints[5] : 0;
    setNumber(ints.length >= 4 ? ints[3] : 0);
    if (images.length > 0) setImage(images[0]);
    return true;
}

void NumberSprite::setImage(window::Image* img) {
    AnimateSprite::setImage(img);
    if (img) m_width = img->getWidth() / (m_plain ? 10 : 15);
}

template <typename Visit>
void NumberSprite::forEachGlyph(int32_t value, int32_t minDigits, Visit visit) const {
    uint32_t n = magnitude(value);
    int32_t count = 0;
    // Whole amounts of money are shown without cents: counting starts as if
    // the cents and the point were done.
    if (m_money && n >= 100 && n % 100 == 0) {
        n /= 100;
        count = 3;
    }
    const int digitBase = m_plain ? 0 : kFirstDigitCell;
    do {
        visit(Glyph::Cell, static_cast<int>(n % 10) + digitBase);
        n /= 10;
        ++count;
        if (m_clock) {
            // Seconds and minutes have two digits each; every further digit
            // belongs to the hours, however many there are.
            if ((count == 2 || count == 4) && (n > 0 || count < minDigits))
                visit(Glyph::Cell, kColonCell);
        } else if (m_money && count == 2) {
            visit(Glyph::HalfCell, s_nPeriodPos.load(std::memory_order_relaxed));
            count = 3;
        } else if (!m_plain && count % 3 == 0 && (n > 0 || count < minDigits)) {
            visit(Glyph::Gap, s_nCommaPos.load(std::memory_order_relaxed));
        }
        // Cents below ten get their leading zero, for debts as for credits:
        // -5 is -$.05, not -$5.
    } while (n > 0 || (m_money && count < 3 && value != 0) || count < minDigits);
    if (m_money) visit(Glyph::Cell, kDollarCell);
    // Plain mode has no sign glyph in its strip.
    if (value < 0 && !m_plain) visit(Glyph::Cell, kMinusCell);
}

int NumberSprite::unitsOf(int32_t value, int32_t minDigits) const {
    int units = 0;
    forEachGlyph(value, minDigits, [&](Glyph kind, int) { units += kind == Glyph::Cell ? 2 : 1; });
    return units;
}

int NumberSprite::pixelWidth(int units) const {
    int w = (units * m_width + 1) / 2;
    if (units >= 4) w -= m_kerning * (units - 2) / 2;
    return w;
}

void NumberSprite::countDigits() {
    m_shownDigits = m_minDigits;
    m_units = unitsOf(m_value, m_minDigits);
}

void NumberSprite::setNumber(int n) {
    addToBounding();
    m_value = m_clock ? clockCode(n) : n;
    countDigits();
    addToBounding();
}

int NumberSprite::getNumber() const {
    return m_clock ? clockSeconds(m_value) : m_value;
}

void NumberSprite::setPadding(int p) {
    m_minDigits = p;
}

void NumberSprite::setKerning(int k) {
    m_kerning = k;
}

void NumberSprite::setAlignment(int a) {
    m_alignment = a;
}

int NumberSprite::getNumberWidth() const {
    return pixelWidth(m_units);
}

bool NumberSprite::leftEdge(int w, int& left) const {
    switch (m_alignment) {
    case 0:
        left = m_x;
        return true;
    case 1:
        left = m_x + w / 2 - w;
        return true;
    case 2:
        left = m_x - w;
        return true;
    default:
        return false;
    }
}

util::RectangleNM* NumberSprite::getBounding() {
    const int w = getNumberWidth();
    int left = 0;
    if (leftEdge(w, left)) m_bounding.reshape(left, m_y, w, m_height);
    return &m_bounding;
}

void NumberSprite::drawCell(window::Graphics& g, window::Image& strip, int cell, int x, int w) {
    window::Graphics* c = g.create();
    c->clipRect(x, m_y, w, m_height);
    // The whole strip is drawn so that the wanted cell lands in the box.
    c->drawImage(strip, x - m_width * cell, m_y);
    c->dispose();
    c->release();
}

void NumberSprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    lang::TRelease<window::Image> strip(holdImage());
    if (!strip) return;
    // Measured here from the very value drawn, so that a setNumber on the
    // render thread meanwhile cannot shift the glyphs off their anchor.
    const int32_t value = m_value;
    const int32_t minDigits = m_shownDigits;
    const int w = pixelWidth(unitsOf(value, minDigits));
    int left = 0;
    if (!leftEdge(w, left)) return;

    window::Graphics* created = clippedContext(g);
    window::Graphics& target = created ? *created : g;
    // Fetched before the glyphs' contexts are made, so that they share it.
    window::FancyHelper* compositor = m_fancy ? target.getFancyHelper() : nullptr;
    if (compositor) {
        strip->setHasAlpha(true);
        compositor->setParameters(*m_fancy);
    }

    const int cw = m_width;
    const int k = m_kerning;
    int p = left + w;
    forEachGlyph(value, minDigits, [&](Glyph kind, int cell) {
        switch (kind) {
        case Glyph::Cell:
            p -= cw;
            drawCell(target, *strip, cell, p, cw);
            p += k;
            break;
        case Glyph::HalfCell:
            p -= cw / 2;
            drawCell(target, *strip, cell, p, cw / 2);
            p += (k + 1) / 2;
            break;
        case Glyph::Gap:
            p -= (cw + 1) / 2;
            if (cell >= 0) drawCell(target, *strip, cell, p, cw / 2);
            p += (k + 1) / 2 + cw % 2;
            break;
        }
    });

    if (compositor) compositor->resetParameters();
    if (created) {
        created->dispose();
        created->release();
    }
}

Sprite* NumberSprite::copy() {
    auto* target = new NumberSprite(m_money, m_plain);
    copy(*target);
    return target;
}

void NumberSprite::copy(NumberSprite& target) {
    AnimateSprite::copy(target);
    target.m_alignment = m_alignment;
    target.m_minDigits = m_minDigits;
    target.m_kerning = m_kerning;
    target.m_units = m_units;
    target.m_value = m_value;
    target.m_plain = m_plain;
    target.m_money = m_money;
    target.m_clock = m_clock;
    target.m_shownDigits = m_shownDigits;
}

} // namespace sprite
