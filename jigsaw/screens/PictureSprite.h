// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

#include <atomic>
#include <cstdint>

namespace sprite {
class ButtonSprite;
class TiledSprite;
} // namespace sprite
namespace window {
class Event;
class Image;
} // namespace window

namespace jigsaw {

// The reference picture: a small copy of the whole puzzle picture in a
// 2-pixel white frame, which the player may drag about, show in three sizes
// (92, 184 or 276 pixels high, never enlarged) or close.
//
// Threads: the canvas calls the setters (setupImage when a puzzle starts, on
// the piece thread; moves, showing and hiding) under its monitor, and the
// render thread runs nextFrame under it too; the mouse handlers run on the
// input thread, drawing in the screen update on the main task. setupImage
// holds this sprite's monitor while it swaps the picture and resizes, so
// that a size click and a new puzzle never mix their sizes; that monitor
// comes after the canvas's and before the sprites' dirty locks. sizeStep
// is an atomic: the input thread writes it, the piece thread reads it.
class PictureSprite : public sprite::FancyContainer {
public:
    // Codes of mouseDown.
    static constexpr int kResultDrag = 68;
    static constexpr int kResultSize = 77;
    static constexpr int kResultClose = 88;

    // The close button's and the size button's strips, 1 x 2 each (normal,
    // hover). The sprite starts hidden.
    PictureSprite(window::Image* closeStrip, window::Image* sizeStrip);
    ~PictureSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "PictureSprite"; }

    // Shows the current puzzle picture at the chosen size.
    void setupImage();
    // Shows picture (not kept) at the chosen size; nothing changes without
    // a picture with pixels.
    void setupImage(window::Image* picture);

    // 77 after a size change, 88 for the close button, 68 for a press
    // elsewhere on the sprite (a drag), else 0; a hit plays the click.
    int mouseDown(window::Event* e);
    // Whether the pointer is over either button.
    bool mouseMove(window::Event* e);

    // 1, 2 or 3: 92, 184 or 276 pixels high at most.
    int getSizeStep() const { return m_sizeStep.load(std::memory_order_acquire); }
    sprite::ButtonSprite* closeButton() const { return m_closeButton; }
    sprite::ButtonSprite* sizeButton() const { return m_sizeButton; }
    sprite::Sprite* picture() const { return m_picture; }

protected:
    // The puzzle picture, without a reference for the caller.
    virtual window::Image* puzzlePicture();

private:
    sprite::TiledSprite* m_border = nullptr;
    sprite::ButtonSprite* m_closeButton = nullptr;
    sprite::ButtonSprite* m_sizeButton = nullptr;
    sprite::Sprite* m_picture = nullptr;
    std::atomic<int32_t> m_sizeStep{2};
};

} // namespace jigsaw
