// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"

#include <cstdint>

namespace jigsaw {

// The push-away ring: a circle of radius ringSize - 1 around its position,
// a solid line about a pixel wide with two fainter bands on each side, set
// pixel by pixel.
//
// Threads: a push-away press sets and shows it on the input thread, the
// canvas's frame grows it on the render thread, both under the canvas's
// monitor; drawSprite runs in the screen update on the main task under that
// monitor too, which so guards ringSize.
class CircleSprite : public sprite::Sprite {
public:
    CircleSprite();
    ~CircleSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "CircleSprite"; }

    void drawSprite(window::Graphics& g) override;
    util::RectangleNM* getBounding() override;

    // The ring's radius in pixels plus 1; 1 or less draws nothing.
    void setSize(int ringSize);
    int getSize() const { return m_ringSize; }

private:
    int32_t m_ringSize = 1;
};

} // namespace jigsaw
