// SPDX-License-Identifier: MIT
#pragma once

#include "window/decoders/PictureReduction.h"

#include <cstdint>

// Whether the first 4 bytes are those of the PNG signature.
bool CheckPNG(const unsigned char* bytes);

// Decodes a PNG picture into a new block of width x height 32-bit pixels
// 0xAARRGGBB in the machine's byte order, allocated with malloc: the
// caller frees it with free. hasAlpha tells whether the picture has an alpha
// channel (palette transparency counts). len > 0: data holds len bytes;
// len 0: data is a file path. False, with no block, on any failure.
bool ReadPNG(const char* data, int len, unsigned char*& pixels, int& width, int& height,
             unsigned char& hasAlpha);

// The same, reduced and cut for a box of boxWidth x boxHeight as
// PictureReduction says, read row by row so that memory holds no more than
// one row of the picture. A picture that fits the box comes out as ReadPNG
// gives it.
//
// Read for a box, a picture may make libpng inflate no more than
// kMaxReducedPngBytes of rows as the file stores them: the rows down to the
// kept part's last, and every row of an interlaced picture (its last pass
// holds every other row). That is every plain picture of 8 bits a sample,
// even as wide as a picture may be; an interlaced picture or one of 16 bits
// a sample past it is refused like a broken picture. abandon is asked as
// the rows come.
inline constexpr std::uint64_t kMaxReducedPngBytes = std::uint64_t(48) << 20;
bool ReadPNGReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                    int& width, int& height, unsigned char& hasAlpha,
                    const AbandonReading& abandon = {});
