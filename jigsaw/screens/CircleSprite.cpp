// SPDX-License-Identifier: MIT
#include "jigsaw/screens/CircleSprite.h"

#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/Region.h"
#include "window/Graphics.h"

#include <cstdlib>

namespace jigsaw {

namespace {

constexpr int kMargin = 2;

// The colour (0xAARRGGBB) of a pixel whose squared distance from the centre
// differs from the squared radius by d, with bands t wide; 0 leaves the
// pixel alone.
uint32_t ringColor(int64_t d, int t) {
    if (d < t) return 0xff9999ffu;
    if (d < 2 * int64_t{t}) return 0x3f9999ffu;
    if (d < 3 * int64_t{t}) return 0x1f9999ffu;
    return 0;
}

} // namespace

CircleSprite::CircleSprite() = default;

CircleSprite::~CircleSprite() = default;

bool CircleSprite::typeof(const char* name) const {
    return strcmpi(name, type()) == 0 || Sprite::typeof(name);
}

util::RectangleNM* CircleSprite::getBounding() {
    const int half = m_ringSize + kMargin;
    m_bounding.reshape(m_x - half, m_y - half, 2 * half, 2 * half);
    return &m_bounding;
}

void CircleSprite::setSize(int ringSize) {
    if (ringSize == m_ringSize) return;
    addToBounding();
    m_ringSize = ringSize;
    addToBounding();
}

void CircleSprite::drawSprite(window::Graphics& g) {
    if (m_ringSize <= 1 || !m_visibleNow) return;
    const int r = m_ringSize - 1;
    const int t = (4 * r) / 3;
    const util::RectangleNM square(*getBounding());
    // Rectangle by rectangle of the clip: a pixel is blended over what is
    // there, and one between the changed areas, which nothing beneath
    // repaints, would grow darker with every update.
    lang::TRelease<util::Region> clip(g.getClipRgn());
    const platform::Region* area = clip->getHandle();
    const int n = area ? area->rectCount() : 0;
    int ox = 0;
    int oy = 0;
    g.getOffset(ox, oy);
    for (int i = 0; i < n; ++i) {
        const platform::Box b = area->rectAt(i);
        util::RectangleNM part(b.left - ox, b.top - oy, b.right - b.left, b.bottom - b.top);
        part.intersect(square);
        for (int py = part.y; py < part.y + part.height; ++py) {
            const int64_t dy = py - m_y;
            for (int px = part.x; px < part.x + part.width; ++px) {
                const int64_t dx = px - m_x;
                const int64_t d = std::llabs(dx * dx + dy * dy - int64_t{r} * r);
                if (const uint32_t color = ringColor(d, t)) g.setPixel(px, py, color);
            }
        }
    }
}

} // namespace jigsaw
