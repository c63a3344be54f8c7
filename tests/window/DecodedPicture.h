// SPDX-License-Identifier: MIT
// What a picture reader delivered, in the form the reader tests compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

struct DecodedPicture {
    bool ok = false;
    // alpha, red, green, blue per pixel
    std::vector<unsigned char> pixels;
    int width = -1;
    int height = -1;
    unsigned char hasAlpha = 2;
    bool blockGiven = false;
};

// Calls read(pixels, result), a reader's call with its pixel pointer and
// the result's size fields, and takes the block it hands back.
template <class Read>
DecodedPicture decodePicture(Read read) {
    DecodedPicture d;
    // A stale value that a failed read must clear.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(&d);
    d.ok = read(pixels, d);
    d.blockGiven = pixels != nullptr;
    if (d.ok && pixels) {
        // The readers deliver 0xAARRGGBB words; the expectations are
        // written as the bytes alpha, red, green, blue.
        const auto* words = reinterpret_cast<const uint32_t*>(pixels);
        for (size_t i = 0; i < static_cast<size_t>(d.width) * d.height; ++i)
            for (int shift = 24; shift >= 0; shift -= 8)
                d.pixels.push_back(static_cast<unsigned char>(words[i] >> shift));
    }
    if (d.ok) std::free(pixels);
    return d;
}

} // namespace testsupport
