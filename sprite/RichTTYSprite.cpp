// SPDX-License-Identifier: MIT
#include "sprite/RichTTYSprite.h"

#include "lang/IntArray.h"
#include "lang/Integer.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/Graphics.h"
#include "window/ImageArray.h"

#include <algorithm>
#include <vector>

namespace sprite {

// Enters "RichTTYSprite" into the class registry for the program's whole run.
static RichTTYSprite::RichTTYSpriteClass s_CLASS;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr char kFamily[] = "Verdana";
constexpr int kBackquote = 96;

// Colour nibbles into their cell bits. Each is cut to four bits, so a bad
// hex digit (-1) gives its own channel 15 and leaves the others alone.
int packColor(int r, int g, int b) {
    return ((r & 15) << 26) | ((g & 15) << 22) | ((b & 15) << 18);
}

// Where the text of a line ends: its first empty cell, or its length when
// the text fills it to the last cell.
int textEnd(const lang::IntArray& line, int emptyCell) {
    for (int i = 0; i < line.length; ++i)
        if (line[i] == emptyCell) return i;
    return line.length;
}

} // namespace

RichTTYSprite::RichTTYSprite(int w, int h, int maxLineHeight, window::Color* fg, window::Color* bg,
                             bool keepHistory) {
    create(w, h, maxLineHeight, fg, bg, keepHistory);
}

RichTTYSprite::RichTTYSprite() = default;

RichTTYSprite::~RichTTYSprite() {
    releaseFaces();
    if (m_background) m_background->release();
}

bool RichTTYSprite::typeof(const char* name) const {
    return strcmpi(name, "RichTTYSprite") == 0 || Sprite::typeof(name);
}

void RichTTYSprite::releaseFaces() {
    if (m_metrics) m_metrics->release();
    m_metrics = nullptr;
    for (window::Font*& font : m_fonts) {
        if (font) font->release();
        font = nullptr;
    }
}

int RichTTYSprite::rowsFor(int h) const {
    return std::max((h - 4) / std::max(m_lineHeight, 1), 1);
}

void RichTTYSprite::create(int w, int h, int maxLineHeight, window::Color* fg, window::Color* bg,
                           bool keepHistory) {
    {
        Guard lock(m_textLock);
        releaseFaces();
        // The font layer takes a size of 0 or less for its usual size, far
        // taller than the console asked for, so the search ends at size 1.
        int size = std::max(maxLineHeight, 1);
        auto* plain = new window::Font(kFamily, 0, size, 0, 0, 0);
        window::FontMetrics* metrics = plain->getFontMetrics();
        while (metrics->getHeight() > maxLineHeight && size > 1) {
            metrics->release();
            plain->release();
            --size;
            plain = new window::Font(kFamily, 0, size, 0, 0, 0);
            metrics = plain->getFontMetrics();
        }
        m_fonts[0] = plain;
        m_metrics = metrics;
        for (int style = 1; style < 4; ++style)
            m_fonts[style] = new window::Font(kFamily, style, size, 0, 0, 0);

        m_width = w;
        m_height = h;
        m_wrapPending = false;
        if (m_background) m_background->release();
        m_background = bg ? new window::Color(*bg) : nullptr;
        m_keepHistory = keepHistory;

        m_defaultStyle = 0;
        m_defaultColor =
            fg ? packColor(fg->getRed() >> 4, fg->getGreen() >> 4, fg->getBlue() >> 4) : 0;
        m_emptyCell = 0;
        m_wrapWidth = w - 4;
        m_baselineOffset = metrics->getAscent() + 2;
        // A face without glyphs has neither ascent nor descent; rows are
        // counted by this height.
        m_lineHeight = std::max(metrics->getAscent() + metrics->getDescent(), 1);
        m_rows = rowsFor(h);
        m_cols = kCols;
        resetLines();
    }
    appendText("");
    setNormal();
}

bool RichTTYSprite::init(window::ImageArray&, lang::IntArray& ints) {
    // Data files come from outside: a short list is refused rather than
    // read past its end.
    if (ints.length >= 2) setPosition(ints[0], ints[1]);
    if (ints.length < 6) return false;
    window::Color fg(ints[5]);
    window::Color bg(ints.length >= 7 ? ints[6] : 0);
    create(ints[2], ints[3], ints[4], &fg, ints.length >= 7 ? &bg : nullptr, true);
    return true;
}

void RichTTYSprite::resetLines() {
    m_lineText.truncate(0);
    m_lines.removeAllElements();
    // Without faces nothing can be measured or drawn, so no lines are made.
    if (m_metrics) {
        for (int i = 0; i < m_rows; ++i) {
            lang::TRelease<lang::IntArray> line(newBlankLine());
            m_lines.addElement(line);
        }
    }
    m_cursorCol = 0;
    m_cursorRow = 0;
    // A break pending from the old text would carry nothing down and only
    // start the new text with a space.
    m_wrapPending = false;
}

lang::IntArray* RichTTYSprite::newBlankLine() {
    auto* line = new lang::IntArray(m_cols);
    if (m_emptyCell != 0) std::fill(line->data, line->data + line->length, m_emptyCell);
    return line;
}

