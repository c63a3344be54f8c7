// SPDX-License-Identifier: MIT
#include "jigsaw/PieceMask.h"

#include "jigsaw/Side.h"
#include "platform/Raster.h"
#include "window/Graphics.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jigsaw {

namespace {

// Ports keep 16-bit coordinates and cut every corner they record.
int32_t cut(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// The subpixels of the fill, kept by each thread for its next piece: the
// piece thread makes hundreds of masks of one size in a row.
std::vector<uint32_t>& fillBuffer(size_t words) {
    thread_local std::vector<uint32_t> buffer;
    if (buffer.size() < words) buffer.resize(words);
    std::fill_n(buffer.begin(), words, 0u);
    return buffer;
}

} // namespace

platform::Polygon PieceMask::outline(const Side sides[4], int smoothness) {
    // Each side in its own frame: the top and left at the cell's top-left
    // corner, the right at the top-right, the bottom at the bottom-left.
    const int origin[4][2] = {{0, 0}, {sides[1].getWidth(), 0}, {0, sides[2].getHeight()}, {0, 0}};
    platform::Polygon polygon;
    for (int k = 0; k < 4; ++k) {
        const Side& side = sides[k];
        window::Graphics::forEachBezierCorner(
            side.getBezierPoints(), side.getBezierCount(), origin[k][0], origin[k][1], 3,
            smoothness, [&](int64_t x, int64_t y) { polygon.add(cut(x), cut(y)); });
    }
    return polygon;
}

PieceMask::PieceMask(const Side sides[4], int margin, int width, int height, int smoothness,
                     int reach)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_reach(std::max(reach, 0)) {
    const int blocksAcross = m_width + 2 * m_reach;
    const int blocksDown = m_height + 2 * m_reach;
    m_blocks.assign(static_cast<size_t>(blocksAcross) * static_cast<size_t>(blocksDown), 0);
    if (m_width == 0 || m_height == 0) return;

    const int across = 3 * blocksAcross;
    const int down = 3 * blocksDown;
    std::vector<uint32_t>& fill = fillBuffer(static_cast<size_t>(across) * down);
    const platform::PixelBuffer subpixels{fill.data(), across, down, across};
    const int32_t shift = 3 * (m_reach + margin);
    platform::fillPolygon(subpixels, nullptr, outline(sides, smoothness), 0xFFFFFFFFu, shift,
                          shift);

    for (int y = 0; y < down; ++y) {
        const uint32_t* row = subpixels.row(y);
        uint16_t* blocks = &m_blocks[static_cast<size_t>(y / 3) * blocksAcross];
        const int bit = 3 * (y % 3);
        for (int bx = 0; bx < blocksAcross; ++bx) {
            const uint32_t* s = row + 3 * bx;
            const unsigned bits = (s[0] != 0) | (s[1] != 0) << 1 | (s[2] != 0) << 2;
            blocks[bx] = static_cast<uint16_t>(blocks[bx] | bits << bit);
        }
    }
}

void PieceMask::alphas(int dx, int dy, uint8_t* out, int stride) const {
    const int blocksAcross = m_width + 2 * m_reach;
    for (int y = 0; y < m_height; ++y) {
        const uint16_t* here = &m_blocks[static_cast<size_t>(y + m_reach) * blocksAcross + m_reach];
        uint8_t* row = out + static_cast<size_t>(y) * stride;
        if (dx == 0 && dy == 0) {
            for (int x = 0; x < m_width; ++x)
                row[x] = alphaOfBlack(std::popcount(static_cast<unsigned>(here[x])));
            continue;
        }
        // The outline moved by (dx, dy) covers at a block what the unmoved
        // one covers dx blocks to the left and dy blocks up.
        const uint16_t* moved = here - static_cast<ptrdiff_t>(dy) * blocksAcross - dx;
        for (int x = 0; x < m_width; ++x)
            row[x] = alphaOfBlack(std::popcount(static_cast<unsigned>(here[x] & ~moved[x] & 0x1FF)));
    }
}

} // namespace jigsaw
