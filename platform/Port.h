// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Polygon.h"
#include "platform/Raster.h"
#include "platform/Region.h"

#include <cstdint>

namespace platform {

class Surface;

// A drawing port: the state under which shapes, lines, copies and text are
// drawn into a pixel buffer it does not own (an offscreen world's surface
// or a window's pixels).
//
// Coordinates are local. setOrigin(h, v) names the local point that maps
// to the buffer's top-left pixel, so a local point (x, y) lands on buffer
// pixel (x - h, y - v). The clip region is kept in local coordinates and
// does not move when the origin changes (it stays put in local terms, so it
// slides over the pixels). Everything drawn is clipped by the clip region
// and by the buffer's bounds, and is written with alpha 255.
//
// The port also carries a pen position, a foreground colour, the text
// layer's font state and the polygon being recorded, so that each thread's
// drawing (the piece thread making masks, the main task painting) keeps its
// own state.
//
// Threads: a port is used by one thread at a time. The current port is per
// thread.
class Port {
public:
    // The clip of a new port: wide open, far beyond any buffer.
    static constexpr int32_t kWideOpen = 1 << 30;

    // A port on the surface's pixels, origin (0, 0), clip wide open, pen at
    // (0, 0), foreground black (0xFF000000), no font state.
    explicit Port(Surface& surface);
    explicit Port(const PixelBuffer& target);
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // --- Target and coordinates -------------------------------------------

    // Points the port at other pixels (a window surface that was remade);
    // origin, clip, pen and colour stay.
    void setTarget(Surface& surface);
    void setTarget(const PixelBuffer& target);
    const PixelBuffer& target() const { return m_target; }

    // The buffer's bounds in local coordinates:
    // (originX, originY, originX + width, originY + height).
    Box bounds() const;
    // Values are pulled into +-2^24.
    void setOrigin(int32_t h, int32_t v);
    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }

    // --- Clip ---------------------------------------------------------------

    // Replaces the clip by a copy of region (local coordinates).
    void setClip(const Region& region);
    // Replaces the clip by the rectangle (local coordinates).
    void setClipRect(const Box& r);
    // The clip, local coordinates.
    const Region& clip() const { return m_clip; }
    // What drawing may touch, in buffer coordinates: the clip moved by the
    // origin and cut to the buffer's bounds. For layers that write pixels
    // themselves (text).
    const Region& deviceClip() const;

    // --- Colour, font, pen -------------------------------------------------

    // The foreground colour, 0xAARRGGBB; shapes and text are drawn in it
    // with alpha 255 whatever its alpha byte.
    void setForeColor(uint32_t argb) { m_foreColor = argb; }
    // The same from 16-bit components (the high byte of each is kept), the
    // form in which the drawing contexts hand colours over.
    void setRGBForeColor(uint16_t red, uint16_t green, uint16_t blue);
    uint32_t foreColor() const { return m_foreColor; }

    // A slot the text layer owns: the font state it applied to this port.
    // The port never looks inside it.
    void setFontState(const void* state) { m_fontState = state; }
    const void* fontState() const { return m_fontState; }

    Vertex pen() const { return m_pen; }
    // Moves the pen without drawing.
    void moveTo(int32_t h, int32_t v);
    // Draws a line from the pen to (h, v), both ends included, in the
    // foreground colour, and leaves the pen at (h, v). While a polygon is
    // being recorded, the line is recorded instead of drawn.
    void lineTo(int32_t h, int32_t v);

    // --- Polygons -------------------------------------------------------------

    // Starts recording a polygon (a recording already open is dropped).
    // While recording, lineTo draws nothing and appends corners: the pen's
    // position first, when the polygon is empty or a moveTo has taken the
    // pen away from the last corner, then the line's end. A moveTo alone
    // records nothing, so a chain of curves each beginning with a moveTo to
    // where the previous one ended records one unbroken outline.
    void openPolygon();
    // Ends the recording and hands the polygon over; an empty polygon when
    // none was open.
    Polygon closePolygon();
    bool isRecordingPolygon() const { return m_recording; }

    // --- Shapes (local coordinates, foreground colour) -----------------------

    // Exactly the pixels of the half-open rectangle.
    void paintRect(const Box& r);
    // The oval inscribed in the rectangle (see fillOval in Raster.h).
    void paintOval(const Box& r);
    // Even-odd fill at pixel centres (see fillPolygon in Raster.h).
    void paintPolygon(const Polygon& poly);
    // The recorded chain of lines, not closed (see framePolygon).
    void framePolygon(const Polygon& poly);

    // --- Copies ---------------------------------------------------------------

    // Copies srcRect of src (source pixel coordinates) to the same-sized
    // rectangle at local (dstH, dstV) in this port's buffer, words copied as
    // they are, clipped by the clip region, by mask when one is given (local
    // coordinates) and by the buffer's bounds. src may be this port's own
    // buffer.
    void copyBits(const PixelBuffer& src, const Box& srcRect, int32_t dstH, int32_t dstV,
                  const Region* mask = nullptr);

    // --- Current port -------------------------------------------------------

    // The calling thread's current port; null until one is made current.
    static Port* current();
    // Makes port (which may be null) current on the calling thread and
    // answers the port that was current before.
    static Port* makeCurrent(Port* port);

    // Makes a port current for a scope and restores the previous one.
    class Scope {
    public:
        explicit Scope(Port& port) : m_previous(makeCurrent(&port)) {}
        ~Scope() { makeCurrent(m_previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Port* m_previous;
    };

private:
    // Local to buffer coordinates, in 64 bits and pulled into range.
    int32_t toBufferX(int32_t h) const;
    int32_t toBufferY(int32_t v) const;
    Box toBuffer(const Box& r) const;

    PixelBuffer m_target;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    Region m_clip;
    // deviceClip() is remade lazily after the clip, origin or target change.
    mutable Region m_deviceClip;
    mutable bool m_deviceClipValid = false;
    uint32_t m_foreColor = 0xFF000000u;
    const void* m_fontState = nullptr;
    Vertex m_pen{0, 0};
    bool m_recording = false;
    Polygon m_polygon;
};

} // namespace platform
