// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "lang/String.h"
#include "sprite/Sprite.h"
#include "window/Color.h"

#include <cstdint>
#include <mutex>

namespace window {
class Font;
class FontMetrics;
} // namespace window

namespace sprite {

// One line of text in a font, optionally outlined in a second colour or on
// an opaque box of that colour, aligned on its position. Its size follows
// the text: the text's width plus 4, the font's line height plus 2.
//
// Position: x is the anchor the alignment names; y is the bottom of the
// line. The box spans from y - height + 2 to y + 2 and the baseline lies at
// y - descent + 1, which leaves one pixel all round for the outline.
//
// Threads: setText runs on the loading and input threads while the main
// task draws; the text is swapped and copied under m_textLock, a leaf lock
// held only for that. The font and metrics are fixed at construction.
class TextSprite : public Sprite {
public:
    // Takes a reference to font (which may be null: no text is measured or
    // drawn then).
    TextSprite(window::Font* font, const window::Color& color, const window::Color& second,
               bool outline, bool opaque);
    // Without a font: stores texts but has no size and draws nothing.
    TextSprite();
    ~TextSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "TextSprite"; }

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also no caret blinking.
    bool atRest() override;
    util::RectangleNM* getBounding() override;
    void unloadImage() override;
    bool reloadImage() override;

    // Draws str instead of the sprite's text, with its font, colours,
    // position and alignment.
    void drawSprite(window::Graphics& g, const lang::String& str);

    // A null s is the empty text.
    void setText(const char* s);
    // 1 centred on x, 2 right edge at x, anything else left edge at x.
    // Not marked: set it before the text or before the first frame.
    void setAlignment(int a);

    class TextSpriteClass : public lang::Class {
    public:
        TextSpriteClass() : lang::Class("TextSprite") {}
        lang::Object* newInstance() override { return new TextSprite(); }
    };

protected:
    // The point in setText, between its two marks, at which the text could
    // be rendered into an image of its own. None is made: the text is drawn
    // from the font at every paint, so no cached pixels can go stale.
    void createTextImage() {}

    lang::String m_text;
    window::Font* m_font = nullptr;
    window::FontMetrics* m_metrics = nullptr;
    window::Color m_color;
    window::Color m_secondColor;
    bool m_outline = false;
    bool m_opaque = false;
    int32_t m_alignment = 0;
    // A blinking "|" after the text; nothing switches it on yet.
    bool m_caretOn = false;
    bool m_caretVisible = false;
    int32_t m_caretExtra = 0;

private:
    bool caretShows() const { return m_caretOn && m_caretVisible; }
    int leftEdge() const;
    // The sprite's box as getBounding reports it.
    util::RectangleNM box() const;

    std::mutex m_textLock;
};

} // namespace sprite
