// SPDX-License-Identifier: MIT
#pragma once

// The software rasteriser under Port: shapes filled into 32-bit pixel
// buffers, in the buffer's own pixel coordinates, clipped by a region and by
// the buffer's bounds. Port adds the origin, the clip and the pen on top.
//
// Geometry: pixel (x, y) is the unit square whose top-left corner is the
// grid point (x, y); its centre is (x + 0.5, y + 0.5). Rectangles are
// half-open: (left, top, right, bottom) covers left <= x < right and
// top <= y < bottom.
//
// Colours are 0xAARRGGBB; every shape writes its colour with alpha 255, so
// what is drawn is always opaque.
//
// Coordinates are honoured exactly within +-2^24 pixels of the buffer's
// corner; coordinates further out are pulled in to that limit, which keeps
// the integer arithmetic exact and free of overflow. (The program's own
// coordinates are 16-bit.)
//
// All functions are reentrant: any thread may draw into its own buffer.

#include "platform/Polygon.h"
#include "platform/Region.h"

#include <cstdint>
#include <functional>

namespace platform {

class Surface;

// A view of pixels owned elsewhere: rows top to bottom, stride in 32-bit
// words (at least width).
struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;

    static PixelBuffer of(Surface& surface);
    bool isEmpty() const { return !pixels || width <= 0 || height <= 0; }
    uint32_t* row(int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// In every function, clip is in buffer coordinates; null means the whole
// buffer. An empty buffer draws nothing.

// Fills the half-open rectangle.
void fillRect(const PixelBuffer& dst, const Region* clip, const Box& r, uint32_t argb);

// Fills the ellipse inscribed in the half-open rectangle: every pixel whose
// centre lies inside or on the ellipse through the midpoints of the
// rectangle's sides. The result is symmetric about both axes of the
// rectangle and never leaves it; a rectangle one pixel thin fills whole.
void fillOval(const PixelBuffer& dst, const Region* clip, const Box& r, uint32_t argb);

// A line with a one-pixel pen, both end points included: one pixel per step
// of the longer axis (Bresenham). Along the longer axis the pixel of step i
// is (x0 + i * sx, y0 + sy * floor((2 i |dy| + |dx|) / (2 |dx|))) for an
// x-major line, and likewise with the axes swapped: the shorter coordinate
// is rounded from the start, halves away from the start.
void drawLine(const PixelBuffer& dst, const Region* clip, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1, uint32_t argb);

// Fills the polygon by the even-odd rule, sampled at pixel centres: a pixel
// is filled when a ray from its centre to the right crosses the outline an
// odd number of times, with a centre exactly on a (non-horizontal) edge
// counted as lying just right of it. Because that rule is the same for every
// polygon, polygons whose insides tile an area (jigsaw pieces sharing a cut)
// cover each pixel of the area exactly once: no gaps, no double coverage.
// The last corner joins the first. Fewer than three corners fill nothing.
// The polygon is drawn moved by (dx, dy).
void fillPolygon(const PixelBuffer& dst, const Region* clip, const Polygon& poly, uint32_t argb,
                 int32_t dx = 0, int32_t dy = 0);

// Draws the chain of edges from corner to corner with drawLine, as recorded:
// it is not closed back to the first corner. A single corner draws one
// pixel. The polygon is drawn moved by (dx, dy).
void framePolygon(const PixelBuffer& dst, const Region* clip, const Polygon& poly, uint32_t argb,
                  int32_t dx = 0, int32_t dy = 0);

// Copies the words of srcRect (clipped to src's bounds) to the same-sized
// rectangle whose top-left is (dstX, dstY) in dst, writing only dst pixels
// inside clip and dst's bounds. Words, alpha included, are copied as they
// are. src and dst may be the same buffer, overlapping or not.
void copyPixels(const PixelBuffer& src, const Box& srcRect, const PixelBuffer& dst, int32_t dstX,
                int32_t dstY, const Region* clip);

// Calls visit with each rectangle of the region, bands from the top, each
// band from the left, until visit answers false. Answers false when it was
// stopped, true when every rectangle was visited.
bool walkRegion(const Region& region, const std::function<bool(const Box&)>& visit);

} // namespace platform
