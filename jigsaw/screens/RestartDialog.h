// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

namespace lang {
class IntArray;
}
namespace sprite {
class ButtonSprite;
}
namespace window {
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

class JigsawCanvas;

// The dialog offered when the chosen puzzle has a game in progress: resume
// it, start it afresh, or go back to the gallery. It sits on the bottom edge
// of the canvas, below the gallery's preview.
//
// Threads: built on the loading thread. The canvas calls show, centre and
// the mouse handlers under its monitor (the handlers on the input thread,
// centre on the main task at a resize); the render thread steps the
// children under the same monitor. No lock of its own: the buttons are
// children held by the container, and the dialog only points at them.
class RestartDialog : public sprite::FancyContainer {
public:
    static constexpr int kResume = 3001;
    static constexpr int kNewGame = 3002;
    static constexpr int kGallery = 3003;

    RestartDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~RestartDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "RestartDialog"; }

    // Showing places the dialog and resets the buttons' looks.
    void show(bool v) override;
    // The new-game button is tested first, so where it overlaps another
    // button it wins. Answers the button's code, or 0.
    int mouseDown(window::Event* e);
    // Answers whether the pointer is over a button.
    bool mouseMove(window::Event* e);
    // Centred on the canvas's bottom edge.
    void centre();

    sprite::ButtonSprite* newGameButton() const { return m_newGameButton; }
    sprite::ButtonSprite* resumeButton() const { return m_resumeButton; }
    sprite::ButtonSprite* galleryButton() const { return m_galleryButton; }

private:
    JigsawCanvas* m_canvas;
    sprite::ButtonSprite* m_newGameButton = nullptr;
    sprite::ButtonSprite* m_resumeButton = nullptr;
    sprite::ButtonSprite* m_galleryButton = nullptr;
};

} // namespace jigsaw
