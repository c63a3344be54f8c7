// SPDX-License-Identifier: MIT
#include "jigsaw/screens/RestartDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "util/Dimension.h"
#include "window/Event.h"
#include "window/ImageArray.h"

namespace jigsaw {

// The dialog takes the background's size. The three buttons are kept, so show can reset them and
// the mouse handlers can test them.
RestartDialog::RestartDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints)
    : m_canvas(canvas) {
    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 57), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    // The strip is shared with the start dialog, which shows its first cell.
    DialogParts::addStrip(*this, DialogParts::imageAt(images, 68), 2, 1,
                          DialogParts::intAt(ints, 26), DialogParts::intAt(ints, 27));
    m_resumeButton =
        DialogParts::addButton(*this, DialogParts::imageAt(images, 69),
                               DialogParts::intAt(ints, 38), DialogParts::intAt(ints, 39));
    m_newGameButton =
        DialogParts::addButton(*this, DialogParts::imageAt(images, 70),
                               DialogParts::intAt(ints, 40), DialogParts::intAt(ints, 41));
    m_galleryButton =
        DialogParts::addButton(*this, DialogParts::imageAt(images, 71),
                               DialogParts::intAt(ints, 42), DialogParts::intAt(ints, 43));
}

RestartDialog::~RestartDialog() = default;

bool RestartDialog::typeof(const char* name) const {
    return strcmpi(name, "RestartDialog") == 0 || FancyContainer::typeof(name);
}

// On showing, the dialog is re-placed for the canvas's current size, and any hover look left from
// the last time it was shown is cleared.
void RestartDialog::show(bool v) {
    if (v) {
        centre();
        m_newGameButton->setState(sprite::ButtonSprite::NORMAL);
        m_resumeButton->setState(sprite::ButtonSprite::NORMAL);
        m_galleryButton->setState(sprite::ButtonSprite::NORMAL);
    }
    Sprite::show(v);
}

// Centred horizontally, with the bottom edge flush with the canvas's bottom. Example: a canvas of
// 800 x 600 and a dialog of 300 x 200 give (250, 400); an odd difference rounds toward zero.
void RestartDialog::centre() {
    if (!m_canvas) return;
    const util::Dimension size = m_canvas->getSize();
    setPosition((size.width - getWidth()) / 2, size.height - getHeight());
}

// Tests buttons in coordinates relative to the dialog, in the order new game, resume, gallery; the
// first hit wins and plays the click. A press on no button returns 0 without a sound.
int RestartDialog::mouseDown(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    const struct {
        sprite::ButtonSprite* button;
        int code;
    } order[] = {
        {m_newGameButton, kNewGame}, {m_resumeButton, kResume}, {m_galleryButton, kGallery}};
    for (const auto& entry : order) {
        if (entry.button->hittest(x, y)) {
            JigsawCanvas::playClick();
            return entry.code;
        }
    }
    return 0;
}

bool RestartDialog::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // Every button follows the pointer, so a hover left on one is cleared.
    bool over = m_newGameButton->onMouseMove(x, y);
    over = m_resumeButton->onMouseMove(x, y) || over;
    over = m_galleryButton->onMouseMove(x, y) || over;
    return over;
}

} // namespace jigsaw
