// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "sprite/AnimateSprite.h"

#include <cstdint>

namespace sprite {

// A button whose looks are cells of a strip, one per state, and which
// follows the pointer: hovering an opaque pixel of the current cell shows
// the hover cell. It only tracks its state; the screens decide what a click
// does. A state whose cell is -1 hides the button, any other shows it.
//
// Threads: the state and the cells are plain fields, changed by the input
// thread (pointer moves) and by whoever builds or resets a screen; drawing
// is AnimateSprite's.
class ButtonSprite : public AnimateSprite {
public:
    static constexpr int DISABLED = 0;
    static constexpr int NORMAL = 1;
    static constexpr int HOVER = 2;
    static constexpr int SELECTED = 3;
    static constexpr int SELECTED_HOVER = 4;
    static constexpr int STATES = 5;

    // Starts disabled and hidden until a state is set. img must not be null.
    ButtonSprite(window::Image* img, int cols, int rows, int hover, int normal, int disabled,
                 int selected, int selectedHover);
    // Cell 0 for disabled, normal and hover, none for the selected states.
    ButtonSprite();

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    // Hiding an enabled button disables it first.
    void show(bool v) override;
    Sprite* copy() override;
    // Drops the hover look; no pixels are freed.
    void unloadImage() override;

    // The bounding rectangle as last computed, and only while enabled.
    virtual bool hittestAndEnabled(int px, int py);

    // Shows the state's cell, or hides the button when it has none. A state
    // outside the five is refused and nothing changes.
    void setState(int s);
    // Takes effect at the next setState.
    void configStates(int hover, int normal, int disabled, int selected, int selectedHover);
    // Enabling leaves a selected button selected.
    void enable(bool on);
    bool enabled() const;
    // Follows the pointer; answers whether it is over an opaque pixel of
    // the current cell of an enabled button.
    bool onMouseMove(int px, int py);

    using AnimateSprite::copy;
    void copy(ButtonSprite& target);

    bool typeof(const char* name) const override;

    class ButtonSpriteClass : public lang::Class {
    public:
        ButtonSpriteClass() : lang::Class("ButtonSprite") {}
        lang::Object* newInstance() override { return new ButtonSprite(); }
    };

protected:
    // Cell per state, indexed by the state; -1 = no cell.
    int32_t m_stateFrames[STATES] = {0, 0, 0, -1, -1};
    int32_t m_state = DISABLED;

private:
    bool selected() const { return m_state == SELECTED || m_state == SELECTED_HOVER; }
};

} // namespace sprite
