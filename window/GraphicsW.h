// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"
#include "window/Color.h"
#include "window/Graphics.h"

#include <cstdint>

namespace window {

class CDC;

// A context drawing into a window's port: shapes, lines, polygons, Bezier
// curves, text and opaque copies of images, all clipped by the context's
// clip region (in port coordinates) and moved by its offset.
//
// Threads: used by one thread at a time; the port is made current on the
// calling thread between beginDrawing and endDrawing.
class GraphicsW : public Graphics {
public:
    // A context on the port of a window (window may be null): clip = the
    // port's bounds, a new record on the window, no font, offset (0, 0),
    // draw mode 0, colour 0.
    explicit GraphicsW(platform::Port& port, void* window = nullptr);
    // The same on dc's port, taking a reference to dc (the repaint path).
    explicit GraphicsW(CDC* dc);
    ~GraphicsW() override;
    GraphicsW(const GraphicsW&) = delete;
    GraphicsW& operator=(const GraphicsW&) = delete;

    bool drawImage(Image& image, int x, int y) override;
    bool drawImageShadow(Image& image, int x, int y) override;
    void setPixel(int x, int y, unsigned int argb) override;
    void setPixel(int x, int y) override;
    unsigned int getPixel(int x, int y) override;
    int setDrawMode(int mode) override;
    void clipRect(int x, int y, int w, int h) override;
    void clipExclude(int x, int y, int w, int h) override;
    void clipRgn(util::Region& region) override;
    util::Region* getClipRgn() override;
    util::RectangleNM getClipBounds() override;
    Graphics* create() override;
    void dispose() override;
    void fillOval(int x, int y, int w, int h) override;
    void fillRect(int x, int y, int w, int h) override;
    void setColor(const Color& c) override;
    // The colour shapes, lines and text are drawn in.
    const Color& getColor() const { return m_color; }
    void drawString(const lang::String& s, int x, int y) override;
    void drawBytes(unsigned char* bytes, int offset, int count, int x, int y) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawPolygon(util::Polygon* polygon) override;
    void fillPolygon(util::Polygon* polygon) override;
    void drawTruncated(const lang::String& s, const util::RectangleNM& r) override;
    void setFont(Font* font) override;
    void drawBezier(tagPOINT* points, int count, int x, int y, int scale) override;
    void fillBezier(tagPOINT* points, int count, int scale) override;
    void drawBezier(tagPOINT* points, int count, int x, int y, int scale, int smoothness) override;
    void fillBezier(tagPOINT* points, int count, int scale, int smoothness) override;
    void getOffset(int& x, int& y) override;
    void setOffset(int dx, int dy) override;
    FancyHelper* getFancyHelper() override;
    void beginDrawing() override;
    void endDrawing() override;
    platform::Port* getMacPort() override;
    void createDC() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "GraphicsW"; }

protected:
    // For image contexts, which find their port on first need.
    GraphicsW();
    // The state a new context made by create() shares with this one.
    void shareDrawingSurface(GraphicsW& into);
    // Releases the record and the font under the shared monitor.
    void releaseSharedState();
    // Takes the record (one reference already counted) and its port; the
    // clip becomes the port's bounds.
    void adoptDC(CDC* dc);
    // Draws the image's pixels as they are, copied from its world.
    bool copyImage(Image& image, int x, int y);
    // Steps 3 and 4 of every clipped drawing: the clip and the colour.
    void applyClipAndColor();
    void applyColor();

    Color m_color;
    CDC* m_dc = nullptr;
    Font* m_font = nullptr;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_drawMode = 0;
    platform::Port* m_port = nullptr;
    platform::Port* m_savedPort = nullptr;
    platform::Region m_clip;

private:
    void drawText(const char* bytes, int count, int x, int y);
    // A smoothness of kGlobalSmoothness reads the class-wide value at every
    // step.
    static constexpr int kGlobalSmoothness = INT32_MIN;
    void drawBezierInPort(tagPOINT* points, int count, int x, int y, int scale, int smoothness);
    void fillBezierInPort(tagPOINT* points, int count, int scale, int smoothness);

    // Nested beginDrawing calls (a DrawInPort around code that opens its
    // own) restore the port saved by the outermost one only.
    int m_drawDepth = 0;
};

} // namespace window
