// SPDX-License-Identifier: MIT
#pragma once

#include "window/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzzing {

// Keeps the pixel reads below from being optimised away.
inline volatile uint32_t g_pixelSink = 0;

// The first and last pixel of every row: a block smaller than the size and
// stride claim shows here, without reading every pixel of a picture that
// may hold 64 million.
inline void touchRows(window::Image& image) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.getImageBuffer());
    const size_t stride = static_cast<size_t>(image.getImageBufferWidth() / 4);
    const size_t last = static_cast<size_t>(image.getWidth()) - 1;
    uint32_t sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        sum += pixels[static_cast<size_t>(y) * stride] +
               pixels[static_cast<size_t>(y) * stride + last];
    g_pixelSink = sum;
}

// The one door through which outside picture bytes enter the program: the
// format is recognised by the first bytes and handed to the GIF, PNG or JPEG
// reader, whole or (as for a thumbnail) read for a box. Shared by the fuzz
// target and the regression test that replays its findings.
inline void imageEntry(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return;
    // A private copy, so that a reader that strays past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    constexpr int kBoxWidth = 124;
    constexpr int kBoxHeight = 92;
    auto* boxed =
        new window::Image(bytes.data(), static_cast<int>(bytes.size()), kBoxWidth, kBoxHeight);
    if (boxed->valid()) {
        if (boxed->getWidth() > kBoxWidth || boxed->getHeight() > kBoxHeight) std::abort();
        touchRows(*boxed);
    }
    boxed->release();
    auto* image = new window::Image(bytes.data(), static_cast<int>(bytes.size()));
    if (image->valid()) touchRows(*image);
    image->release();
}

} // namespace fuzzing
