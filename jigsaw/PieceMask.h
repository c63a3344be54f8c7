// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Polygon.h"

#include <cstdint>
#include <vector>

namespace jigsaw {

class Side;

// The outline of one piece, filled once at three times the size of its
// sprite, from which every alpha mask of the piece image is read.
//
// A mask is defined as the game has always made it: the outline painted
// black on a white canvas three times the sprite's size (moved by three
// times the lobe margin), the same outline moved by (3 dx, 3 dy) painted
// white over it when either is not 0, and the canvas averaged down by the
// bitmap scaler's area mode, alpha being 255 minus the average's blue. Saved
// puzzles and every picture of a piece look that way, so the masks here must
// give exactly those bytes; they only take a shorter road. Averaging whole
// 3 x 3 blocks of black and white gives 255 - (w x 255) / 9 for w white
// subpixels, and an outline moved by whole blocks only moves which block a
// subpixel is compared with, so one fill serves the piece's own mask and
// both rims.
//
// Threads: a mask belongs to the thread that makes it.
class PieceMask {
public:
    // The outline of sides (top, right, bottom, left, as a piece keeps
    // them) in a sprite of width x height whose grid cell starts at
    // (margin, margin); curves of smoothness segments. Masks may then be
    // read moved by up to reach sprite pixels on each axis.
    PieceMask(const Side sides[4], int margin, int width, int height, int smoothness, int reach);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // The mask of the outline minus the outline moved by (dx, dy) sprite
    // pixels (the outline alone when both are 0), one alpha byte per sprite
    // pixel, rows stride bytes apart. |dx| and |dy| must not pass reach.
    void alphas(int dx, int dy, uint8_t* out, int stride) const;

    // The alpha of a sprite pixel of which black of its nine subpixels lie
    // in the mask.
    static uint8_t alphaOfBlack(int black) {
        return static_cast<uint8_t>(255 - ((9 - black) * 255) / 9);
    }

    // The four curves as one closed polygon at three times the size, the
    // grid cell's top-left corner at (0, 0): the corners a drawing context
    // records for them, coordinates cut to 16 bits as a port cuts them.
    static platform::Polygon outline(const Side sides[4], int smoothness);

private:
    int m_width;
    int m_height;
    // Blocks of margin around the sprite's blocks on every side.
    int m_reach;
    // Per block of 3 x 3 subpixels, which of them the outline covers: bit
    // 3 j + i for the subpixel (i, j). Rows of m_width + 2 m_reach blocks.
    std::vector<uint16_t> m_blocks;
};

} // namespace jigsaw
