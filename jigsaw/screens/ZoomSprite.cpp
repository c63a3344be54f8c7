// SPDX-License-Identifier: MIT
#include "jigsaw/screens/ZoomSprite.h"

#include "jigsaw/BitmapScaler.h"
#include "platform/Shims.h"
#include "window/Color.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <algorithm>

namespace jigsaw {

namespace {

// The black frame around the magnified square.
constexpr int kFrame = 2;

} // namespace

ZoomSprite::ZoomSprite() = default;

ZoomSprite::~ZoomSprite() {
    if (m_scaler) m_scaler->release();
    if (m_zoomed) m_zoomed->release();
}

bool ZoomSprite::typeof(const char* name) const {
    return strcmpi(name, type()) == 0 || Sprite::typeof(name);
}

util::RectangleNM* ZoomSprite::getBounding() {
    const int half = m_radius * m_zoom + kFrame;
    m_bounding.reshape(m_x - half, m_y - half, 2 * half, 2 * half);
    return &m_bounding;
}

void ZoomSprite::setSize(int radius, int zoom) {
    addToBounding();
    m_radius = radius;
    // Below 1 the magnified square would not cover the square it reads.
    m_zoom = std::max(zoom, 1);
    addToBounding();
}

bool ZoomSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    addToBounding();
    return Sprite::nextFrame(time, rect, region);
}

void ZoomSprite::drawSprite(window::Graphics& g) {
    if (m_radius <= 1 || !m_visibleNow || !g.typeof(window::GraphicsI::type())) return;
    window::Image* image = static_cast<window::GraphicsI&>(g).getImage();
    if (!image || !image->valid()) return;

    if (m_scaler)
        m_scaler->changeSourceImage(image);
    else
        m_scaler = new BitmapScaler(image);

    // The source square in the image's own coordinates, the frame's corner
    // in the context's.
    int ox = 0;
    int oy = 0;
    g.getOffset(ox, oy);
    util::RectangleNM source(m_x - m_radius + ox, m_y - m_radius + oy, 2 * m_radius, 2 * m_radius);
    int dx = m_x - m_radius * m_zoom;
    int dy = m_y - m_radius * m_zoom;
    // A part cut off at the left or top keeps the rest of the square in
    // place.
    if (source.x < 0) {
        source.width += source.x;
        dx -= source.x * m_zoom;
        source.x = 0;
    }
    if (source.y < 0) {
        source.height += source.y;
        dy -= source.y * m_zoom;
        source.y = 0;
    }
    source.width = std::min(source.width, image->getWidth() - source.x);
    source.height = std::min(source.height, image->getHeight() - source.y);
    if (source.width > 0 && source.height > 0 &&
        m_scaler->scale(source.width * m_zoom, source.height * m_zoom, &source,
                        BitmapScaler::kNearest)) {
        if (m_zoomed) m_zoomed->release();
        m_zoomed = m_scaler->detach();
        // A copy of the picture drawn into, so its alpha means what the
        // picture's does.
        m_zoomed->setHasAlpha(image->hasAlpha());
        window::Graphics* clipped = clippedContext(g);
        window::Graphics& target = clipped ? *clipped : g;
        target.setColor(window::Color::black);
        target.fillRect(dx - kFrame, dy - kFrame, m_zoomed->getWidth() + 2 * kFrame,
                        m_zoomed->getHeight() + 2 * kFrame);
        target.drawImage(*m_zoomed, dx, dy);
        if (clipped) {
            clipped->dispose();
            clipped->release();
        }
    }
    // Not kept past the draw: a canvas resized meanwhile replaces its
    // picture, and the old one should not live on here.
    m_scaler->changeSourceImage(nullptr);
}

} // namespace jigsaw
