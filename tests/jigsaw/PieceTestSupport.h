// SPDX-License-Identifier: MIT
#pragma once

#include "ShapeTestSupport.h"

#include "jigsaw/PieceMask.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/TRelease.h"
#include "util/Random.h"
#include "window/Graphics.h"
#include "window/Image.h"

#include <cstdint>
#include <vector>

// A w x h picture of opaque, varied colours (no two neighbours alike), with
// the given alpha byte and flagged as having alpha when that is not 255.
inline window::Image* patternPicture(int w, int h, uint32_t alpha = 0xFF) {
    auto* image = new window::Image(w, h, 1, false);
    auto* pixels = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    const int stride = image->getImageBufferWidth() / 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * stride + x] = alpha << 24 |
                                     static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                                     static_cast<uint32_t>((x * 5 + y * 71) & 0xFF) << 8 |
                                     static_cast<uint32_t>((x ^ y) * 13 & 0xFF);
    image->setHasAlpha(alpha != 0xFF);
    return image;
}

// The pixel words of an image, row by row, without any row surplus.
inline std::vector<uint32_t> pixelsOf(window::Image& image) {
    std::vector<uint32_t> out;
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.getImageBuffer());
    if (!pixels) return out;
    const int stride = image.getImageBufferWidth() / 4;
    for (int y = 0; y < image.getHeight(); ++y)
        out.insert(out.end(), pixels + y * stride, pixels + y * stride + image.getWidth());
    return out;
}

inline uint32_t pixelAt(window::Image& image, int x, int y) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.getImageBuffer());
    return pixels[y * (image.getImageBufferWidth() / 4) + x];
}

// Which pixels of a piece's image show the picture as it is, row by row:
// those inside its outline that neither rim (light and shade, 2 pixels
// off) reaches.
inline std::vector<bool> clearOfTheRims(jigsaw::PieceSprite& piece) {
    const int w = piece.getWidth();
    const int h = piece.getHeight();
    const jigsaw::PieceMask mask(&piece.getSide(0), jigsaw::PieceSprite::getMaxLobe(), w, h, 41, 2);
    std::vector<uint8_t> light(w * h), dark(w * h), own(w * h);
    mask.alphas(2, 2, light.data(), w);
    mask.alphas(-2, -2, dark.data(), w);
    mask.alphas(0, 0, own.data(), w);
    std::vector<bool> clear(w * h);
    for (size_t at = 0; at < clear.size(); ++at)
        clear[at] = own[at] == 255 && light[at] == 0 && dark[at] == 0;
    return clear;
}

// Everything class-wide that piece tests change, put back afterwards: the
// outline settings and grid (ShapeSettings), the pictures, the cut
// smoothness and the drawing layer's smoothness.
struct PieceSettings : ShapeSettings {
    ~PieceSettings() {
        jigsaw::PieceSprite::clearPictures();
        jigsaw::PieceSprite::setCutSmoothness(cutSmoothness);
        window::Graphics::setBezierSmoothness(bezierSmoothness);
    }
    int cutSmoothness = jigsaw::PieceSprite::getCutSmoothness();
    int bezierSmoothness = window::Graphics::getBezierSmoothness();
};

// The settings of a cut, applied the way the start dialog does.
inline void useCut(int w, int h, jigsaw::CutStyleT style, int cornerVariability, bool rotation,
                   int smoothness = 41) {
    jigsaw::PieceSprite::setPieceSize(w, h);
    jigsaw::Side::setStyle(style);
    jigsaw::Side::gCornerVariability = cornerVariability;
    jigsaw::PieceSprite::setRotationAllowed(rotation);
    jigsaw::PieceSprite::setCutSmoothness(smoothness);
}

// Cuts a new rows x cols puzzle from seed, row by row, every piece made with
// its image when a puzzle picture is set.
inline void cutPuzzle(int rows, int cols, long seed) {
    jigsaw::PieceSprite::setPuzzleSize(rows, cols);
    util::Random random;
    random.seed(seed);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            new jigsaw::PieceSprite(row, col, true);
}
