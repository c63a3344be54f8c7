// SPDX-License-Identifier: MIT
#include "jigsaw/screens/DialogParts.h"

#include "jigsaw/JigsawCanvas.h"
#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/FancyContainer.h"
#include "util/Dimension.h"
#include "window/ImageArray.h"

namespace jigsaw {

// A negative or too large i answers null; callers pass that null on to the sprite they build.
window::Image* DialogParts::imageAt(window::ImageArray& images, int i) {
    return i >= 0 && i < images.length ? static_cast<window::Image*>(images[i]) : nullptr;
}

// Same bounds rule, with 0 for an absent entry, so an offset missing from the list places a part
// at its reference corner.
int DialogParts::intAt(const lang::IntArray& ints, int i) {
    return i >= 0 && i < ints.length ? ints[i] : 0;
}

// TRelease drops the creation reference on return, so the answered pointer lives on the screen's
// reference.
sprite::Sprite* DialogParts::addSprite(sprite::FancyContainer& screen, window::Image* image, int x,
                                       int y) {
    lang::TRelease<sprite::Sprite> child(new sprite::Sprite());
    child->setImage(image);
    child->setPosition(x, y);
    screen.add(child);
    return child;
}

// frame picks the starting cell, counted from 0.
sprite::AnimateSprite* DialogParts::addStrip(sprite::FancyContainer& screen, window::Image* image,
                                             int rows, int frame, int x, int y) {
    lang::TRelease<sprite::AnimateSprite> child(new sprite::AnimateSprite(image, 1, rows));
    child->setFrame(frame);
    child->setPosition(x, y);
    screen.add(child);
    return child;
}

sprite::ButtonSprite* DialogParts::addButton(sprite::FancyContainer& screen, window::Image* image,
                                             int x, int y) {
    lang::TRelease<sprite::ButtonSprite> child(
        new sprite::ButtonSprite(image, 1, 2, 1, 0, -1, -1, -1));
    child->setPosition(x, y);
    child->enable(true);
    screen.add(child);
    return child;
}

// A null canvas leaves the screen where it is. Halves are integer: an 800-wide canvas and a
// 301-wide screen give x = 249, and a screen wider than the canvas gets a negative position.
void DialogParts::centre(JigsawCanvas* canvas, sprite::Sprite& screen) {
    if (!canvas) return;
    const util::Dimension size = canvas->getSize();
    screen.setPosition((size.width - screen.getWidth()) / 2,
                       (size.height - screen.getHeight()) / 2);
}

} // namespace jigsaw
