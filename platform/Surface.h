// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An offscreen world: a block of 32-bit pixels 0xAARRGGBB, rows top to
// bottom with a stride of width x 4 bytes. Surfaces can be made, drawn into
// and freed on any thread; a surface is used by one thread at a time.
class Surface {
public:
    // Pictures larger than this are refused everywhere, so that sizes
    // computed from outside data stay far from overflow.
    static constexpr int kMaxSide = 16384;
    static constexpr size_t kMaxPixels = size_t(64) * 1024 * 1024;

    // Whether a picture of w x h pixels may be made.
    static bool sizeAllowed(long long w, long long h) {
        return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide &&
               static_cast<size_t>(w) * static_cast<size_t>(h) <= kMaxPixels;
    }

    // A new surface of w x h pixels, cleared to 0 (transparent black), or
    // null when the size is not allowed or the memory cannot be had.
    static Surface* create(int w, int h);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Row stride in bytes.
    int rowBytes() const { return m_width * 4; }
    uint32_t* pixels() { return m_pixels; }
    const uint32_t* pixels() const { return m_pixels; }
    uint32_t* row(int y) { return m_pixels + static_cast<size_t>(y) * m_width; }

private:
    Surface(int w, int h, uint32_t* pixels) : m_width(w), m_height(h), m_pixels(pixels) {}

    int m_width;
    int m_height;
    uint32_t* m_pixels;
};

} // namespace platform
