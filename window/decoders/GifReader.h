// SPDX-License-Identifier: MIT
#pragma once

namespace platform {
class Surface;
}

// Decodes the first image of a GIF picture into a new surface of 0xAARRGGBB
// pixels, the transparent colour as 0. len > 0: data holds len bytes of GIF;
// len 0: data is a file path (opening it may throw "Error Opening " + path).
// On success answers true with the new surface (the caller owns it) and its
// pixels; hasTransparency tells in every case whether a transparent colour
// index was seen.
bool ReadGIF(const char* data, int len, platform::Surface*& world, unsigned char*& pixels,
             unsigned char& hasTransparency);
