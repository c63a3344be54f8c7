// SPDX-License-Identifier: MIT
#pragma once

namespace lang {
class IntArray;
}
namespace sprite {
class AnimateSprite;
class ButtonSprite;
class FancyContainer;
class Sprite;
} // namespace sprite
namespace window {
class Image;
class ImageArray;
} // namespace window

namespace jigsaw {

class JigsawCanvas;

// The pieces the notices and dialogs of the game are built from. Each add
// hands the new child to the screen, which then holds the only reference:
// the pointer answered stays valid as long as the child stays in the screen.
class DialogParts {
public:
    // Entry i of the list, or null beyond its end.
    static window::Image* imageAt(window::ImageArray& images, int i);
    // Entry i of the list, or 0 beyond its end: the entries past the ones
    // the canvas checks for are optional.
    static int intAt(const lang::IntArray& ints, int i);

    // A plain sprite of the image at (x, y).
    static sprite::Sprite* addSprite(sprite::FancyContainer& screen, window::Image* image, int x,
                                     int y);
    // An animated strip of 1 column x rows cells at (x, y), showing frame.
    static sprite::AnimateSprite* addStrip(sprite::FancyContainer& screen, window::Image* image,
                                           int rows, int frame, int x, int y);
    // A button cut from a strip of 1 column x 2 rows: hover cell 1, normal
    // cell 0, no disabled or selected cell; enabled.
    static sprite::ButtonSprite* addButton(sprite::FancyContainer& screen, window::Image* image,
                                           int x, int y);

    // Moves the screen to the middle of the canvas.
    static void centre(JigsawCanvas* canvas, sprite::Sprite& screen);
};

} // namespace jigsaw
