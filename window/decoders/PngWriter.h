// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

// Encodes width x height 32-bit pixels 0xAARRGGBB in the machine's byte
// order, rows stride bytes apart, as an opaque 8-bit RGB PNG appended to
// out; the alpha bytes are not written. False, with out as it was, on any
// failure.
bool WritePNG(const unsigned char* pixels, int width, int height, int stride,
              std::vector<unsigned char>& out);
