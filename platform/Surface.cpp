// SPDX-License-Identifier: MIT
#include "platform/Surface.h"

#include <cstdlib>

namespace platform {

Surface* Surface::create(int w, int h) {
    if (!sizeAllowed(w, h))
        return nullptr;
    // calloc clears every pixel to 0. sizeAllowed has already capped w * h at kMaxPixels, so this
    // size_t product cannot overflow.
    auto* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(w) * h, sizeof(uint32_t)));
    if (!pixels)
        return nullptr;
    return new Surface(w, h, pixels);
}

Surface::~Surface() { std::free(m_pixels); }

} // namespace platform
