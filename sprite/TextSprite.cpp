// SPDX-License-Identifier: MIT
#include "sprite/TextSprite.h"

#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/Graphics.h"
#include "window/Image.h"
#include "window/ImageArray.h"

namespace sprite {

// Enters "TextSprite" into the class registry for the program's whole run.
static TextSprite::TextSpriteClass s_CLASS;

TextSprite::TextSprite(window::Font* font, const window::Color& color, const window::Color& second,
                       bool outline, bool opaque)
    : m_font(font), m_color(color), m_secondColor(second), m_outline(outline), m_opaque(opaque) {
    if (m_font) {
        m_font->addRef();
        m_metrics = m_font->getFontMetrics();
    }
}

TextSprite::TextSprite() : m_color(window::Color::black), m_secondColor(window::Color::white) {}

TextSprite::~TextSprite() {
    if (m_metrics) m_metrics->release();
    if (m_font) m_font->release();
}

bool TextSprite::typeof(const char* name) const {
    return strcmpi(name, "TextSprite") == 0 || Sprite::typeof(name);
}

bool TextSprite::init(window::ImageArray&, lang::IntArray& ints) {
    // Data files come from outside: a list too short for a position is
    // refused rather than read past its end.
    if (ints.length < 2) return false;
    setPosition(ints[0], ints[1]);
    if (ints.length > 2) setAlignment(ints[2]);
    return true;
}

void TextSprite::setText(const char* s) {
    addToBounding();
    lang::String text(s);
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_text = text;
    }
    createTextImage();
    if (m_metrics) {
        // Two pixels each side for the outline and the offset of the text.
        m_width = m_metrics->stringWidth(text) + 4;
        m_height = m_metrics->getHeight() + 2;
    }
    addToBounding();
}

void TextSprite::setAlignment(int a) {
    m_alignment = a;
}

int TextSprite::leftEdge() const {
    if (m_alignment == 1) return m_x - m_width / 2;
    if (m_alignment == 2) return m_x - m_width;
    return m_x;
}

util::RectangleNM TextSprite::box() const {
    const int w = caretShows() ? m_width + m_caretExtra : m_width;
    return util::RectangleNM(leftEdge(), m_y - m_height + 2, w, m_height);
}

util::RectangleNM* TextSprite::getBounding() {
    m_bounding = box();
    return &m_bounding;
}

void TextSprite::drawSprite(window::Graphics& g) {
    lang::String text;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        text = m_text;
    }
    drawSprite(g, text);
}

void TextSprite::drawSprite(window::Graphics& g, const lang::String& str) {
    if (!m_visibleNow || !m_metrics) return;
    const int d = m_metrics->getDescent();
    const int left = leftEdge();
    g.setFont(m_font);
    if (str.length() > 0) {
        lang::TRelease<window::Image> image(holdImage());
        if (image) {
            if (m_opaque) {
                const util::RectangleNM r = box();
                g.setColor(m_secondColor);
                g.fillRectInClip(r.x, r.y, r.width, r.height);
                g.setColor(m_color);
            }
            g.drawImage(*image, left, m_y - m_metrics->getHeight());
        } else {
            g.setColor(m_secondColor);
            if (m_outline) {
                // The four diagonal neighbours ring the text one pixel wide.
                g.drawString(str, left + 2, m_y - d + 2);
                g.drawString(str, left, m_y - d + 2);
                g.drawString(str, left + 2, m_y - d);
                g.drawString(str, left, m_y - d);
            } else if (m_opaque) {
                const util::RectangleNM r = box();
                g.fillRectInClip(r.x, r.y, r.width, r.height);
            }
            g.setColor(m_color);
            g.drawString(str, left + 1, m_y - d + 1);
        }
    }
    if (caretShows()) {
        g.setColor(m_color);
        g.drawString(lang::String("|"), left + m_width - 3, m_y - d);
    }
}

bool TextSprite::atRest() {
    return !m_caretOn && Sprite::atRest();
}

bool TextSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_caretOn && time % 20 == 0) {
        addToBounding();
        m_caretVisible = !m_caretVisible;
        addToBounding();
    }
    return Sprite::nextFrame(time, rect, region);
}

void TextSprite::unloadImage() {
    m_unloadPending = false;
    lang::TRelease<window::Image> image(holdImage());
    // Goes through setImage for its image lock; the marks it makes are
    // right, since the text is drawn in place of the image from now on.
    if (image) Sprite::setImage(nullptr);
}

bool TextSprite::reloadImage() {
    // The text is drawn from the font: there is nothing to load again.
    return false;
}

} // namespace sprite
