// SPDX-License-Identifier: MIT
// Pictures of plain colour and pixel access for the sprite tests.
#pragma once

#include "window/Image.h"

#include <cstdint>

namespace sprite_test {

// The pixel word at (x, y) of an image in plain memory.
inline uint32_t& pixel(window::Image& image, int x, int y) {
    auto* pixels = reinterpret_cast<uint32_t*>(image.getImageBuffer());
    return pixels[y * (image.getImageBufferWidth() / 4) + x];
}

// A new w x h picture of one colour.
inline window::Image* filledImage(int w, int h, uint32_t argb) {
    auto* image = new window::Image(w, h, 1, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixel(*image, x, y) = argb;
    return image;
}

} // namespace sprite_test
