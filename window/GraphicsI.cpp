// SPDX-License-Identifier: MIT
#include "window/GraphicsI.h"

#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/Region.h"
#include "window/CDC.h"
#include "window/DrawInPort.h"
#include "window/FancyHelper.h"
#include "window/Image.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace window {

namespace {

// Region coordinates are 16-bit, as stored layouts expect.
int32_t cut(int64_t v) {
    // Keeps the low 16 bits and sign-extends them, so 70000 becomes 4464 and 40000 becomes -25536.
    // Values from -32768 to 32767 pass unchanged.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// Coordinate sums wrap in 32 bits rather than overflow.
int32_t add(int32_t a, int32_t b) {
    // The addition is done on unsigned values, where wrapping is defined, so INT32_MAX plus 1
    // gives INT32_MIN without undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

// The software clip starts as the whole image, so a fresh context may fill or composite anywhere
// in it. The clip region is set up only once createDC finds a drawing surface.
GraphicsI::GraphicsI(Image& image, FancyHelper* fancy)
    : m_image(&image), m_fancy(fancy), m_clipBox(0, 0, image.getWidth(), image.getHeight()) {
    // Both references taken here are dropped in the destructor. A compositor made later by
    // getFancyHelper is dropped there too.
    m_image->addRef();
    if (m_fancy) m_fancy->addRef();
}

GraphicsI::~GraphicsI() {
    m_image->release();
    if (m_fancy) m_fancy->release();
}

bool GraphicsI::typeof(const char* name) const {
    return strcmpi(name, "GraphicsI") == 0 || GraphicsW::typeof(name);
}

Image* GraphicsI::getImage() {
    return m_image;
}

void GraphicsI::createDC() {
    // A context adopts a surface at most once, so later calls keep the clip already narrowed.
    if (m_dc) return;
    CDC* dc = m_image->getWriteDC();
    // The image answers null when it has no pixels or no surface can be made for it. The context
    // then stays without a port and relies on the compositor alone.
    if (!dc || !dc->port()) return;
    // adoptDC expects one reference already counted, while the image keeps the one it holds in its
    // own cache.
    dc->addRef();
    // The offset is subtracted in the clip call below because clipRect adds it back. A box at (10,
    // 20) with offset (5, 5) is passed as (5, 15) and lands on (10, 20) again. The box stays as it
    // was and the region shrinks to it.
    adoptDC(dc);
    // The clip starts as the world's bounds, narrowed to the software clip.
    clipRect(m_clipBox.x - m_offsetX, m_clipBox.y - m_offsetY, m_clipBox.width, m_clipBox.height);
}

// The copy shares the image and the compositor, and the constructor counts their references.
Graphics* GraphicsI::create() {
    auto* g = new GraphicsI(*m_image, m_fancy);
    // With a surface, shareDrawingSurface copies the record (adding a reference), the port, the
    // clip region and the offset. Without one, only the offset is copied and the copy finds its
    // own surface on first need.
    if (m_dc) {
        shareDrawingSurface(*g);
    } else {
        g->m_offsetX = m_offsetX;
        g->m_offsetY = m_offsetY;
    }
    // Overwrites the whole-image box the constructor set, so the copy is no wider than this
    // context. Colour, font and draw mode start at their defaults.
    g->m_clipBox = m_clipBox;
    return g;
}

FancyHelper* GraphicsI::getFancyHelper() {
    // Made on first call and kept for the context's life. The destructor releases it as it does
    // one passed in.
    if (!m_fancy) m_fancy = new FancyHelper();
    return m_fancy;
}

void GraphicsI::clipRect(int x, int y, int w, int h) {
    // The box is kept in image coordinates, so the offset is added here, wrapping in 32 bits. The
    // base then narrows the clip region, and changes nothing there while no surface has been
    // adopted.
    m_clipBox.intersect(util::RectangleNM(add(x, m_offsetX), add(y, m_offsetY), w, h));
    GraphicsW::clipRect(x, y, w, h);
}

// The plain copy needs an opaque source, surfaces on both images and a draw mode other than 1.
// Every other case goes through the compositor.
bool GraphicsI::drawImage(Image& image, int x, int y) {
    // Opaque pictures between two worlds are plain copies.
    if (!image.hasAlpha() && image.hasSystemObj() && m_image->hasSystemObj() && m_drawMode != 1)
        return GraphicsW::drawImage(image, x, y);

    FancyHelper* fancy = getFancyHelper();
    fancy->setImage(image);
    std::optional<DrawInPort> in;
    // The port is made current only when the destination has a surface. The optional keeps it
    // current until the call returns.
    if (m_image->hasSystemObj()) in.emplace(*this);
    // Runs after the port is made current. It may still leave no record, which the branch below
    // handles.
    createDC();
    auto* dst = reinterpret_cast<int*>(m_image->getImageBuffer());
    // An image without pixels counts as drawn.
    if (!dst) return true;
    const int stride = m_image->getImageBufferWidth();
    const int width = m_image->getWidth();
    const int height = m_image->getHeight();
    const bool dstHasAlpha = m_image->hasAlpha();
    const int left = add(x, m_offsetX);
    const int top = add(y, m_offsetY);

    // Bounded only by the software clip, and drawn in the ordinary mode even when the draw mode is
    // 1.
    if (!m_dc) {
        // Without a drawing surface there is no clip region to walk.
        fancy->draw(dst, stride, width, height, left, top, m_clipBox, nullptr, dstHasAlpha);
        return true;
    }
    // Only inside the clip region. A canvas's clip holds a rectangle or more
    // per moving sprite and is drawn through by hundreds of sprites a frame:
    // it is walked in place, only in the picture's rows, and in as few
    // pieces as the picture allows, the picture placed once for all.
    const int w = image.getWidth();
    const int h = image.getHeight();
    // Empty pictures return before any box is built.
    if (w <= 0 || h <= 0) return true;
    // The picture's bounds are cut to 16 bits like the region's. At left 32760 with width 20, the
    // right edge 32780 becomes -32756, and the check below drops the picture.
    const platform::Box picture{cut(left), cut(top), cut(int64_t{left} + w), cut(int64_t{top} + h)};
    if (picture.right <= picture.left || picture.bottom <= picture.top) return true;
    const util::RectangleNM box(picture.left, picture.top, picture.right - picture.left,
                                picture.bottom - picture.top);
    // Mode 1 composites additively. Both calls get the uncut left and top plus the cut box and the
    // region to walk.
    if (m_drawMode == 1)
        fancy->drawAdd(dst, stride, width, height, left, top, box, m_clip, dstHasAlpha);
    else
        fancy->draw(dst, stride, width, height, left, top, box, m_clip, dstHasAlpha);
    return true;
}

// Unlike drawImage, this makes the port current unconditionally, and a missing buffer answers
// false.
bool GraphicsI::drawImageShadow(Image& image, int x, int y) {
    DrawInPort in(*this);
    FancyHelper* fancy = getFancyHelper();
    fancy->setImage(image);
    auto* dst = reinterpret_cast<int*>(m_image->getImageBuffer());
    if (!dst) return false;
    // Rows are stepped in pixel words (row bytes divided by 4). Only the software clip bounds the
    // shadow; no region is walked.
    fancy->drawShadow(dst, m_image->getImageBufferWidth() / 4, m_image->getHeight(),
                      add(x, m_offsetX), add(y, m_offsetY), m_clipBox, nullptr);
    return true;
}

void GraphicsI::fillRect(int x, int y, int w, int h) {
    // Fills bypass the port. The area is the offset rectangle cut down to the software clip, and
    // the clip region is not consulted.
    util::RectangleNM area =
        m_clipBox.intersection(util::RectangleNM(add(x, m_offsetX), add(y, m_offsetY), w, h));
    FancyHelper* fancy = getFancyHelper();
    // The compositor builds the stored word from the colour's red, green and blue only.
    const int value = fancy->getPixelValue(m_color.getRed(), m_color.getGreen(), m_color.getBlue());
    auto* dst = reinterpret_cast<int*>(m_image->getImageBuffer());
    if (!dst) return;
    fancy->fillRect(dst, m_image->getImageBufferWidth() / 4, m_image->getHeight(), value, area);
}

void GraphicsI::fillRectInClip(int x, int y, int w, int h) {
    // Non-positive sizes return before createDC, so an empty fill never adopts a surface.
    if (w <= 0 || h <= 0) return;
    createDC();
    if (!m_dc) {
        // Without a clip region there is nothing to walk, so the base class handles the fill.
        Graphics::fillRectInClip(x, y, w, h);
        return;
    }
    // The clip walked in place and in as few pieces as its rows allow: a
    // canvas fills beneath a clip of many small rectangles every frame.
    const util::RectangleNM area =
        m_clipBox.intersection(util::RectangleNM(add(x, m_offsetX), add(y, m_offsetY), w, h));
    if (area.width <= 0 || area.height <= 0) return;
    auto* dst = reinterpret_cast<int*>(m_image->getImageBuffer());
    if (!dst) return;
    FancyHelper* fancy = getFancyHelper();
    const int value = fancy->getPixelValue(m_color.getRed(), m_color.getGreen(), m_color.getBlue());
    // The compositor steps rows here in 32-bit words, not bytes.
    const int stride = m_image->getImageBufferWidth() / 4;
    const int height = m_image->getHeight();
    util::RectangleNM part;
    // Only the region's pieces inside the area's box are visited. Each is reshaped into the one
    // reused rectangle and filled on its own.
    m_clip.forEachRectIn(
        platform::Box{area.x, area.y, add(area.x, area.width), add(area.y, area.height)},
        [&](const platform::Box& b) {
            part.reshape(b.left, b.top, b.right - b.left, b.bottom - b.top);
            fancy->fillRect(dst, stride, height, value, part);
        });
}

// The offset point is formed in 64 bits so the bounds test sees the true position. With offset
// (10, 0), x = -10 reaches column 0, and a huge x cannot wrap back into the image.
uint32_t* GraphicsI::pixelAt(int x, int y) {
    unsigned char* pixels = m_image->getImageBuffer();
    if (!pixels) return nullptr;
    const int64_t px = int64_t{x} + m_offsetX;
    const int64_t py = int64_t{y} + m_offsetY;
    if (px < 0 || py < 0 || px >= m_image->getWidth() || py >= m_image->getHeight()) return nullptr;
    // Rows step by the buffer's byte width, columns by 32-bit words.
    return reinterpret_cast<uint32_t*>(pixels + py * m_image->getImageBufferWidth()) + px;
}

uint32_t GraphicsI::blendPixel(uint32_t dst, uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    uint32_t out = 0xFF000000u;
    // Each pass blends one byte: bits 0-7, then 8-15, then 16-23, while the top byte is already
    // 255. With alpha 128, source 200 and destination 100, the byte becomes (25600 + 12800) >> 8 =
    // 150. Alpha 0 leaves the destination byte exact, since d * 256 >> 8 = d.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (argb >> shift) & 0xFF;
        const uint32_t d = (dst >> shift) & 0xFF;
        out |= ((s * a + d * (256 - a)) >> 8) << shift;
    }
    return out;
}

void GraphicsI::setPixel(int x, int y, unsigned int argb) {
    // Outside the image, or without pixels, nothing is written.
    if (uint32_t* p = pixelAt(x, y)) *p = blendPixel(*p, argb);
}

void GraphicsI::setPixel(int x, int y) {
    // The context colour is stored as it is, with no blending.
    if (uint32_t* p = pixelAt(x, y)) *p = m_color.getRGB();
}

unsigned int GraphicsI::getPixel(int x, int y) {
    const uint32_t* p = pixelAt(x, y);
    // Outside the image the answer is 0, the same as a stored word of 0.
    return p ? *p : 0;
}

} // namespace window
