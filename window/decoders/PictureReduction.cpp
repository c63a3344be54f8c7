// SPDX-License-Identifier: MIT
#include "window/decoders/PictureReduction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Rounds up, so a part block at the edge still makes a pixel: 10 reduced by 4 gives 3.
int reducedSize(int size, int factor) {
    return (size + factor - 1) / factor;
}

} // namespace

PictureReduction::Extent PictureReduction::measure(int width, int height, int boxWidth,
                                                   int boxHeight) {
    // Negative sizes count as 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The factor stays 1 without a box, when the picture fits, or when not even 2 keeps the wanted
    // size.
    Extent e{1, 0, 0, 0, 0};
    const bool boxed = boxWidth > 0 && boxHeight > 0;
    // Where the picture fits, its own size is the one wanted, and a single
    // pixel stays one at every step: a 1 x 1 picture would pass as reduced
    // by 8 and come out as the average of a block it only fills a corner of.
    const bool larger = width > boxWidth || height > boxHeight;
    if (boxed && larger) {
        const int wantedWidth = std::min(width, boxWidth);
        const int wantedHeight = std::min(height, boxHeight);
        // The largest factor whose reduced size still reaches the wanted size wins: for 1000 x 800
        // in a 200 x 150 box, 8 gives 125 x 100 (too small), and 4 gives 250 x 200, so 4.
        for (int factor : {8, 4, 2}) {
            if (reducedSize(width, factor) >= wantedWidth &&
                reducedSize(height, factor) >= wantedHeight) {
                e.factor = factor;
                break;
            }
        }
    }
    e.width = reducedSize(width, e.factor);
    e.height = reducedSize(height, e.factor);
    // Cut to the box: 250 x 200 becomes 200 x 150.
    if (boxed) {
        e.width = std::min(e.width, boxWidth);
        e.height = std::min(e.height, boxHeight);
    }
    // The full-size pixels the kept part is made of: 200 x 4 = 800 of 1000 wide, and 150 x 4 = 600
    // of 800 high; the min covers a last block that is cut short.
    e.sourceWidth = std::min(width, e.width * e.factor);
    e.sourceHeight = std::min(height, e.height * e.factor);
    return e;
}

PictureReduction::PictureReduction(int width, int height, int boxWidth, int boxHeight) {
    const Extent e = measure(width, height, boxWidth, boxHeight);
    m_factor = e.factor;
    m_width = e.width;
    m_height = e.height;
    m_sourceWidth = e.sourceWidth;
    m_sourceHeight = e.sourceHeight;
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    // Without reduction pixels are stored as they are; otherwise four sums are kept per output
    // pixel, alpha first, then three colours.
    if (m_factor == 1)
        m_pixels.assign(count, 0);
    else
        m_sums.assign(count * 4, 0);
}

unsigned char* PictureReduction::finish() {
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    // At least 4 bytes, so an empty result still gets a block; null only when malloc fails.
    auto* block = static_cast<unsigned char*>(std::malloc(std::max<size_t>(count, 1) * 4));
    if (!block) return nullptr;
    if (m_factor == 1) {
        if (count > 0) std::memcpy(block, m_pixels.data(), count * 4);
        return block;
    }
    auto* out = reinterpret_cast<uint32_t*>(block);
    for (int y = 0; y < m_height; ++y) {
        // The squares along the far edges may be cut by the picture's edge.
        const int rows = std::min(m_factor, m_sourceHeight - y * m_factor);
        for (int x = 0; x < m_width; ++x) {
            const int cols = std::min(m_factor, m_sourceWidth - x * m_factor);
            const uint32_t n = static_cast<uint32_t>(rows * cols);
            const uint32_t* sum =
                &m_sums[(static_cast<size_t>(y) * static_cast<size_t>(m_width) + x) * 4];
            // Alpha is the rounded mean over the n pixels of the block: a sum of 510 over 4 pixels
            // gives (510 + 2) / 4 = 128.
            const uint32_t alpha = (sum[0] + n / 2) / n;
            uint32_t word = alpha << 24;
            // Each colour sum is divided by the alpha sum rather than by n, with rounding; a block
            // whose alpha sum is 0 keeps colour 0 as well as alpha 0.
            if (sum[0] > 0) {
                const uint32_t half = sum[0] / 2;
                word |= ((sum[1] + half) / sum[0]) << 16 | ((sum[2] + half) / sum[0]) << 8 |
                        (sum[3] + half) / sum[0];
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(m_width) + x] = word;
        }
    }
    return block;
}
