// SPDX-License-Identifier: MIT
#include "jigsaw/screens/ExitDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "platform/Shims.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "window/Event.h"
#include "window/ImageArray.h"

namespace jigsaw {

// As in the completed screen, the background sets the size and px, py is the panel corner; every
// later position is an offset from that corner.
ExitDialog::ExitDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints)
    : m_canvas(canvas) {
    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 85), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    const int px = DialogParts::intAt(ints, 153);
    const int py = DialogParts::intAt(ints, 154);
    DialogParts::addSprite(*this, DialogParts::imageAt(images, 84), px, py);
    // The strip of notice titles is cut in four here; the first is the
    // quit screen's.
    m_title = DialogParts::addStrip(*this, DialogParts::imageAt(images, 72), 4, 0,
                                    px + DialogParts::intAt(ints, 147),
                                    py + DialogParts::intAt(ints, 148));
    // An extra reference beyond the container's, so m_title stays valid even if the child is
    // removed; the destructor gives it back.
    m_title->addRef();
    m_saveQuitButton = DialogParts::addButton(*this, DialogParts::imageAt(images, 88),
                                              px + DialogParts::intAt(ints, 151),
                                              py + DialogParts::intAt(ints, 152));
    m_cancelButton = DialogParts::addButton(*this, DialogParts::imageAt(images, 89),
                                            px + DialogParts::intAt(ints, 149),
                                            py + DialogParts::intAt(ints, 150));
    // Built hidden; show(false) does no centring or resetting.
    show(false);
}

ExitDialog::~ExitDialog() {
    if (m_title) m_title->release();
}

bool ExitDialog::typeof(const char* name) const {
    return strcmpi(name, "ExitDialog") == 0 || FancyContainer::typeof(name);
}

void ExitDialog::show(bool v) {
    if (v) {
        centre();
        // Only the cancel button is reset; the save-and-quit button keeps whatever look it had.
        m_cancelButton->setState(sprite::ButtonSprite::NORMAL);
    }
    Sprite::show(v);
}

void ExitDialog::centre() {
    DialogParts::centre(m_canvas, *this);
}

int ExitDialog::mouseDown(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // Coordinates are local to the dialog; save-and-quit is tested first, so it wins where the two
    // overlap.
    if (m_saveQuitButton->hittest(x, y)) {
        JigsawCanvas::playClick();
        return kSaveAndQuit;
    }
    if (m_cancelButton->hittest(x, y)) {
        JigsawCanvas::playClick();
        return kCancel;
    }
    return 0;
}

bool ExitDialog::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    bool over = m_saveQuitButton->onMouseMove(x, y);
    // The cancel handler sits left of the ||, so it runs even when the pointer is over
    // save-and-quit, and both buttons update their hover look.
    over = m_cancelButton->onMouseMove(x, y) || over;
    return over;
}

} // namespace jigsaw