void RichTTYSprite::appendText(const lang::String& text) {
    {
        Guard lock(m_textLock);
        const int n = text.length();
        for (int i = 0; i < n; ++i) {
            const int ch = text.charAt(i);
            if (ch != kBackquote) {
                out(ch);
                continue;
            }
            // How many characters follow position i.
            auto left = [&] { return n - 1 - i; };
            if (left() < 1) break;
            int command = text.charAt(++i);
            bool off = false;
            if (command == '/') {
                if (left() < 1) break;
                off = true;
                command = text.charAt(++i);
            }
            switch (command) {
            case 'b':
                setBold(!off);
                break;
            case 'i':
                setItalic(!off);
                break;
            case 'n':
                setNormal();
                break;
            case 'l':
                out(10);
                break;
            case 'r':
                out(13);
                break;
            case 'c':
                if (left() < 3) {
                    i = n;
                    break;
                }
                m_curColor = packColor(hex2int(static_cast<char>(text.charAt(i + 1))),
                                       hex2int(static_cast<char>(text.charAt(i + 2))),
                                       hex2int(static_cast<char>(text.charAt(i + 3))));
                i += 3;
                break;
            case 'C':
                if (left() < 6) {
                    i = n;
                    break;
                }
                // A cell keeps a nibble per channel: the second digit of
                // each pair has nowhere to go.
                m_curColor = packColor(hex2int(static_cast<char>(text.charAt(i + 1))),
                                       hex2int(static_cast<char>(text.charAt(i + 3))),
                                       hex2int(static_cast<char>(text.charAt(i + 5))));
                i += 6;
                break;
            case kBackquote:
                out(kBackquote);
                break;
            default:
                break;
            }
        }
        // The last word is carried down now rather than by whatever text
        // comes next.
        if (m_wrapPending) out(' ');
    }
    addToBounding();
}

void RichTTYSprite::clearText() {
    addToBounding();
    {
        Guard lock(m_textLock);
        resetLines();
    }
    appendText("");
}

void RichTTYSprite::setSize(int w, int h) {
    addToBounding();
    {
        Guard lock(m_textLock);
        m_wrapWidth = w - 4;
        m_width = w;
        m_height = h;
        m_rows = rowsFor(h);
        m_cols = kCols;
        resetLines();
    }
    appendText("");
    addToBounding();
}

int RichTTYSprite::getYDesired() {
    Guard lock(m_textLock);
    return m_lines.size() * m_lineHeight + 4;
}

void RichTTYSprite::setNormal() {
    Guard lock(m_textLock);
    m_curColor = m_defaultColor;
    m_curStyle = m_defaultStyle;
}

void RichTTYSprite::setBold(bool on) {
    Guard lock(m_textLock);
    m_curStyle = on ? (m_curStyle | kBold) : (m_curStyle & ~kBold);
}

void RichTTYSprite::setItalic(bool on) {
    Guard lock(m_textLock);
    m_curStyle = on ? (m_curStyle | kItalic) : (m_curStyle & ~kItalic);
}

void RichTTYSprite::setColor(int r, int g, int b) {
    Guard lock(m_textLock);
    m_curColor = packColor(r >> 4, g >> 4, b >> 4);
}

lang::IntArray* RichTTYSprite::lineAt(int index) {
    if (index < 0 || index >= m_lines.size()) return nullptr;
    return static_cast<lang::IntArray*>(m_lines.elementAt(index));
}

lang::IntArray* RichTTYSprite::getLine(int y) {
    Guard lock(m_textLock);
    return lineAt(y + m_lines.size() - m_rows);
}

int RichTTYSprite::getInt(int x, int y) {
    Guard lock(m_textLock);
    lang::IntArray* line = getLine(y);
    if (!line || x < 0 || x >= line->length) return m_emptyCell;
    return (*line)[x];
}

void RichTTYSprite::setInt(int x, int y, int cell) {
    Guard lock(m_textLock);
    lang::IntArray* line = getLine(y);
    if (!line || x < 0 || x >= line->length) return;
    (*line)[x] = cell;
}

char RichTTYSprite::getChar(int x, int y) {
    return static_cast<char>(getInt(x, y) & 0xFF);
}

void RichTTYSprite::setChar(int x, int y, int c) {
    Guard lock(m_textLock);
    setInt(x, y, m_curColor | m_curStyle | (c & 0xFF));
}

int RichTTYSprite::merge(char c, int r, int g, int b, bool bold, bool italic) {
    return (static_cast<unsigned char>(c)) | (bold ? kBold : 0) | (italic ? kItalic : 0) |
           packColor(r, g, b);
}

window::Font* RichTTYSprite::getFont(int cell) {
    return m_fonts[(cell >> 16) & 3];
}

window::Color RichTTYSprite::getColor(int cell) {
    const int bits = cell & kColorBits;
    lang::Integer probe(bits);
    if (auto* known = static_cast<window::Color*>(m_colorCache.get(&probe))) return *known;
    lang::TRelease<window::Color> made(new window::Color(
        ((bits >> 26) & 15) * 16, ((bits >> 22) & 15) * 16, ((bits >> 18) & 15) * 16));
    lang::TRelease<lang::Integer> key(new lang::Integer(bits));
    m_colorCache.put(key, made);
    return *made;
}

