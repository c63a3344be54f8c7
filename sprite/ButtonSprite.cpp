// SPDX-License-Identifier: MIT
#include "sprite/ButtonSprite.h"

#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <algorithm>
#include <iterator>

namespace sprite {

// Enters "ButtonSprite" into the class registry for the program's whole run.
static ButtonSprite::ButtonSpriteClass s_CLASS;

// The brace list fills m_stateFrames in index order, DISABLED 0 to SELECTED_HOVER 4, so the
// parameters are reordered here and not in the order they are passed.
ButtonSprite::ButtonSprite(window::Image* img, int cols, int rows, int hover, int normal,
                           int disabled, int selected, int selectedHover)
    : AnimateSprite(img, cols, rows), m_stateFrames{disabled, normal, hover, selected,
                                                    selectedHover} {
    m_shown = false;
    m_visibleNow = false;
}

ButtonSprite::ButtonSprite() {
    m_shown = false;
    m_visibleNow = false;
}

bool ButtonSprite::typeof(const char* name) const {
    return strcmpi(name, "ButtonSprite") == 0 || AnimateSprite::typeof(name);
}

// Unlike AnimateSprite::init, this one skips the base init and reads its own layout. For example,
// ints {10, 20, 3, 1, 2, 0, 1} place the button at 10,20 as 3 x 1 cells, with hover cell 2, normal
// 0 and disabled 1.
bool ButtonSprite::init(window::ImageArray& images, lang::IntArray& ints) {
    // Data files come from outside: a list too short for the layout and the
    // cells is refused rather than read past its end.
    if (ints.length < 7) return false;
    if (images.length > 0) setImage(images[0]);
    setPosition(ints[0], ints[1]);
    m_cols = std::max(ints[2], 1);
    m_rows = std::max(ints[3], 1);
    m_cells = m_cols * m_rows;
    m_last = m_cells - 1;
    lang::TRelease<window::Image> image(holdImage());
    if (image) {
        m_width = image->getWidth() / m_cols;
        m_height = image->getHeight() / m_rows;
    }
    // Lists from data files give no selected cells, so those states hide the button.
    configStates(ints[4], ints[5], ints[6], -1, -1);
    if (ints.length >= 8) setState(ints[7]);
    return true;
}

void ButtonSprite::configStates(int hover, int normal, int disabled, int selected,
                                int selectedHover) {
    m_stateFrames[DISABLED] = disabled;
    m_stateFrames[NORMAL] = normal;
    m_stateFrames[HOVER] = hover;
    m_stateFrames[SELECTED] = selected;
    m_stateFrames[SELECTED_HOVER] = selectedHover;
}

void ButtonSprite::setState(int s) {
    if (s < 0 || s >= STATES) return;
    const int cell = m_stateFrames[s];
    // m_state is still recorded when the button is hidden, so enabled() and selected() follow the
    // state and not whether the button is visible.
    if (cell == -1) {
        Sprite::show(false);
    } else {
        setFrame(cell);
        Sprite::show(true);
    }
    m_state = s;
}

bool ButtonSprite::enabled() const {
    return m_state != DISABLED;
}

void ButtonSprite::enable(bool on) {
    if (!on)
        setState(DISABLED);
    else if (!selected())
        setState(NORMAL);
}

void ButtonSprite::show(bool v) {
    // enable(false) must come before Sprite::show. The DISABLED state may show its cell, and the
    // show that follows hides it again.
    if (!v && enabled()) enable(false);
    Sprite::show(v);
}

bool ButtonSprite::hittestAndEnabled(int px, int py) {
    return hittest(px, py) && enabled();
}

// Uses hittestImage, so transparent pixels of the cell count as off the button. A selected button
// with no selected-hover cell keeps its state and still answers true.
bool ButtonSprite::onMouseMove(int px, int py) {
    if (!enabled()) return false;
    if (hittestImage(px, py)) {
        if (!selected())
            setState(HOVER);
        else if (m_stateFrames[SELECTED_HOVER] != -1)
            setState(SELECTED_HOVER);
        return true;
    }
    // This runs on every move off the button. setFrame returns early when the cell is unchanged,
    // so repeating it costs little.
    setState(selected() ? SELECTED : NORMAL);
    return false;
}

// Only clears the pending flag and leaves the hover look; AnimateSprite's unloadImage is not
// called.
void ButtonSprite::unloadImage() {
    m_unloadPending = false;
    if (m_state == HOVER)
        setState(NORMAL);
    else if (m_state == SELECTED_HOVER)
        setState(SELECTED);
}

Sprite* ButtonSprite::copy() {
    auto* target = new ButtonSprite();
    copy(*target);
    return target;
}

void ButtonSprite::copy(ButtonSprite& target) {
    AnimateSprite::copy(target);
    std::copy(std::begin(m_stateFrames), std::end(m_stateFrames), std::begin(target.m_stateFrames));
    target.m_state = m_state;
}

} // namespace sprite
