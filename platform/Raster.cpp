// SPDX-License-Identifier: MIT
#include "platform/Raster.h"

#include "platform/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Coordinates are pulled into +-kLimit so that the products of the edge and
// ellipse arithmetic below stay exact in 64 (ellipses: 128) bits.
constexpr int64_t kLimit = int64_t{1} << 24;

int64_t pull(int64_t v) {
    return std::clamp(v, -kLimit, kLimit);
}

uint32_t opaque(uint32_t argb) {
    return argb | 0xFF000000u;
}

// floor(n / d) and ceil(n / d) for d > 0.
int64_t floorDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

int64_t ceilDiv(int64_t n, int64_t d) {
    const int64_t q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// Largest r with r * r <= n.
uint64_t isqrt(uint64_t n) {
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The clip cut to the buffer's bounds, as rectangles grouped in bands of
// equal top and bottom, so that a scanline finds its rectangles quickly.
class Clipper {
public:
    Clipper(const PixelBuffer& dst, const Region* clip) : m_dst(dst) {
        if (dst.isEmpty()) return;
        if (!clip) {
            addRect(Box{0, 0, dst.width, dst.height});
            return;
        }
        const int n = clip->rectCount();
        m_rects.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const Box b = clip->rectAt(i);
            addRect(Box{std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, dst.width),
                        std::min(b.bottom, dst.height)});
        }
    }

    bool isEmpty() const { return m_rects.empty(); }
    const std::vector<Box>& rects() const { return m_rects; }
    int32_t top() const { return m_bands.empty() ? 0 : m_bands.front().top; }
    int32_t bottom() const { return m_bands.empty() ? 0 : m_bands.back().bottom; }
    int32_t left() const { return m_left; }
    int32_t right() const { return m_right; }

    // Fills the parts of [x0, x1) on row y that lie inside the clip.
    void fillSpan(int32_t y, int64_t x0, int64_t x1, uint32_t color) {
        if (x0 >= x1) return;
        const Band* band = findBand(y);
        if (!band) return;
        uint32_t* row = m_dst.row(y);
        for (size_t i = band->first; i < band->end; ++i) {
            const Box& b = m_rects[i];
            if (b.left >= x1) break;
            const int64_t from = std::max<int64_t>(x0, b.left);
            const int64_t to = std::min<int64_t>(x1, b.right);
            if (from < to) std::fill_n(row + from, to - from, color);
        }
    }

private:
    struct Band {
        int32_t top;
        int32_t bottom;
        size_t first;
        size_t end;
    };

    void addRect(const Box& b) {
        if (b.left >= b.right || b.top >= b.bottom) return;
        if (m_bands.empty() || m_bands.back().top != b.top || m_bands.back().bottom != b.bottom)
            m_bands.push_back(Band{b.top, b.bottom, m_rects.size(), m_rects.size()});
        m_rects.push_back(b);
        m_bands.back().end = m_rects.size();
        if (m_rects.size() == 1) {
            m_left = b.left;
            m_right = b.right;
        } else {
            m_left = std::min(m_left, b.left);
            m_right = std::max(m_right, b.right);
        }
    }

    // Shapes walk their rows downwards, so the band of the previous row is
    // tried first.
    const Band* findBand(int32_t y) {
        if (m_cursor < m_bands.size() && m_bands[m_cursor].top <= y && y < m_bands[m_cursor].bottom)
            return &m_bands[m_cursor];
        auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                                   [](int32_t v, const Band& band) { return v < band.top; });
        if (it == m_bands.begin()) return nullptr;
        --it;
        if (y >= it->bottom) return nullptr;
        m_cursor = static_cast<size_t>(it - m_bands.begin());
        return &*it;
    }

    PixelBuffer m_dst;
    std::vector<Box> m_rects;
    std::vector<Band> m_bands;
    size_t m_cursor = 0;
    int32_t m_left = 0;
    int32_t m_right = 0;
};

