// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

#include <cstdint>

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

// The screen shown when a puzzle is complete: close it, or make the picture
// the desktop picture. The desktop-picture button exists only when the
// image list has its entry, and is offered only where the puzzle file allows
// it; without it the close button takes the middle of the panel.
//
// Threads: built on the loading thread. The canvas calls show, centre and
// the mouse handlers under its monitor (the handlers on the input thread,
// centre on the main task at a resize); the render thread steps the two
// animations under the same monitor. No lock of its own.
class CompletedDialog : public sprite::FancyContainer {
public:
    static constexpr int kClose = 4001;
    static constexpr int kDesktopPicture = 4003;

    // Hidden when built.
    CompletedDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~CompletedDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "CompletedDialog"; }

    // Showing centres the screen, starts both animations over and places
    // the buttons by whether the desktop picture is allowed.
    void show(bool v) override;
    // Answers the button's code, or 0; a disabled or hidden desktop button
    // counts as no button.
    int mouseDown(window::Event* e);
    // Answers whether the pointer is over a button.
    bool mouseMove(window::Event* e);
    void centre();

    sprite::ButtonSprite* closeButton() const { return m_closeButton; }
    // Null when the image list is too short for it.
    sprite::ButtonSprite* desktopButton() const { return m_desktopButton; }
    sprite::AnimateSprite* animationA() const { return m_animationA; }
    sprite::AnimateSprite* animationB() const { return m_animationB; }

protected:
    // The canvas's answer for the puzzle in play; a test stands in here.
    virtual bool desktopPictureAllowed();

private:
    JigsawCanvas* m_canvas;
    sprite::AnimateSprite* m_animationA = nullptr;
    sprite::AnimateSprite* m_animationB = nullptr;
    sprite::ButtonSprite* m_closeButton = nullptr;
    sprite::ButtonSprite* m_desktopButton = nullptr;
    // The panel's corner and the buttons' places in it, from the integer
    // list; the places beside the desktop button are optional entries and
    // read 0 when the list ends early.
    int32_t m_panelX = 0;
    int32_t m_panelY = 0;
    int32_t m_closeAloneX = 0;
    int32_t m_closeAloneY = 0;
    int32_t m_closeBesideX = 0;
    int32_t m_closeBesideY = 0;
    int32_t m_desktopX = 0;
    int32_t m_desktopY = 0;
};

} // namespace jigsaw
