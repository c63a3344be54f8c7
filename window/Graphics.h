// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "util/RectangleNM.h"
#include "window/tagPOINT.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace lang {
class String;
}
namespace platform {
class Port;
}
namespace util {
class Polygon;
class Region;
} // namespace util

namespace window {

class Color;
class FancyHelper;
class Font;
class Image;

// The monitor held while a drawing context lets go of its drawing surface
// record and its font: contexts made with create() share one record, and
// they may be released on different threads.
lang::Object& gMutex();

// A drawing context: a clip, an offset added to every coordinate, a colour,
// a font and a draw mode, over a port. Everything in the program draws
// through one of these.
//
// Threads: a context is not locked; one thread uses it at a time. The
// class-wide Bezier smoothness may be set by the start dialog while another
// thread draws: whoever needs a curve that stays as it began (piece masks,
// the cut preview) passes its own smoothness to the calls that take one.
class Graphics : public lang::Object {
public:
    // Answers whether the image was drawn.
    virtual bool drawImage(Image& image, int x, int y) = 0;
    virtual bool drawImageShadow(Image& image, int x, int y) = 0;
    virtual void setPixel(int x, int y, unsigned int argb) = 0;
    // With the current colour.
    virtual void setPixel(int x, int y) = 0;
    // 0xAARRGGBB.
    virtual unsigned int getPixel(int x, int y) = 0;
    // 1 draws images additively; any other mode draws them normally.
    // Answers the previous mode.
    virtual int setDrawMode(int mode) = 0;
    virtual void clipRect(int x, int y, int w, int h) = 0;
    virtual void clipExclude(int x, int y, int w, int h) = 0;
    // Replaces the clip by a copy of region, in port coordinates.
    virtual void clipRgn(util::Region& region) = 0;
    // A copy of the clip; the caller owns it.
    virtual util::Region* getClipRgn() = 0;
    virtual util::RectangleNM getClipBounds() = 0;
    // A new context of the same kind; the caller owns it.
    virtual Graphics* create() = 0;
    // Lets go of the drawing surface record early.
    virtual void dispose() = 0;
    virtual void fillOval(int x, int y, int w, int h) = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;
    virtual void setColor(const Color& c) = 0;
    // y names the baseline.
    virtual void drawString(const lang::String& s, int x, int y) = 0;
    virtual void drawBytes(unsigned char* bytes, int offset, int count, int x, int y) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void drawPolygon(util::Polygon* polygon) = 0;
    virtual void fillPolygon(util::Polygon* polygon) = 0;
    // Shortened in the middle to the rectangle's width; r is not offset.
    virtual void drawTruncated(const lang::String& s, const util::RectangleNM& r) = 0;
    virtual void setFont(Font* font) = 0;
    // Curves of the class-wide smoothness, read again at every step.
    virtual void drawBezier(tagPOINT* points, int count, int x, int y, int scale) = 0;
    virtual void fillBezier(tagPOINT* points, int count, int scale) = 0;
    // The same with a smoothness of the caller's, fixed for the whole curve;
    // the class-wide value is neither read nor written.
    virtual void drawBezier(tagPOINT* points, int count, int x, int y, int scale,
                            int smoothness) = 0;
    virtual void fillBezier(tagPOINT* points, int count, int scale, int smoothness) = 0;
    virtual void getOffset(int& x, int& y) = 0;
    // Adds to the offset.
    virtual void setOffset(int dx, int dy) = 0;
    // The context's compositor, or null when it has none.
    virtual FancyHelper* getFancyHelper() = 0;
    virtual void beginDrawing() = 0;
    virtual void endDrawing() = 0;
    virtual platform::Port* getMacPort() = 0;
    virtual void createDC() = 0;

    // Fills the rectangle only where it lies in the clip region. fillRect
    // into an image is bound by the clip rectangle alone; a sprite that
    // fills beneath others must not wipe what lies between the parts of an
    // area being redrawn, which nothing draws again.
    virtual void fillRectInClip(int x, int y, int w, int h);

    bool typeof(const char* name) const override;
    static const char* type() { return "Graphics"; }

    // Straight segments per Bezier curve, 50 at start. The start dialog
    // sets it with the cut style while the piece thread may be drawing.
    static std::atomic<int> gBezierSmoothness;
    static int getBezierSmoothness();
    static void setBezierSmoothness(int smoothness);

    // The point at t (0 <= t < 1) of the degree-p curve over points[0..p],
    // times scale, each coordinate truncated toward zero. Evaluated in
    // single precision exactly as below, because piece outlines (and so the
    // pixels of every piece mask) depend on the rounding.
    static tagPOINT calcBezier(tagPOINT* points, int p, double t, int scale);
    // The two halves of calcBezier: the weight of each of the p + 1 control
    // points at t, which depends on t alone, and the point those weights
    // give. Curves of a fixed smoothness share the weights of each t, so
    // they are worked out once for all of them.
    static void bezierBlends(int p, double t, float* blends);
    static tagPOINT bezierPoint(const tagPOINT* points, int p, const float* blends, int scale);
    // Control points of the curves the program draws (a side has at most 8).
    static constexpr int kMaxBezierPoints = 8;
    // Calls visit with each parameter at which a curve is evaluated: t = 0,
    // 1/s, 2/s, ... while below 1, where t accumulates in double precision
    // and the smoothness s is read again for every step, so a change made
    // meanwhile takes effect within the curve. A smoothness below 1 counts
    // as 1 (it would never reach the end).
    static void forEachBezierParameter(const std::function<void(double)>& visit);
    // The same for a fixed smoothness (below 1 counting as 1).
    static void forEachBezierParameter(int smoothness, const std::function<void(double)>& visit);
    // The corners of the polyline a curve of the given smoothness is drawn
    // as, before any context's offset: scale x (origin + the first point),
    // then scale x origin + each evaluated point, then scale x (origin + the
    // last point). count must be 1 or more.
    static void forEachBezierCorner(const tagPOINT* points, int count, int x, int y, int scale,
                                    int smoothness,
                                    const std::function<void(int64_t, int64_t)>& corner);

protected:
    Graphics() = default;
};

} // namespace window
