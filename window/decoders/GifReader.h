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

// The first image, reduced and cut for a box of boxWidth x boxHeight as
// PictureReduction says; only the full-size part that the kept part is made
// of is decoded. The pixels are a new block allocated with malloc (the
// caller frees it). A picture that fits the box comes out as ReadGIF gives
// it.
bool ReadGIFReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                    int& width, int& height, unsigned char& hasTransparency);
