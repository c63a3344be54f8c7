// SPDX-License-Identifier: MIT
#pragma once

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
bool ReadPNGReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                    int& width, int& height, unsigned char& hasAlpha);
