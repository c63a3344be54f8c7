// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

namespace lang {
class IntArray;
}
namespace sprite {
class AnimateSprite;
class ButtonSprite;
} // namespace sprite
namespace window {
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

class JigsawCanvas;

// The quit screen: save and quit, or cancel.
//
// Threads: built on the loading thread. The canvas calls show, centre and
// the mouse handlers under its monitor (the handlers on the input thread,
// centre on the main task at a resize); the render thread steps the
// children under the same monitor. No lock of its own.
class ExitDialog : public sprite::FancyContainer {
public:
    static constexpr int kSaveAndQuit = 4001;
    static constexpr int kCancel = 4003;

    // Hidden when built.
    ExitDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~ExitDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "ExitDialog"; }

    // Showing centres the dialog and gives the cancel button its normal
    // look again.
    void show(bool v) override;
    // Answers the button's code, or 0.
    int mouseDown(window::Event* e);
    // Answers whether the pointer is over a button.
    bool mouseMove(window::Event* e);
    void centre();

    sprite::ButtonSprite* saveQuitButton() const { return m_saveQuitButton; }
    sprite::ButtonSprite* cancelButton() const { return m_cancelButton; }

private:
    JigsawCanvas* m_canvas;
    // Held with a reference of the dialog's own.
    sprite::AnimateSprite* m_title = nullptr;
    sprite::ButtonSprite* m_saveQuitButton = nullptr;
    sprite::ButtonSprite* m_cancelButton = nullptr;
};

} // namespace jigsaw
