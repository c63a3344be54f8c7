// SPDX-License-Identifier: MIT
#include "window/GraphicsW.h"

#include "lang/Lock.h"
#include "lang/String.h"
#include "platform/Polygon.h"
#include "platform/Port.h"
#include "platform/Shims.h"
#include "platform/Text.h"
#include "util/Polygon.h"
#include "util/Region.h"
#include "window/CDC.h"
#include "window/DrawInPort.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/Image.h"

#include <string_view>

namespace window {

namespace {

// Port coordinates are 16-bit, as stored layouts expect: sums are formed
// wide and then cut.
int32_t cut(int64_t v) {
    // Same cut as the image context's: the low 16 bits sign-extended, so 40000 becomes -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

// Right and bottom come from the wide sums before cutting. x 100 and w 50 give right 150, even
// when x already carries the offset.
platform::Box cutBox(int64_t x, int64_t y, int64_t w, int64_t h) {
    return platform::Box{cut(x), cut(y), cut(x + w), cut(y + h)};
}

// Builds a region from the box's four edges.
platform::Region regionOf(const platform::Box& b) {
    return platform::Region(b.left, b.top, b.right, b.bottom);
}

// Without a font the port's usual face is used, and the box is placed as
// for a face of this ascent.
constexpr int kAscentWithoutFont = 9;
// Text is laid out in a box this wide and high.
constexpr int kTextBox = 1000;

} // namespace

// No record, no port and a default clip region until a subclass's createDC adopts one.
GraphicsW::GraphicsW() = default;

GraphicsW::GraphicsW(platform::Port& port, void* window) {
    // The new record arrives with the one reference adoptDC expects, and the destructor releases
    // it.
    adoptDC(new CDC(port, window, nullptr));
}

GraphicsW::GraphicsW(CDC* dc) {
    // A null record leaves the context without a port, so every drawing call returns early.
    if (!dc) return;
    // The caller keeps its own reference; the destructor releases this one.
    dc->addRef();
    adoptDC(dc);
}

GraphicsW::~GraphicsW() {
    releaseSharedState();
}

void GraphicsW::releaseSharedState() {
    // The record and font may be shared with other contexts, so their counts change under the
    // shared monitor. The pointers are nulled so that a later call, after dispose, releases
    // nothing twice.
    lang::Lock lock(gMutex());
    if (m_dc) m_dc->release();
    m_dc = nullptr;
    if (m_font) m_font->release();
    m_font = nullptr;
}

void GraphicsW::adoptDC(CDC* dc) {
    m_dc = dc;
    // A record without a port leaves the clip as a default region.
    m_port = dc->port();
    m_clip = m_port ? regionOf(m_port->bounds()) : platform::Region();
}

void GraphicsW::shareDrawingSurface(GraphicsW& into) {
    // This is the new context's reference. Font, colour and draw mode are not shared.
    if (m_dc) m_dc->addRef();
    into.m_dc = m_dc;
    into.m_port = m_port;
    into.m_clip = m_clip;
    into.m_offsetX = m_offsetX;
    into.m_offsetY = m_offsetY;
}

bool GraphicsW::typeof(const char* name) const {
    return strcmpi(name, "GraphicsW") == 0 || Graphics::typeof(name);
}

// --- State ---------------------------------------------------------------------

Graphics* GraphicsW::create() {
    // The copy starts from the protected constructor with default colour, font and draw mode, then
    // draws on this context's surface.
    auto* g = new GraphicsW();
    shareDrawingSurface(*g);
    return g;
}

void GraphicsW::dispose() {
    // Drops the record only; the port pointer and the font stay until the destructor.
    lang::Lock lock(gMutex());
    if (m_dc) m_dc->release();
    m_dc = nullptr;
}

// Window contexts receive their record at construction, so there is nothing to find here.
void GraphicsW::createDC() {}

platform::Port* GraphicsW::getMacPort() {
    createDC();
    return m_port;
}

void GraphicsW::beginDrawing() {
    createDC();
    // Only the outermost call saves the port that was current before it. Nested calls make the
    // port current again without touching the saved one.
    if (m_drawDepth++ == 0)
        m_savedPort = platform::Port::makeCurrent(m_port);
    else
        platform::Port::makeCurrent(m_port);
    // Offsets are added by this class to every coordinate, so the port's own origin is kept at
    // zero.
    if (m_port) m_port->setOrigin(0, 0);
}

void GraphicsW::endDrawing() {
    // An end without a matching begin is ignored, so the count never goes negative.
    if (m_drawDepth == 0) return;
    if (--m_drawDepth == 0) {
        platform::Port::makeCurrent(m_savedPort);
        m_savedPort = nullptr;
    }
}

int GraphicsW::setDrawMode(int mode) {
    // The image context reads mode 1 as additive compositing; this class only stores the value.
    const int previous = m_drawMode;
    m_drawMode = mode;
    return previous;
}

void GraphicsW::setColor(const Color& c) {
    m_color = c;
}

void GraphicsW::setFont(Font* font) {
    createDC();
    // The reference is taken before the old font is released, so setting the font already held
    // never drops its count to zero.
    if (font) font->addRef();
    // The font is applied only when there is a port, but it is kept either way.
    if (font && m_port) {
        DrawInPort in(*this);
        font->apply();
    }
    if (m_font) m_font->release();
    m_font = font;
}

void GraphicsW::getOffset(int& x, int& y) {
    x = m_offsetX;
    y = m_offsetY;
}

void GraphicsW::setOffset(int dx, int dy) {
    // Offsets accumulate and wrap: setOffset(5, 0) twice leaves the x offset at 10.
    m_offsetX = static_cast<int32_t>(static_cast<uint32_t>(m_offsetX) + static_cast<uint32_t>(dx));
    m_offsetY = static_cast<int32_t>(static_cast<uint32_t>(m_offsetY) + static_cast<uint32_t>(dy));
}

FancyHelper* GraphicsW::getFancyHelper() {
    // A window context has no compositor.
    return nullptr;
}

void GraphicsW::applyColor() {
    RGBColor rgb;
    m_color.getMacColor(rgb);
    // Callers check the port before calling.
    m_port->setRGBForeColor(rgb.red, rgb.green, rgb.blue);
}

void GraphicsW::applyClipAndColor() {
    // The context's clip is pushed on every drawing because another context sharing the record may
    // have clipped the port differently.
    m_port->setClip(m_clip);
    applyColor();
}

// --- Clipping --------------------------------------------------------------------

void GraphicsW::clipRect(int x, int y, int w, int h) {
    // Without a record the call changes nothing. The offset is added wide, then the box is cut to
    // 16 bits.
    if (!m_dc) return;
    m_clip.intersect(regionOf(cutBox(int64_t{x} + m_offsetX, int64_t{y} + m_offsetY, w, h)));
}

void GraphicsW::clipExclude(int x, int y, int w, int h) {
    // Unlike clipRect, this runs createDC first, so an image context adopts its surface before the
    // exclusion.
    createDC();
    m_clip.subtract(regionOf(cutBox(int64_t{x} + m_offsetX, int64_t{y} + m_offsetY, w, h)));
}

void GraphicsW::clipRgn(util::Region& region) {
    createDC();
    platform::Region* handle = region.getHandle();
    // A region without a handle replaces the clip with a default-constructed one.
    m_clip = handle ? *handle : platform::Region();
}

util::Region* GraphicsW::getClipRgn() {
    createDC();
    // The caller owns the new region, which holds a copy of the clip.
    return new util::Region(new platform::Region(m_clip));
}

util::RectangleNM GraphicsW::getClipBounds() {
    createDC();
    const platform::Box b = m_clip.bounds();
    // The region's edges are turned into position and size.
    return util::RectangleNM(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

// --- Shapes ----------------------------------------------------------------------

void GraphicsW::fillOval(int x, int y, int w, int h) {
    createDC();
    // Each clipped shape follows the same steps: surface, port made current, return without a
    // port, clip and colour, then the offset 16-bit box.
    DrawInPort in(*this);
    if (!m_port) return;
    applyClipAndColor();
    m_port->paintOval(cutBox(int64_t{x} + m_offsetX, int64_t{y} + m_offsetY, w, h));
}

void GraphicsW::fillRect(int x, int y, int w, int h) {
    createDC();
    DrawInPort in(*this);
    if (!m_port) return;
    applyClipAndColor();
    m_port->paintRect(cutBox(int64_t{x} + m_offsetX, int64_t{y} + m_offsetY, w, h));
}

void GraphicsW::drawLine(int x1, int y1, int x2, int y2) {
    createDC();
    DrawInPort in(*this);
    if (!m_port) return;
    // Only the colour is set; the port keeps whatever clip it last had.
    applyColor();
    m_port->moveTo(cut(int64_t{x1} + m_offsetX), cut(int64_t{y1} + m_offsetY));
    m_port->lineTo(cut(int64_t{x2} + m_offsetX), cut(int64_t{y2} + m_offsetY));
}

namespace {

// The outline from the first point through every further one and back to
// the first.
platform::Polygon outlineOf(const util::Polygon& polygon, int64_t dx, int64_t dy) {
    // Every point is offset wide and cut, and the first point is added again at the end. A
    // triangle of 3 points becomes an outline of 4.
    platform::Polygon outline;
    for (int i = 0; i < polygon.npoints; ++i)
        outline.add(cut(polygon.xpoints[i] + dx), cut(polygon.ypoints[i] + dy));
    outline.add(cut(polygon.xpoints[0] + dx), cut(polygon.ypoints[0] + dy));
    return outline;
}

bool drawable(const util::Polygon* polygon) {
    // outlineOf reads point 0 unconditionally, so at least one point and both arrays are required.
    return polygon && polygon->npoints > 0 && polygon->xpoints && polygon->ypoints;
}

} // namespace

void GraphicsW::drawPolygon(util::Polygon* polygon) {
    createDC();
    DrawInPort in(*this);
    if (!m_port || !drawable(polygon)) return;
    applyColor();
    m_port->framePolygon(outlineOf(*polygon, m_offsetX, m_offsetY));
}

void GraphicsW::fillPolygon(util::Polygon* polygon) {
    createDC();
    DrawInPort in(*this);
    if (!m_port || !drawable(polygon)) return;
    applyColor();
    m_port->paintPolygon(outlineOf(*polygon, m_offsetX, m_offsetY));
}

// --- Bezier curves -----------------------------------------------------------------

void GraphicsW::drawBezierInPort(tagPOINT* points, int count, int x, int y, int scale,
                                 int smoothness) {
    if (!points || count < 1) return;
    // A given smoothness walks the corners the helper produces: a move to the first, then lines to
    // the rest.
    if (smoothness != kGlobalSmoothness) {
        bool first = true;
        forEachBezierCorner(points, count, x, y, scale, smoothness, [&](int64_t cx, int64_t cy) {
            const int32_t h = cut(m_offsetX + cx);
            const int32_t v = cut(m_offsetY + cy);
            if (first)
                m_port->moveTo(h, v);
            else
                m_port->lineTo(h, v);
            first = false;
        });
        return;
    }
    // Products are formed in 64 bits. Scale 2, x 10 and offset 5 give left 25, and a first control
    // point at x 3 moves the pen to 25 + 6 = 31.
    const int64_t left = int64_t{m_offsetX} + int64_t{scale} * x;
    const int64_t top = int64_t{m_offsetY} + int64_t{scale} * y;
    const tagPOINT& first = points[0];
    const tagPOINT& last = points[count - 1];
    m_port->moveTo(cut(left + int64_t{scale} * first.x), cut(top + int64_t{scale} * first.y));
    forEachBezierParameter([&](double t) {
        // calcBezier receives count - 1 with t and the scale. Its result is added to the scaled
        // origin without scaling again.
        const tagPOINT b = calcBezier(points, count - 1, t, scale);
        m_port->lineTo(cut(left + b.x), cut(top + b.y));
    });
    // The last control point is drawn explicitly, so the curve ends on it whatever parameters the
    // loop visits.
    m_port->lineTo(cut(left + int64_t{scale} * last.x), cut(top + int64_t{scale} * last.y));
}

void GraphicsW::drawBezier(tagPOINT* points, int count, int x, int y, int scale) {
    // The sentinel means the class-wide smoothness applies.
    drawBezier(points, count, x, y, scale, kGlobalSmoothness);
}

void GraphicsW::drawBezier(tagPOINT* points, int count, int x, int y, int scale, int smoothness) {
    createDC();
    DrawInPort in(*this);
    if (!m_port) return;
    // fillBezier passes through here too, so the clip set here is the one its fill later paints
    // through.
    applyClipAndColor();
    drawBezierInPort(points, count, x, y, scale, smoothness);
}

void GraphicsW::fillBezier(tagPOINT* points, int count, int scale) {
    fillBezierInPort(points, count, scale, kGlobalSmoothness);
}

void GraphicsW::fillBezier(tagPOINT* points, int count, int scale, int smoothness) {
    fillBezierInPort(points, count, scale, smoothness);
}

void GraphicsW::fillBezierInPort(tagPOINT* points, int count, int scale, int smoothness) {
    createDC();
    DrawInPort in(*this);
    if (!m_port) return;
    // The outline is recorded in this context's port rather than in any
    // process-wide state, so the piece thread can record mask outlines
    // while the main task paints.
    m_port->openPolygon();
    // Drawn at origin 0, 0, so the points are placed by scale and offset only. The nested
    // DrawInPort inside drawBezier is covered by the depth count.
    drawBezier(points, count, 0, 0, scale, smoothness);
    // The lines drawn while the polygon was open make up the outline.
    const platform::Polygon outline = m_port->closePolygon();
    applyColor();
    m_port->paintPolygon(outline);
}

// --- Text ----------------------------------------------------------------------------

void GraphicsW::drawText(const char* bytes, int count, int x, int y) {
    createDC();
    DrawInPort in(*this);
    if (!m_port || !bytes || count <= 0) return;
    // Without a font, a face of ascent 9 is assumed.
    int ascent = kAscentWithoutFont;
    if (m_font) {
        FontMetrics* metrics = m_font->getFontMetrics();
        ascent = metrics->getAscent();
        // The metrics object is released once the ascent is read.
        metrics->release();
    }
    // y names the baseline: the box's top lies one ascent above it.
    const int32_t left = cut(int64_t{x} + m_offsetX);
    // y 100 with ascent 12 puts the top at 88.
    const int32_t top = cut(int64_t{y} + m_offsetY - ascent);
    platform::Region clip = m_clip;
    // Text is clipped to a 1000-by-1000 square from its top-left corner, and to the context's
    // clip. Left 20 and top 88 bound it to (20, 88) through (1020, 1088).
    clip.intersectRect(left, top, left + kTextBox, top + kTextBox);
    m_port->setClip(clip);
    applyColor();
    platform::drawTextFromTop(*m_port, left, top,
                              std::string_view(bytes, static_cast<size_t>(count)));
    // The context's own clip goes back on the port for later drawing.
    m_port->setClip(m_clip);
}

void GraphicsW::drawString(const lang::String& s, int x, int y) {
    // The string's length is the byte count handed to drawText.
    drawText(s.c_str(), s.length(), x, y);
}

void GraphicsW::drawBytes(unsigned char* bytes, int offset, int count, int x, int y) {
    if (!bytes || count <= 0) return;
    // offset is added to the pointer as given. count is tested again in drawText.
    drawText(reinterpret_cast<const char*>(bytes) + offset, count, x, y);
}

void GraphicsW::drawTruncated(const lang::String& s, const util::RectangleNM& r) {
    createDC();
    DrawInPort in(*this);
    if (!m_port) return;
    applyClipAndColor();
    platform::Rect rect;
    // r is handed to the port as it stands, without the offset.
    r.setRect(rect);
    platform::drawTruncated(*m_port, platform::Box{rect.left, rect.top, rect.right, rect.bottom},
                            std::string_view(s.c_str(), static_cast<size_t>(s.length())));
}

// --- Images and pixels ------------------------------------------------------------------

bool GraphicsW::copyImage(Image& image, int x, int y) {
    // Asking for the buffer gives the image a surface if it has pixels but none yet. The buffer is
    // empty when the image has no pixels.
    const platform::PixelBuffer source = image.bitMapForCopyBits();
    if (source.isEmpty()) return false;
    // Words are copied as they are: alpha and the draw mode do not count.
    m_port->copyBits(source, platform::Box{0, 0, source.width, source.height},
                     cut(int64_t{x} + m_offsetX), cut(int64_t{y} + m_offsetY));
    return true;
}

bool GraphicsW::drawImage(Image& image, int x, int y) {
    // An invalid image answers false before any port work.
    if (!image.valid()) return false;
    createDC();
    DrawInPort in(*this);
    if (!m_port) return false;
    applyClipAndColor();
    return copyImage(image, x, y);
}

bool GraphicsW::drawImageShadow(Image&, int, int) {
    // Window contexts draw no shadows and report that.
    return false;
}

void GraphicsW::setPixel(int, int, unsigned int) {}

void GraphicsW::setPixel(int, int) {}

// Pixel access does nothing here and reads 0.
unsigned int GraphicsW::getPixel(int, int) {
    return 0;
}

} // namespace window
