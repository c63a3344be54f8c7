// SPDX-License-Identifier: MIT
#include "jigsaw/screens/PreviewSprite.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/PreviewOutlines.h"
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
#include <vector>

namespace jigsaw {

PreviewSprite::PreviewSprite() = default;

namespace {

// Drawing contexts keep 16-bit coordinates: lines whose corners lie outside
// them wrap around, and only the direct drawing does that as they do.
constexpr int64_t kFirstCoordinate = INT16_MIN;
constexpr int64_t kLastCoordinate = INT16_MAX;

// Lines of an image's context go through its port into the image's own
// pixels, cut by the context's clip region and the image's bounds; other
// contexts are drawn into directly. Null for those.
window::GraphicsI* imageContext(window::Graphics& g) {
    if (!g.typeof(window::GraphicsI::type())) return nullptr;
    auto& into = static_cast<window::GraphicsI&>(g);
    if (!into.getMacPort()) return nullptr;
    window::Image* target = into.getImage();
    if (!target || !target->getImageBuffer()) return nullptr;
    return &into;
}

// Sets the pixels of the outline image whose top left lies at (x, y) before
// into's offset, where into's clip lets them, in into's image; false (and
// nothing set) where lines drawn there would wrap around.
bool copyInto(window::GraphicsI& into, window::Image& outlines, int64_t x, int64_t y) {
    // Works in 64 bits, so the sums of offsets and positions cannot overflow. Example: offset (5,
    // 0) and x = -20 give left = -15. A 40-pixel-wide image then ends at 25, and the columns
    // actually set are 0 to 24 of the target.
    window::Image* target = into.getImage();
    int offsetX = 0;
    int offsetY = 0;
    into.getOffset(offsetX, offsetY);
    const int64_t left = int64_t{offsetX} + x;
    const int64_t top = int64_t{offsetY} + y;
    const int64_t right = left + outlines.getWidth();
    const int64_t bottom = top + outlines.getHeight();
    if (left < kFirstCoordinate || top < kFirstCoordinate || right - 1 > kLastCoordinate ||
        bottom - 1 > kLastCoordinate)
        return false;

    const platform::Box area{static_cast<int32_t>(std::max<int64_t>(left, 0)),
                             static_cast<int32_t>(std::max<int64_t>(top, 0)),
                             static_cast<int32_t>(std::min<int64_t>(right, target->getWidth())),
                             static_cast<int32_t>(std::min<int64_t>(bottom, target->getHeight()))};
    // No overlap with the target. This still counts as copied, since drawn lines would set nothing
    // there either.
    if (area.right <= area.left || area.bottom <= area.top) return true;
    lang::TRelease<util::Region> clip(into.getClipRgn());
    const platform::Region* parts = clip ? clip->getHandle() : nullptr;
    // Without a clip region, nothing is set, yet the copy still reports success.
    if (!parts) return true;
    // The buffer widths are divided by 4 to get a row length in 32-bit pixels.
    const size_t targetStride = static_cast<size_t>(target->getImageBufferWidth()) / 4;
    const size_t sourceStride = static_cast<size_t>(outlines.getImageBufferWidth()) / 4;
    const auto* source = reinterpret_cast<const uint32_t*>(outlines.getImageBuffer());
    auto* pixels = reinterpret_cast<uint32_t*>(target->getImageBuffer());
    // Only the parts of the clip inside area are visited. Target row y reads outline row y - top:
    // with top = -15, target row 0 reads row 15.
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

} // namespace

PreviewSprite::~PreviewSprite() {
    releasePieces();
}

bool PreviewSprite::typeof(const char* name) const {
    return strcmpi(name, "PreviewSprite") == 0 || Sprite::typeof(name);
}

// setOutlinesAside must come before dropPieces, because dropPieces releases m_outlines. Setting
// them aside moves them to m_earlier first, so they survive for display. The table is stored
// column by column: with 3 rows, (row 2, col 2) lands at 2 + 3 - 1 = 4.
void PreviewSprite::copyPieces(int smoothness) {
    setOutlinesAside();
    m_smoothness = smoothness;
    dropPieces();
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

// Bounds come from the held dimensions, not the class-wide table's, so an index stays valid after
// the canvas replaces that table.
PieceSprite* PreviewSprite::getPiece(int row, int col) {
    if (!m_heldPieces || row < 1 || row > m_heldRows || col < 1 || col > m_heldCols) return nullptr;
    return static_cast<PieceSprite*>(
        static_cast<sprite::SpriteBase*>((*m_heldPieces)[row + (col - 1) * m_heldRows - 1]));
}

void PreviewSprite::releasePieces() {
    dropPieces();
    dropEarlierOutlines();
}

// Each slot is cleared before its piece is released, then the array itself is released. The
// current outlines go too, and a pending order is abandoned and let go. The earlier outlines are
// kept; releasePieces drops those as well.
void PreviewSprite::dropPieces() {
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
    if (m_ordered) {
        m_ordered->abandon();
        m_ordered->release();
        m_ordered = nullptr;
    }
}

void PreviewSprite::dropOutlines() {
    if (m_outlines) m_outlines->release();
    m_outlines = nullptr;
}

// Only one set of earlier outlines is kept. With none on show, the existing earlier ones stay, so
// two new cuts in a row without a drawing keep the first ones.
void PreviewSprite::setOutlinesAside() {
    // The outlines on show stay there until those of the new cut come in.
    if (!m_outlines) return;
    dropEarlierOutlines();
    m_earlier = m_outlines;
    m_earlierX = m_outlinesX;
    m_earlierY = m_outlinesY;
    m_earlierColor = m_outlinesColor;
    m_outlines = nullptr;
}

void PreviewSprite::dropEarlierOutlines() {
    if (m_earlier) m_earlier->release();
    m_earlier = nullptr;
}

// Collects pieces row by row and skips empty cells. The result carries the reference from new.
PreviewOutlines* PreviewSprite::outlinesOfHeldCut(uint32_t rgb) {
    std::vector<PieceSprite*> pieces;
    pieces.reserve(static_cast<size_t>(m_heldRows) * static_cast<size_t>(m_heldCols));
    for (int row = 1; row <= m_heldRows; ++row)
        for (int col = 1; col <= m_heldCols; ++col)
            if (PieceSprite* piece = getPiece(row, col)) pieces.push_back(piece);
    return new PreviewOutlines(pieces, m_smoothness, rgb);
}

// An unfinished earlier order is abandoned, and the preview's reference to it is released; whoever
// is drawing it still holds the reference it was given. The new order gets two references: one
// returned to the caller, one kept in m_ordered.
PreviewOutlines* PreviewSprite::orderOutlines(uint32_t rgb) {
    if (m_ordered) {
        m_ordered->abandon();
        m_ordered->release();
    }
    setOutlinesAside();
    m_ordered = outlinesOfHeldCut(rgb);
    m_ordered->addRef();
    return m_ordered;
}

// The identity check refuses stale or abandoned drawings. On success, both the shown and the
// earlier outlines are replaced. The preview's reference from orderOutlines is released; the
// caller's remains the caller's. A drawing without an image leaves none kept, so drawSprite later
// draws the outlines itself.
bool PreviewSprite::takeOutlines(PreviewOutlines& drawn) {
    if (&drawn != m_ordered || drawn.abandoned()) return false;
    m_ordered = nullptr;
    dropOutlines();
    dropEarlierOutlines();
    if (drawn.getImage()) keepOutlines(drawn);
    drawn.release();
    return true;
}

// m_ordered stays set, so drawSprite keeps showing only the earlier outlines, and takeOutlines
// will refuse this order.
void PreviewSprite::abandonOutlines() {
    if (m_ordered) m_ordered->abandon();
}

// Takes a reference of its own to the image; the PreviewOutlines may be released afterwards.
void PreviewSprite::keepOutlines(PreviewOutlines& drawn) {
    m_outlines = drawn.getImage();
    m_outlines->addRef();
    m_outlinesX = drawn.getX();
    m_outlinesY = drawn.getY();
    m_outlinesColor = drawn.getColor();
}

// While an order is pending, the held cut's outlines are never drawn here. Otherwise the cached
// image is copied. When that fails (the context is not an image's, the outlines are out of 16-bit
// range, or there is no image), the lines are drawn directly at the preview's position, and the
// offset is restored afterwards.
void PreviewSprite::drawSprite(window::Graphics& g) {
    Sprite::drawSprite(g);
    if (!m_visibleNow || !m_heldPieces) return;
    if (m_ordered) {
        copyEarlierOutlines(g);
        return;
    }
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

// The cached image is reused only for the same colour. Any other colour drops both the cached and
// the earlier images, then draws anew, synchronously, on the calling thread.
window::Image* PreviewSprite::outlinesIn(uint32_t rgb) {
    if (m_outlines && m_outlinesColor == rgb) return m_outlines;
    dropOutlines();
    dropEarlierOutlines();
    lang::TRelease<PreviewOutlines> drawn(outlinesOfHeldCut(rgb));
    drawn->draw();
    if (!drawn->getImage()) return nullptr;
    keepOutlines(*drawn);
    return m_outlines;
}

bool PreviewSprite::copyOutlines(window::Graphics& g) {
    window::GraphicsI* into = imageContext(g);
    if (!into) return false;
    // The context's colour is masked to 24 bits, the same form as m_outlinesColor.
    window::Image* outlines = outlinesIn(into->getColor().getRGB() & 0xFFFFFFu);
    if (!outlines) return false;
    return copyInto(*into, *outlines, m_x + int64_t{m_outlinesX}, m_y + int64_t{m_outlinesY});
}

void PreviewSprite::copyEarlierOutlines(window::Graphics& g) {
    if (!m_earlier) return;
    window::GraphicsI* into = imageContext(g);
    // Earlier outlines are shown only in the colour they were drawn in. In another colour nothing
    // is shown, since they are never redrawn for the held cut.
    if (!into || (into->getColor().getRGB() & 0xFFFFFFu) != m_earlierColor) return;
    copyInto(*into, *m_earlier, m_x + int64_t{m_earlierX}, m_y + int64_t{m_earlierY});
}

} // namespace jigsaw
