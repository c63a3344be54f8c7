// SPDX-License-Identifier: MIT
#pragma once

// Decodes a JPEG picture into a new block of width x height 32-bit pixels
// 0xAARRGGBB in the machine's byte order (alpha always 255), allocated
// with malloc: the caller frees it with free. len > 0: data holds len bytes;
// len 0: data is a file path. False, with no block, on any failure.
bool ReadJPEG(const char* data, int len, unsigned char*& pixels, int& width, int& height);
