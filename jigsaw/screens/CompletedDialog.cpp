// SPDX-License-Identifier: MIT
#include "jigsaw/screens/CompletedDialog.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "window/Event.h"
#include "window/ImageArray.h"

#include <initializer_list>

namespace jigsaw {

namespace {

// Both animation strips are cut into this many cells in one column, and each starts on cell 0.
constexpr int kAnimationFrames = 17;
// The image-list entry of the desktop-picture button; imageAt answers null for it when the list is
// shorter, and then no button is built.
constexpr int kDesktopImage = 96;

} // namespace

CompletedDialog::CompletedDialog(JigsawCanvas* canvas, window::ImageArray& images,
                                 lang::IntArray& ints)
    : m_canvas(canvas) {
    // The background's size becomes the dialog's size, and the panel, title strip and buttons are
    // placed in its coordinates.
    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 85), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    // The button places read below are offsets from the panel corner, added in show once it is
    // known which of the two layouts applies.
    m_panelX = DialogParts::intAt(ints, 135);
    m_panelY = DialogParts::intAt(ints, 136);
    m_closeAloneX = DialogParts::intAt(ints, 137);
    m_closeAloneY = DialogParts::intAt(ints, 138);
    m_closeBesideX = DialogParts::intAt(ints, 163);
    m_closeBesideY = DialogParts::intAt(ints, 164);
    m_desktopX = DialogParts::intAt(ints, 165);
    m_desktopY = DialogParts::intAt(ints, 166);
    DialogParts::addSprite(*this, DialogParts::imageAt(images, 84), m_panelX, m_panelY);
    // The strip of notice titles is cut in three here; the third is this
    // screen's.
    DialogParts::addStrip(*this, DialogParts::imageAt(images, 72), 3, 2, m_panelX, m_panelY);
    m_animationA =
        DialogParts::addStrip(*this, DialogParts::imageAt(images, 91), kAnimationFrames, 0,
                              DialogParts::intAt(ints, 139), DialogParts::intAt(ints, 140));
    m_animationB =
        DialogParts::addStrip(*this, DialogParts::imageAt(images, 92), kAnimationFrames, 0,
                              DialogParts::intAt(ints, 141), DialogParts::intAt(ints, 142));
    // Built at the origin: show moves it to the alone or the beside place each time the dialog is
    // shown.
    m_closeButton = DialogParts::addButton(*this, DialogParts::imageAt(images, 78), 0, 0);
    if (window::Image* desktop = DialogParts::imageAt(images, kDesktopImage)) {
        // Cut like addButton's buttons but from 3 cells, with cell 2 for the disabled look; once
        // added, the container holds the lasting reference and m_desktopButton only points at it.
        lang::TRelease<sprite::ButtonSprite> button(
            new sprite::ButtonSprite(desktop, 1, 3, 1, 0, 2, -1, -1));
        button->enable(true);
        add(button);
        m_desktopButton = button;
    }
    // This runs this class's show with false, which skips all placement and only hides.
    show(false);
}

CompletedDialog::~CompletedDialog() = default;

bool CompletedDialog::typeof(const char* name) const {
    return strcmpi(name, "CompletedDialog") == 0 || FancyContainer::typeof(name);
}

bool CompletedDialog::desktopPictureAllowed() {
    return m_canvas && m_canvas->getDesktopPictureAllowed();
}

void CompletedDialog::show(bool v) {
    if (v) {
        centre();
        // Each strip steps every second canvas frame through its cells,
        // over and over.
        for (sprite::AnimateSprite* animation : {m_animationA, m_animationB}) {
            animation->setLoops(65535);
            animation->setFrameRate(1, 1);
            animation->setLoopDelay(1);
            animation->setFrameStep(1, true);
        }
        // The close button's look is reset at each showing, so a hover look from the last time
        // does not carry over.
        m_closeButton->setState(sprite::ButtonSprite::NORMAL);
        if (desktopPictureAllowed()) {
            m_closeButton->setPosition(m_panelX + m_closeBesideX, m_panelY + m_closeBesideY);
            if (m_desktopButton) {
                m_desktopButton->setPosition(m_panelX + m_desktopX, m_panelY + m_desktopY);
                m_desktopButton->enable(true);
            }
        } else {
            // Without permission the desktop button is disabled and hidden, and mouseDown checks
            // both, so it cannot be clicked.
            m_closeButton->setPosition(m_panelX + m_closeAloneX, m_panelY + m_closeAloneY);
            if (m_desktopButton) {
                m_desktopButton->enable(false);
                m_desktopButton->show(false);
            }
        }
    }
    Sprite::show(v);
}

void CompletedDialog::centre() {
    DialogParts::centre(m_canvas, *this);
}

int CompletedDialog::mouseDown(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // Coordinates are relative to the dialog; the close button is tested first, so it wins where
    // the two overlap.
    if (m_closeButton->hittest(x, y)) {
        JigsawCanvas::playClick();
        return kClose;
    }
    if (m_desktopButton && m_desktopButton->visible() && m_desktopButton->hittestAndEnabled(x, y)) {
        JigsawCanvas::playClick();
        return kDesktopPicture;
    }
    return 0;
}

bool CompletedDialog::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    bool over = m_closeButton->onMouseMove(x, y);
    // The desktop button's handler is called before the ||, so it always sees the move and can
    // drop its hover look.
    if (m_desktopButton) over = m_desktopButton->onMouseMove(x, y) || over;
    return over;
}

} // namespace jigsaw