int RichTTYSprite::hex2int(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void RichTTYSprite::carryWord() {
    lang::IntArray* previous = getLine(m_cursorRow - 1);
    lang::IntArray* current = getLine(m_cursorRow);
    if (!previous || !current) return;
    int space = previous->length - 1;
    while (space >= 1 && ((*previous)[space] & 0xFF) != ' ')
        --space;
    // A word without a space before it stays split.
    if (space < 1) return;
    const int end = textEnd(*previous, m_emptyCell);
    if (end - (space + 1) > current->length - m_cursorCol) return;
    for (int i = space + 1; i < end; ++i) {
        const int cell = (*previous)[i];
        (*current)[m_cursorCol++] = cell;
        m_lineText.append(static_cast<char>(cell & 0xFF));
        (*previous)[i] = m_emptyCell;
    }
    endLine(m_cursorRow - 1);
}

void RichTTYSprite::out(int ch) {
    Guard lock(m_textLock);
    // Before create there is nowhere to write.
    if (!m_metrics || m_lines.size() < m_rows) return;
    ch &= 0xFF;
    const bool printable = ch >= 32;
    if (m_wrapPending && (printable || ch == 10 || ch == 13) && m_cursorRow > 0) carryWord();
    m_wrapPending = false;
    if (ch == 13) {
        m_lineText.truncate(0);
        m_cursorCol = 0;
        return;
    }
    if (ch == 10) {
        endLine(m_cursorRow);
        m_lineText.truncate(0);
        m_cursorCol = 0;
        if (++m_cursorRow >= m_rows) {
            m_cursorRow = m_rows - 1;
            if (!m_keepHistory || m_lines.size() > kHistoryLines) m_lines.removeElementAt(0);
            lang::TRelease<lang::IntArray> line(newBlankLine());
            m_lines.addElement(line);
        }
        return;
    }
    if (!printable) return;
    m_lineText.append(static_cast<char>(ch));
    setChar(m_cursorCol, m_cursorRow, ch);
    ++m_cursorCol;
    if (m_cursorCol >= m_cols || (ch != ' ' && m_metrics->stringWidth(m_lineText) > m_wrapWidth)) {
        // The character that overflowed stays at the end of this line until
        // the next one carries its word down.
        out(13);
        out(10);
        m_wrapPending = true;
    }
}

void RichTTYSprite::endLine(int y) {
    Guard lock(m_textLock);
    lang::IntArray* line = getLine(y);
    if (!line) return;
    const int end = textEnd(*line, m_emptyCell);
    if (end < line->length - 10) line->setSize(end + 1);
}

util::RectangleNM* RichTTYSprite::getBounding() {
    m_bounding.reshape(m_x, m_y, m_width, m_height);
    if (m_clip) m_bounding.intersect(*m_clip);
    return &m_bounding;
}

void RichTTYSprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    Guard lock(m_textLock);
    if (!m_metrics) return;
    // Bold runs are wider than the plain face the wrap measures, and every
    // run adds a pixel: the box bounds the drawing to the area reported.
    lang::TRelease<window::Graphics> target(g.create());
    target->clipRect(m_x, m_y, m_width, m_height);
    if (m_clip) target->clipRect(m_clip->x, m_clip->y, m_clip->width, m_clip->height);
    if (m_background) {
        target->setColor(*m_background);
        target->fillRectInClip(m_x, m_y, m_width, m_height);
    }
    std::vector<unsigned char> run;
    run.reserve(static_cast<size_t>(m_cols));
    int px = 0;
    int by = 0;
    int attributes = 0;
    auto drawRun = [&] {
        if (run.empty()) return;
        target->drawBytes(run.data(), 0, static_cast<int>(run.size()), m_x + px, m_y + by);
        lang::TRelease<window::FontMetrics> metrics(getFont(attributes)->getFontMetrics());
        px += metrics->bytesWidth(run.data(), 0, static_cast<int>(run.size()));
        run.clear();
    };
    const int shown = std::min(m_rows, m_lines.size());
    for (int i = 0; i < shown; ++i) {
        lang::IntArray* line = lineAt(i);
        target->setFont(m_fonts[0]);
        px = 2;
        by = i * m_lineHeight + m_baselineOffset + 2;
        // Attribute bits of a cell never include bits 0-7, so the first cell
        // always starts a run and sets its own colour and face.
        attributes = -1;
        const int end = textEnd(*line, m_emptyCell);
        for (int c = 0; c < end; ++c) {
            const int cell = (*line)[c];
            if ((cell & ~0xFF) != attributes) {
                drawRun();
                attributes = cell & ~0xFF;
                target->setColor(getColor(cell));
                target->setFont(getFont(cell));
            }
            run.push_back(static_cast<unsigned char>(cell & 0xFF));
        }
        drawRun();
    }
    target->dispose();
}

} // namespace sprite
