// SPDX-License-Identifier: MIT
#pragma once

#include "window/decoders/PictureReduction.h"

// Decodes a JPEG picture into a new block of width x height 32-bit pixels
// 0xAARRGGBB in the machine's byte order (alpha always 255), allocated
// with malloc: the caller frees it with free. len > 0: data holds len bytes;
// len 0: data is a file path. False, with no block, on any failure.
bool ReadJPEG(const char* data, int len, unsigned char*& pixels, int& width, int& height);

// The same, reduced and cut for a box of boxWidth x boxHeight as
// PictureReduction says: libjpeg decodes at 1/2, 1/4 or 1/8 of the size and
// stops after the rows the box shows. A picture that fits the box comes out
// as ReadJPEG gives it; a box of 0 keeps the whole picture.
//
// Read for a box, a picture may make libjpeg hold no more than
// kMaxReducedJpegMemory: a progressive one (or one of several scans) keeps
// the coefficients of the whole picture, whatever the scale, until its last
// scan, so one past this is refused like a broken picture. abandon is
// asked as the rows and scans come.
inline constexpr long kMaxReducedJpegMemory = 16L << 20;
bool ReadJPEGReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                     int& width, int& height, const AbandonReading& abandon = {});
