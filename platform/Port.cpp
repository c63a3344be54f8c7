// SPDX-License-Identifier: MIT
#include "platform/Port.h"

#include "platform/Surface.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// 2^24 = 16,777,216. An origin kept within this range leaves int32 headroom when buffer sizes are
// added to it or subtracted from it.
constexpr int64_t kOriginLimit = int64_t{1} << 24;

// Each thread has its own slot, which starts null.
thread_local Port* t_current = nullptr;

// Saturates instead of wrapping. For example, 2^31 + 5 becomes 2147483647 rather than a negative
// number.
int32_t toInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

Port::Port(Surface& surface) : Port(PixelBuffer::of(surface)) {}

// The clip starts as (-2^30, -2^30, 2^30, 2^30), and the device clip starts marked stale.
Port::Port(const PixelBuffer& target)
    : m_target(target), m_clip(-kWideOpen, -kWideOpen, kWideOpen, kWideOpen) {}

Port::~Port() {
    // Only the destroying thread's slot can be checked; a port must not be
    // destroyed while another thread still has it current.
    if (t_current == this) t_current = nullptr;
}

void Port::setTarget(Surface& surface) {
    setTarget(PixelBuffer::of(surface));
}

void Port::setTarget(const PixelBuffer& target) {
    m_target = target;
    m_deviceClipValid = false;
}

Box Port::bounds() const {
    // Computed in 64 bits and then clamped. For example, origin (10, 20) on a 100x50 buffer gives
    // (10, 20, 110, 70).
    return Box{m_originX, m_originY, toInt32(int64_t{m_originX} + m_target.width),
               toInt32(int64_t{m_originY} + m_target.height)};
}

void Port::setOrigin(int32_t h, int32_t v) {
    // For example, setOrigin(2^30, -5) stores (16777216, -5).
    m_originX = static_cast<int32_t>(std::clamp<int64_t>(h, -kOriginLimit, kOriginLimit));
    m_originY = static_cast<int32_t>(std::clamp<int64_t>(v, -kOriginLimit, kOriginLimit));
    m_deviceClipValid = false;
}

void Port::setClip(const Region& region) {
    m_clip = region;
    m_deviceClipValid = false;
}

void Port::setClipRect(const Box& r) {
    setClip(Region(r.left, r.top, r.right, r.bottom));
}

const Region& Port::deviceClip() const {
    // Example: clip (0, 0, 50, 50), origin (10, 20) and a 100x50 buffer. Cutting to (10, 20, 110,
    // 70) gives (10, 20, 50, 50), and the offset turns it into (0, 0, 40, 30).
    if (!m_deviceClipValid) {
        // Cut to the bounds before moving, so that the move cannot push far
        // edges of the clip out of the 32-bit range.
        m_deviceClip = m_clip;
        const Box b = bounds();
        m_deviceClip.intersectRect(b.left, b.top, b.right, b.bottom);
        m_deviceClip.offset(-m_originX, -m_originY);
        m_deviceClipValid = true;
    }
    return m_deviceClip;
}

void Port::setRGBForeColor(uint16_t red, uint16_t green, uint16_t blue) {
    // Only the high byte of each component is kept, and alpha is forced to 0xFF. For example,
    // (0xFFFF, 0x8000, 0x00FF) becomes 0xFFFF8000.
    m_foreColor = 0xFF000000u | (uint32_t{red} >> 8) << 16 | (uint32_t{green} >> 8) << 8 |
                  uint32_t{blue} >> 8;
}

void Port::moveTo(int32_t h, int32_t v) {
    m_pen = Vertex{h, v};
}

void Port::lineTo(int32_t h, int32_t v) {
    if (m_recording) {
        // Polygon::add drops the pen's corner when it is the last one.
        m_polygon.add(m_pen.x, m_pen.y);
        m_polygon.add(h, v);
    } else {
        drawLine(m_target, &deviceClip(), toBufferX(m_pen.x), toBufferY(m_pen.y), toBufferX(h),
                 toBufferY(v), m_foreColor);
    }
    m_pen = Vertex{h, v};
}

void Port::openPolygon() {
    m_polygon.clear();
    m_recording = true;
}

Polygon Port::closePolygon() {
    Polygon result;
    // The swap hands the recorded corners over and leaves m_polygon empty. When nothing was open,
    // the result stays empty.
    if (m_recording) std::swap(result, m_polygon);
    m_recording = false;
    return result;
}

void Port::paintRect(const Box& r) {
    fillRect(m_target, &deviceClip(), toBuffer(r), m_foreColor);
}

void Port::paintOval(const Box& r) {
    fillOval(m_target, &deviceClip(), toBuffer(r), m_foreColor);
}

void Port::paintPolygon(const Polygon& poly) {
    // The polygon stays in local coordinates, and the origin shift is passed separately so no
    // moved copy is built.
    fillPolygon(m_target, &deviceClip(), poly, m_foreColor, -m_originX, -m_originY);
}

void Port::framePolygon(const Polygon& poly) {
    platform::framePolygon(m_target, &deviceClip(), poly, m_foreColor, -m_originX, -m_originY);
}

void Port::copyBits(const PixelBuffer& src, const Box& srcRect, int32_t dstH, int32_t dstV,
                    const Region* mask) {
    if (!mask) {
        copyPixels(src, srcRect, m_target, toBufferX(dstH), toBufferY(dstV), &deviceClip());
        return;
    }
    // A mask differs from call to call, so this clip is built fresh rather than cached. It follows
    // the same order as deviceClip: cut to the bounds before the offset.
    Region clip = m_clip;
    clip.intersect(*mask);
    const Box b = bounds();
    clip.intersectRect(b.left, b.top, b.right, b.bottom);
    clip.offset(-m_originX, -m_originY);
    copyPixels(src, srcRect, m_target, toBufferX(dstH), toBufferY(dstV), &clip);
}

Port* Port::current() {
    return t_current;
}

Port* Port::makeCurrent(Port* port) {
    // Answering the previous port lets Scope restore it, which keeps nested scopes correct.
    Port* previous = t_current;
    t_current = port;
    return previous;
}

int32_t Port::toBufferX(int32_t h) const {
    return toInt32(int64_t{h} - m_originX);
}

int32_t Port::toBufferY(int32_t v) const {
    return toInt32(int64_t{v} - m_originY);
}

Box Port::toBuffer(const Box& r) const {
    return Box{toBufferX(r.left), toBufferY(r.top), toBufferX(r.right), toBufferY(r.bottom)};
}

} // namespace platform