// Plots the pixels of one line, gathering neighbours on a row into spans.
void plotLine(Clipper& clipper, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color) {
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Work along the longer axis as "major"; swap back when plotting.
    const int64_t m0 = xMajor ? x0 : y0, m1 = xMajor ? x1 : y1;
    const int64_t n0 = xMajor ? y0 : x0, n1 = xMajor ? y1 : x1;
    const int64_t am = std::llabs(m1 - m0), an = std::llabs(n1 - n0);
    const int64_t sm = m1 >= m0 ? 1 : -1, sn = n1 >= n0 ? 1 : -1;

    // Only steps whose major coordinate falls inside the clip's bounds can
    // plot anything; this keeps long lines off the buffer cheap.
    const int64_t lo = xMajor ? clipper.left() : clipper.top();
    const int64_t hi = xMajor ? clipper.right() : clipper.bottom(); // exclusive
    int64_t iFirst, iLast;
    if (sm > 0) {
        iFirst = std::max<int64_t>(0, lo - m0);
        iLast = std::min<int64_t>(am, hi - 1 - m0);
    } else {
        iFirst = std::max<int64_t>(0, m0 - (hi - 1));
        iLast = std::min<int64_t>(am, m0 - lo);
    }
    if (iFirst > iLast) return;

    // Minor offset of step i: floor((2 i an + am) / (2 am)), kept as a
    // quotient and remainder.
    const int64_t den = 2 * std::max<int64_t>(am, 1);
    const int64_t num = 2 * iFirst * an + am;
    int64_t q = num / den, rem = num % den;

    bool open = false;
    int64_t runY = 0, runX0 = 0, runX1 = 0;
    for (int64_t i = iFirst; i <= iLast; ++i) {
        const int64_t major = m0 + i * sm, minor = n0 + q * sn;
        const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (open && y == runY && (x == runX1 || x == runX0 - 1)) {
            runX0 = std::min(runX0, x);
            runX1 = std::max(runX1, x + 1);
        } else {
            if (open && runY >= 0 && runY <= INT32_MAX)
                clipper.fillSpan(static_cast<int32_t>(runY), runX0, runX1, color);
            open = true;
            runY = y;
            runX0 = x;
            runX1 = x + 1;
        }
        rem += 2 * an;
        if (rem >= den) {
            rem -= den;
            ++q;
        }
    }
    if (open && runY >= 0 && runY <= INT32_MAX)
        clipper.fillSpan(static_cast<int32_t>(runY), runX0, runX1, color);
}

// One non-horizontal polygon edge, top end first.
struct Edge {
    int64_t x0, y0, x1, y1;
};

// An edge crossing the current scanline. Its first pixel at or right of the
// crossing is q = ceil(N / m) with N = q m - r, 0 <= r < m; each row adds
// 2 dx to N, split as a m + b with 0 <= b < m.
struct ActiveEdge {
    int64_t q, r, m, a, b;
    int64_t yEnd;
};

} // namespace

PixelBuffer PixelBuffer::of(Surface& surface) {
    return PixelBuffer{surface.pixels(), surface.width(), surface.height(), surface.width()};
}

void fillRect(const PixelBuffer& dst, const Region* clip, const Box& r, uint32_t argb) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    Clipper clipper(dst, clip);
    const uint32_t color = opaque(argb);
    for (const Box& b : clipper.rects()) {
        const int32_t left = std::max(b.left, r.left), right = std::min(b.right, r.right);
        const int32_t top = std::max(b.top, r.top), bottom = std::min(b.bottom, r.bottom);
        for (int32_t y = top; y < bottom && left < right; ++y)
            std::fill_n(dst.row(y) + left, right - left, color);
    }
}

