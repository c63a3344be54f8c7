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
// piece thread makes hundreds of masks of one size in a row. Between masks
// every word is 0; each mask clears what it filled.
std::vector<uint32_t>& fillBuffer(size_t words) {
    thread_local std::vector<uint32_t> buffer;
    if (buffer.size() < words) buffer.resize(words, 0u);
    return buffer;
}

// The alpha of every block of subpixels, by the bits of those covered.
struct AlphaTable {
    uint8_t alpha[512];
    AlphaTable() {
        for (unsigned bits = 0; bits < 512; ++bits)
            alpha[bits] = PieceMask::alphaOfBlack(std::popcount(bits));
    }
};
const AlphaTable kAlphaOfBlocks;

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
    const platform::Polygon polygon = outline(sides, smoothness);
    platform::fillPolygon(subpixels, nullptr, polygon, 0xFFFFFFFFu, shift, shift);

    // The fill never leaves its corners' box: only the whole blocks that
    // box touches can hold anything.
    const platform::Box box = polygon.bounds();
    const int64_t firstBlockX =
        std::clamp<int64_t>((int64_t{box.left} + shift) / 3, 0, blocksAcross);
    const int64_t lastBlockX =
        std::clamp<int64_t>((int64_t{box.right} + shift) / 3 + 1, firstBlockX, blocksAcross);
    const int64_t firstY = std::clamp<int64_t>((int64_t{box.top} + shift) / 3 * 3, 0, down);
    const int64_t lastY =
        std::clamp<int64_t>(((int64_t{box.bottom} + shift) / 3 + 1) * 3, firstY, down);
    for (int64_t y = firstY; y < lastY; ++y) {
        uint32_t* row = subpixels.row(static_cast<int32_t>(y));
        uint16_t* blocks = &m_blocks[static_cast<size_t>(y / 3) * blocksAcross];
        const int bit = static_cast<int>(3 * (y % 3));
        for (int64_t bx = firstBlockX; bx < lastBlockX; ++bx) {
            const uint32_t* s = row + 3 * bx;
            const unsigned bits = (s[0] & 1) | (s[1] & 1) << 1 | (s[2] & 1) << 2;
            blocks[bx] = static_cast<uint16_t>(blocks[bx] | bits << bit);
        }
        std::fill(row + 3 * firstBlockX, row + 3 * lastBlockX, 0u);
    }
}

void PieceMask::alphas(int dx, int dy, uint8_t* out, int stride) const {
    const int blocksAcross = m_width + 2 * m_reach;
    for (int y = 0; y < m_height; ++y) {
        const uint16_t* here = &m_blocks[static_cast<size_t>(y + m_reach) * blocksAcross + m_reach];
        uint8_t* row = out + static_cast<size_t>(y) * stride;
        if (dx == 0 && dy == 0) {
            for (int x = 0; x < m_width; ++x)
                row[x] = kAlphaOfBlocks.alpha[here[x]];
            continue;
        }
        // The outline moved by (dx, dy) covers at a block what the unmoved
        // one covers dx blocks to the left and dy blocks up.
        const uint16_t* moved = here - static_cast<ptrdiff_t>(dy) * blocksAcross - dx;
        for (int x = 0; x < m_width; ++x)
            row[x] = kAlphaOfBlocks.alpha[here[x] & ~moved[x] & 0x1FF];
    }
}

} // namespace jigsaw
