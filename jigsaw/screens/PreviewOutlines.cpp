// SPDX-License-Identifier: MIT
#include "jigsaw/screens/PreviewOutlines.h"

#include "jigsaw/PieceSprite.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "window/Color.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <cstdint>

namespace jigsaw {

namespace {

// Drawing contexts keep 16-bit coordinates: an image so large that its lines
// would wrap around is not made.
constexpr int64_t kLastCoordinate = INT16_MAX;

} // namespace

// Keeps each non-null piece with a reference of its own; the destructor releases them. The colour
// is masked to 24 bits, so 0xFF123456 is kept as 0x123456.
PreviewOutlines::PreviewOutlines(const std::vector<PieceSprite*>& pieces, int smoothness,
                                 uint32_t rgb)
    : m_smoothness(smoothness), m_rgb(rgb & 0xFFFFFFu) {
    m_pieces.reserve(pieces.size());
    for (PieceSprite* piece : pieces)
        if (piece) {
            piece->addRef();
            m_pieces.push_back(piece);
        }
}

PreviewOutlines::~PreviewOutlines() {
    for (PieceSprite* piece : m_pieces)
        piece->release();
    if (m_image) m_image->release();
}

bool PreviewOutlines::typeof(const char* name) const {
    return strcmpi(name, "PreviewOutlines") == 0 || Object::typeof(name);
}

void PreviewOutlines::drawLines(window::Graphics& g) const {
    for (PieceSprite* piece : m_pieces)
        piece->drawEdges(g, m_smoothness);
}

// Runs at most once with effect: once an image exists, later calls return at once. The box is
// inclusive of both edges, so left 10 and right 19 give a width of 10.
void PreviewOutlines::draw() {
    if (m_image) return;
    PieceSprite::CornerBox box;
    for (PieceSprite* piece : m_pieces)
        piece->addEdgeCorners(m_smoothness, box);
    // No corners means no image. An abandon before any work also leaves none.
    if (box.isEmpty() || abandoned()) return;
    const int64_t width = box.right - box.left + 1;
    const int64_t height = box.bottom - box.top + 1;
    // Drawn at the image's origin, the lines must not wrap.
    if (box.left < INT32_MIN || box.top < INT32_MIN || width > kLastCoordinate ||
        height > kLastCoordinate)
        return;
    // Every piece is drawn at an offset of (-left, -top), so the box's top-left corner lands on
    // pixel (0, 0). m_x and m_y record that corner, so the caller can place the image back.
    lang::TRelease<window::Image> image(
        new window::Image(static_cast<int>(width), static_cast<int>(height), 1, true));
    // No pixel buffer means no image. The TRelease frees the empty image.
    if (!image->getImageBuffer()) return;
    image->setHasAlpha(true);
    {
        lang::TRelease<window::GraphicsI> lines(image->getGraphics());
        lines->setColor(window::Color(static_cast<int>(m_rgb)));
        lines->setOffset(static_cast<int>(-box.left), static_cast<int>(-box.top));
        for (PieceSprite* piece : m_pieces) {
            // Left unfinished, the image is never seen.
            if (abandoned()) {
                lines->dispose();
                return;
            }
            piece->drawEdges(*lines, m_smoothness);
        }
        lines->dispose();
    }
    // The added reference survives the TRelease at scope end; m_image owns it until the
    // destructor.
    image->addRef();
    m_image = image;
    m_x = static_cast<int32_t>(box.left);
    m_y = static_cast<int32_t>(box.top);
}

} // namespace jigsaw