void fillOval(const PixelBuffer& dst, const Region* clip, const Box& r, uint32_t argb) {
    const int64_t l = pull(r.left), t = pull(r.top), rt = pull(r.right), b = pull(r.bottom);
    if (l >= rt || t >= b) return;
    Clipper clipper(dst, clip);
    if (clipper.isEmpty()) return;
    const uint32_t color = opaque(argb);
    // With u = 2 px + 1 - (l + r) and v = 2 py + 1 - (t + b), twice the
    // centre's offsets from the middle, a centre lies in the ellipse when
    // u^2 H^2 + v^2 W^2 <= W^2 H^2. Everything depends on u^2 and v^2, so the
    // result is symmetric.
    using U128 = unsigned __int128;
    const int64_t w = rt - l, h = b - t;
    const U128 w2 = static_cast<U128>(w) * static_cast<U128>(w);
    const U128 h2 = static_cast<U128>(h) * static_cast<U128>(h);
    const int64_t yFrom = std::max<int64_t>(t, clipper.top());
    const int64_t yTo = std::min<int64_t>(b, clipper.bottom());
    for (int64_t py = yFrom; py < yTo; ++py) {
        const int64_t v = 2 * py + 1 - (t + b);
        const U128 v2 = static_cast<U128>(v * v);
        // |u| <= k where k^2 <= W^2 (H^2 - v^2) / H^2; |v| < H keeps this
        // non-negative.
        const auto k = static_cast<int64_t>(isqrt(static_cast<uint64_t>(w2 * (h2 - v2) / h2)));
        const int64_t first = ceilDiv(l + rt - 1 - k, 2);
        const int64_t last = floorDiv(l + rt - 1 + k, 2);
        clipper.fillSpan(static_cast<int32_t>(py), first, last + 1, color);
    }
}

void drawLine(const PixelBuffer& dst, const Region* clip, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1, uint32_t argb) {
    Clipper clipper(dst, clip);
    if (clipper.isEmpty()) return;
    plotLine(clipper, pull(x0), pull(y0), pull(x1), pull(y1), opaque(argb));
}

