// SPDX-License-Identifier: MIT
#include "jigsaw/screens/PreviewSprite.h"

#include "jigsaw/PieceSprite.h"
#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "sprite/SpriteArray.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <algorithm>
#include <cstdint>

namespace jigsaw {

PreviewSprite::PreviewSprite() = default;

namespace {

// Drawing contexts keep 16-bit coordinates: lines whose corners lie outside
// them wrap around, and only the direct drawing does that as they do.
constexpr int64_t kFirstCoordinate = INT16_MIN;
constexpr int64_t kLastCoordinate = INT16_MAX;

} // namespace

PreviewSprite::~PreviewSprite() {
    releasePieces();
}

bool PreviewSprite::typeof(const char* name) const {
    return strcmpi(name, "PreviewSprite") == 0 || Sprite::typeof(name);
}

void PreviewSprite::copyPieces(int smoothness) {
    m_smoothness = smoothness;
    releasePieces();
    const int rows = PieceSprite::getRows();
    const int cols = PieceSprite::getCols();
    auto* held = new sprite::SpriteArray(rows * cols);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            PieceSprite* piece = PieceSprite::getPiece(row, col);
            if (piece) piece->addRef();
            (*held)[row + (col - 1) * rows - 1] = piece;
        }
    m_heldPieces = held;
    m_heldRows = rows;
    m_heldCols = cols;
}

PieceSprite* PreviewSprite::getPiece(int row, int col) {
    if (!m_heldPieces || row < 1 || row > m_heldRows || col < 1 || col > m_heldCols) return nullptr;
    return static_cast<PieceSprite*>(
        static_cast<sprite::SpriteBase*>((*m_heldPieces)[row + (col - 1) * m_heldRows - 1]));
}

void PreviewSprite::releasePieces() {
    if (m_heldPieces) {
        for (int i = 0; i < m_heldPieces->length; ++i) {
            lang::Object* piece = m_heldPieces->data[i];
            m_heldPieces->data[i] = nullptr;
            if (piece) piece->release();
        }
        m_heldPieces->release();
    }
    m_heldPieces = nullptr;
    m_heldRows = 0;
    m_heldCols = 0;
    dropOutlines();
}

void PreviewSprite::dropOutlines() {
    if (m_outlines) m_outlines->release();
    m_outlines = nullptr;
}

void PreviewSprite::drawSprite(window::Graphics& g) {
    Sprite::drawSprite(g);
    if (!m_visibleNow || !m_heldPieces) return;
    if (copyOutlines(g)) return;
    g.setOffset(m_x, m_y);
    drawOutlines(g);
    g.setOffset(-m_x, -m_y);
}

void PreviewSprite::drawOutlines(window::Graphics& g) {
    for (int row = 1; row <= m_heldRows; ++row)
        for (int col = 1; col <= m_heldCols; ++col)
            if (PieceSprite* piece = getPiece(row, col)) piece->drawEdges(g, m_smoothness);
}

window::Image* PreviewSprite::outlinesIn(uint32_t rgb) {
    if (m_outlines && m_outlinesColor == rgb) return m_outlines;
    dropOutlines();
    PieceSprite::CornerBox box;
    for (int row = 1; row <= m_heldRows; ++row)
        for (int col = 1; col <= m_heldCols; ++col)
            if (PieceSprite* piece = getPiece(row, col)) piece->addEdgeCorners(m_smoothness, box);
    if (box.isEmpty()) return nullptr;
    const int64_t width = box.right - box.left + 1;
    const int64_t height = box.bottom - box.top + 1;
    // Drawn at the image's origin, the lines must not wrap.
    if (box.left < INT32_MIN || box.top < INT32_MIN || width > kLastCoordinate ||
        height > kLastCoordinate)
        return nullptr;
    auto* image = new window::Image(static_cast<int>(width), static_cast<int>(height), 1, true);
    if (!image->getImageBuffer()) {
        image->release();
        return nullptr;
    }
    image->setHasAlpha(true);
    {
        lang::TRelease<window::GraphicsI> lines(image->getGraphics());
        lines->setColor(window::Color(static_cast<int>(rgb)));
        lines->setOffset(static_cast<int>(-box.left), static_cast<int>(-box.top));
        drawOutlines(*lines);
        lines->dispose();
    }
    m_outlines = image;
    m_outlinesX = static_cast<int32_t>(box.left);
    m_outlinesY = static_cast<int32_t>(box.top);
    m_outlinesColor = rgb;
    return image;
}

bool PreviewSprite::copyOutlines(window::Graphics& g) {
    // Lines of an image's context go through its port into the image's own
    // pixels, cut by the context's clip region and the image's bounds; other
    // contexts are drawn into directly.
    if (!g.typeof(window::GraphicsI::type())) return false;
    auto& into = static_cast<window::GraphicsI&>(g);
    if (!into.getMacPort()) return false;
    window::Image* target = into.getImage();
    unsigned char* targetPixels = target ? target->getImageBuffer() : nullptr;
    if (!targetPixels) return false;
    window::Image* outlines = outlinesIn(into.getColor().getRGB() & 0xFFFFFFu);
    if (!outlines) return false;

    int offsetX = 0;
    int offsetY = 0;
    into.getOffset(offsetX, offsetY);
    const int64_t left = int64_t{offsetX} + m_x + m_outlinesX;
    const int64_t top = int64_t{offsetY} + m_y + m_outlinesY;
    const int64_t right = left + outlines->getWidth();
    const int64_t bottom = top + outlines->getHeight();
    if (left < kFirstCoordinate || top < kFirstCoordinate || right - 1 > kLastCoordinate ||
        bottom - 1 > kLastCoordinate)
        return false;

    const platform::Box area{static_cast<int32_t>(std::max<int64_t>(left, 0)),
                             static_cast<int32_t>(std::max<int64_t>(top, 0)),
                             static_cast<int32_t>(std::min<int64_t>(right, target->getWidth())),
                             static_cast<int32_t>(std::min<int64_t>(bottom, target->getHeight()))};
    if (area.right <= area.left || area.bottom <= area.top) return true;
    lang::TRelease<util::Region> clip(into.getClipRgn());
    const platform::Region* parts = clip ? clip->getHandle() : nullptr;
    if (!parts) return true;
    const size_t targetStride = static_cast<size_t>(target->getImageBufferWidth()) / 4;
    const size_t sourceStride = static_cast<size_t>(outlines->getImageBufferWidth()) / 4;
    const auto* source = reinterpret_cast<const uint32_t*>(outlines->getImageBuffer());
    auto* pixels = reinterpret_cast<uint32_t*>(targetPixels);
    parts->forEachRectIn(area, [&](const platform::Box& b) {
        const int n = b.right - b.left;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            uint32_t* d = pixels + static_cast<size_t>(y) * targetStride + b.left;
            const uint32_t* s = source + static_cast<size_t>(y - top) * sourceStride +
                                static_cast<size_t>(b.left - left);
            // Only the lines' pixels are set: the rest of the image is clear.
            for (int i = 0; i < n; ++i)
                if (s[i] != 0) d[i] = s[i];
        }
    });
    return true;
}

} // namespace jigsaw
