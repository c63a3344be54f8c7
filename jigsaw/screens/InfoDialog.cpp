// SPDX-License-Identifier: MIT
#include "jigsaw/screens/InfoDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/RichTTYSprite.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/Image.h"
#include "window/ImageArray.h"

namespace jigsaw {

namespace {

constexpr int kTextLeft = 30;
constexpr int kTextTop = 60;
constexpr int kTextHeight = 150;
constexpr int kLineHeight = 15;

} // namespace

// The background image fixes the dialog's size; the panel, its overlay, the text area and the
// close button are all placed relative to the panel's corner (px, py) read from the integers.
InfoDialog::InfoDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints)
    : m_canvas(canvas) {
    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 87), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    const int px = DialogParts::intAt(ints, 133);
    const int py = DialogParts::intAt(ints, 134);
    sprite::Sprite* panel = DialogParts::addSprite(*this, DialogParts::imageAt(images, 84), px, py);
    DialogParts::addSprite(*this, DialogParts::imageAt(images, 86), px, py);
    // The text area is inset kTextLeft on both sides of the panel. For example, a panel 400 pixels
    // wide gives a text area 340 wide and 150 high, which at 15 pixels a line holds 10 lines.
    lang::TRelease<sprite::RichTTYSprite> text(
        new sprite::RichTTYSprite(panel->getWidth() - 2 * kTextLeft, kTextHeight, kLineHeight,
                                  &window::Color::white, nullptr, true));
    text->setPosition(px + kTextLeft, py + kTextTop);
    add(text);
    m_textArea = text;
    m_closeButton = DialogParts::addButton(*this, DialogParts::imageAt(images, 78),
                                           px + DialogParts::intAt(ints, 131),
                                           py + DialogParts::intAt(ints, 132));
    // Starts hidden; show(false) neither centres the dialog nor resets the close button.
    show(false);
}

InfoDialog::~InfoDialog() = default;

bool InfoDialog::typeof(const char* name) const {
    // The name is compared without regard to case; any other name is passed on to the base class's
    // check.
    return strcmpi(name, "InfoDialog") == 0 || FancyContainer::typeof(name);
}

void InfoDialog::show(bool v) {
    if (v) {
        centre();
        // Clears a hover look the button may have kept from the last time the dialog was open.
        m_closeButton->setState(sprite::ButtonSprite::NORMAL);
    }
    Sprite::show(v);
}

void InfoDialog::centre() {
    DialogParts::centre(m_canvas, *this);
}

int InfoDialog::mouseDown(window::Event* e) {
    // Event coordinates are the canvas's; subtracting the dialog's corner gives the coordinates
    // its children use.
    if (m_closeButton->hittest(e->x - getX(), e->y - getY())) {
        JigsawCanvas::playClick();
        return kClose;
    }
    return 0;
}

bool InfoDialog::mouseMove(window::Event* e) {
    return m_closeButton->onMouseMove(e->x - getX(), e->y - getY());
}

void InfoDialog::setText(const lang::String& text) {
    // Clearing first makes the call replace the text rather than add to it.
    m_textArea->clearText();
    m_textArea->appendText(text);
}

lang::String InfoDialog::literal(const lang::String& text) {
    lang::String out;
    for (int i = 0; i < text.length(); ++i) {
        // For example, "a`b" followed by a line feed and "c" comes out as "a``b c".
        const char c = static_cast<char>(text.charAt(i));
        if (c == '`')
            out += "``";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out;
}

} // namespace jigsaw