void fillPolygon(const PixelBuffer& dst, const Region* clip, const Polygon& poly, uint32_t argb,
                 int32_t dx, int32_t dy) {
    const std::vector<Vertex>& vs = poly.vertices();
    if (vs.size() < 3) return;
    Clipper clipper(dst, clip);
    if (clipper.isEmpty()) return;
    const uint32_t color = opaque(argb);

    // Each edge is stored top end first whatever its direction, so that an
    // edge shared by two polygons gives both the very same crossings.
    std::vector<Edge> edges;
    edges.reserve(vs.size());
    for (size_t i = 0; i < vs.size(); ++i) {
        const Vertex& p = vs[i];
        const Vertex& n = vs[(i + 1) % vs.size()];
        const int64_t ax = pull(int64_t{p.x} + dx), ay = pull(int64_t{p.y} + dy);
        const int64_t bx = pull(int64_t{n.x} + dx), by = pull(int64_t{n.y} + dy);
        if (ay == by) continue; // horizontal edges never cross a row of pixel centres
        edges.push_back(ay < by ? Edge{ax, ay, bx, by} : Edge{bx, by, ax, ay});
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    int64_t yMax = edges[0].y1;
    for (const Edge& e : edges)
        yMax = std::max(yMax, e.y1);

    const int64_t yFrom = std::max<int64_t>(edges[0].y0, clipper.top());
    const int64_t yTo = std::min<int64_t>(yMax, clipper.bottom());
    std::vector<ActiveEdge> active;
    size_t next = 0;
    for (int64_t py = yFrom; py < yTo; ++py) {
        // Rows of centres py + 0.5 cross edges with y0 <= py < y1.
        std::erase_if(active, [py](const ActiveEdge& e) { return e.yEnd <= py; });
        for (; next < edges.size() && edges[next].y0 <= py; ++next) {
            const Edge& e = edges[next];
            if (e.y1 <= py) continue;
            // The first pixel whose centre lies at or right of the crossing
            // at height py + 0.5: ceil(x(py + 0.5) - 0.5), exactly.
            const int64_t d = e.y1 - e.y0, ex = e.x1 - e.x0, m = 2 * d;
            const int64_t n = (2 * e.x0 - 1) * d + (2 * (py - e.y0) + 1) * ex;
            const int64_t q = ceilDiv(n, m);
            const int64_t a = floorDiv(2 * ex, m);
            active.push_back(ActiveEdge{q, q * m - n, m, a, 2 * ex - a * m, e.y1});
        }
        // Mostly in order from the previous row: insertion sort.
        for (size_t i = 1; i < active.size(); ++i)
            for (size_t j = i; j > 0 && active[j].q < active[j - 1].q; --j)
                std::swap(active[j], active[j - 1]);
        for (size_t i = 0; i + 1 < active.size(); i += 2)
            clipper.fillSpan(static_cast<int32_t>(py), active[i].q, active[i + 1].q, color);
        for (ActiveEdge& e : active) {
            e.q += e.a;
            e.r -= e.b;
            if (e.r < 0) {
                e.r += e.m;
                ++e.q;
            }
        }
    }
}

void framePolygon(const PixelBuffer& dst, const Region* clip, const Polygon& poly, uint32_t argb,
                  int32_t dx, int32_t dy) {
    const std::vector<Vertex>& vs = poly.vertices();
    if (vs.empty()) return;
    Clipper clipper(dst, clip);
    if (clipper.isEmpty()) return;
    const uint32_t color = opaque(argb);
    auto px = [dx](const Vertex& v) { return pull(int64_t{v.x} + dx); };
    auto py = [dy](const Vertex& v) { return pull(int64_t{v.y} + dy); };
    if (vs.size() == 1) plotLine(clipper, px(vs[0]), py(vs[0]), px(vs[0]), py(vs[0]), color);
    for (size_t i = 1; i < vs.size(); ++i)
        plotLine(clipper, px(vs[i - 1]), py(vs[i - 1]), px(vs[i]), py(vs[i]), color);
}

void copyPixels(const PixelBuffer& src, const Box& srcRect, const PixelBuffer& dst, int32_t dstX,
                int32_t dstY, const Region* clip) {
    if (src.isEmpty()) return;
    // The source rectangle cut to the source's bounds, and the destination
    // moved along with it.
    const int64_t sl = std::max<int64_t>(srcRect.left, 0), st = std::max<int64_t>(srcRect.top, 0);
    const int64_t sr = std::min<int64_t>(srcRect.right, src.width);
    const int64_t sb = std::min<int64_t>(srcRect.bottom, src.height);
    if (sl >= sr || st >= sb) return;
    const int64_t dl = int64_t{dstX} + (sl - srcRect.left), dt = int64_t{dstY} + (st - srcRect.top);
    if (dst.isEmpty()) return;

    PixelBuffer from = src;
    int64_t fromLeft = sl, fromTop = st;
    std::vector<uint32_t> copy;
    // Within one buffer, an overlap would read pixels already overwritten:
    // the source goes aside first.
    if (src.pixels == dst.pixels && sl < dl + (sr - sl) && dl < sr && st < dt + (sb - st) &&
        dt < sb) {
        const int64_t w = sr - sl, h = sb - st;
        copy.resize(static_cast<size_t>(w * h));
        for (int64_t y = 0; y < h; ++y)
            std::memcpy(copy.data() + y * w, src.row(static_cast<int32_t>(st + y)) + sl,
                        static_cast<size_t>(w) * sizeof(uint32_t));
        from = PixelBuffer{copy.data(), static_cast<int32_t>(w), static_cast<int32_t>(h),
                           static_cast<int32_t>(w)};
        fromLeft = fromTop = 0;
    }

    const int64_t dr = dl + (sr - sl), db = dt + (sb - st);
    // Only the part of the clip the copy lands on, walked in place: a
    // canvas's update copies a clip of many small rectangles.
    const int64_t tl = std::max<int64_t>(dl, 0), tt = std::max<int64_t>(dt, 0);
    const int64_t tr = std::min<int64_t>(dr, dst.width), tb = std::min<int64_t>(db, dst.height);
    if (tl >= tr || tt >= tb) return;
    const Box target{static_cast<int32_t>(tl), static_cast<int32_t>(tt), static_cast<int32_t>(tr),
                     static_cast<int32_t>(tb)};
    auto copyRows = [&](const Box& b) {
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint32_t* s = from.row(static_cast<int32_t>(fromTop + (y - dt))) + fromLeft +
                                (int64_t{b.left} - dl);
            std::memcpy(dst.row(y) + b.left, s,
                        static_cast<size_t>(b.right - b.left) * sizeof(uint32_t));
        }
    };
    if (clip)
        clip->forEachRectIn(target, copyRows);
    else
        copyRows(target);
}

bool walkRegion(const Region& region, const std::function<bool(const Box&)>& visit) {
    const int n = region.rectCount();
    for (int i = 0; i < n; ++i)
        if (!visit(region.rectAt(i))) return false;
    return true;
}

} // namespace platform
