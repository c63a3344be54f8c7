// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"

#include <cstdint>

class BitmapScaler;

namespace window {
class Image;
}

namespace jigsaw {

// The magnifier: the square of 2 x radius pixels around its position, as
// the layers beneath it have just drawn it into the canvas's off-screen
// picture, shown zoom times larger in a 2-pixel black frame centred on the
// same point. It draws only into an image.
//
// The magnified square covers the square it reads from, so the magnifier
// marks its whole square dirty on every frame while it is shown: the layers
// beneath then repaint all of it first, and the magnifier never magnifies
// its own earlier picture.
//
// Threads: setSize, moves and visibility come from the input thread under
// the canvas's monitor; nextFrame runs on the render thread and drawSprite
// in the screen update on the main task, both under that monitor too, which
// so guards radius and zoom. The scaler and the last magnified image belong
// to drawSprite alone.
class ZoomSprite : public sprite::Sprite {
public:
    ZoomSprite();
    ~ZoomSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "ZoomSprite"; }

    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // The magnified square with its frame, centred on the position.
    util::RectangleNM* getBounding() override;

    // Half the side of the square read, and the magnification (at least 1).
    void setSize(int radius, int zoom);
    int getRadius() const { return m_radius; }
    int getZoom() const { return m_zoom; }

private:
    BitmapScaler* m_scaler = nullptr;
    window::Image* m_zoomed = nullptr;
    int32_t m_radius = 10;
    int32_t m_zoom = 10;
};

} // namespace jigsaw
