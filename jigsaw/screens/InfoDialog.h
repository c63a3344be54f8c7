// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"
#include "sprite/FancyContainer.h"

namespace lang {
class IntArray;
}
namespace sprite {
class ButtonSprite;
class RichTTYSprite;
} // namespace sprite
namespace window {
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

class JigsawCanvas;

// The information panel: a puzzle's name, pack and description as rich
// text, with a close button.
//
// The canvas composes the panel's text from two kinds of text: the
// application's own framing texts, whose markup is meant, and the puzzle
// file's name, pack name and description, which come from outside and are
// shown as they stand (pass them through literal first).
//
// Threads: built on the loading thread. The canvas calls show, centre,
// setText and the mouse handlers under its monitor (on the input thread;
// centre on the main task at a resize); the render thread steps the
// children under the same monitor, and the main task draws the text under
// the text area's own lock. No lock of its own.
class InfoDialog : public sprite::FancyContainer {
public:
    static constexpr int kClose = 7001;

    // Hidden when built.
    InfoDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~InfoDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "InfoDialog"; }

    // Showing centres the panel and gives the close button its normal look
    // again.
    void show(bool v) override;
    // Answers kClose for the close button, else 0.
    int mouseDown(window::Event* e);
    // Answers whether the pointer is over the close button.
    bool mouseMove(window::Event* e);
    void centre();

    // Replaces the text; its markup is interpreted.
    void setText(const lang::String& text);
    // Markup that shows text exactly as it stands: a backquote is doubled,
    // and a line feed or carriage return becomes a blank, since either would
    // move the text area's cursor.
    static lang::String literal(const lang::String& text);

    sprite::ButtonSprite* closeButton() const { return m_closeButton; }
    sprite::RichTTYSprite* textArea() const { return m_textArea; }

private:
    JigsawCanvas* m_canvas;
    sprite::ButtonSprite* m_closeButton = nullptr;
    sprite::RichTTYSprite* m_textArea = nullptr;
};

} // namespace jigsaw
