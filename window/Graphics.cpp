// SPDX-License-Identifier: MIT
#include "window/Graphics.h"

#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace window {

namespace {

// Truncates toward zero; values beyond 32 bits (only from absurd scales)
// are held at the limits instead of overflowing.
int32_t truncateCoordinate(float v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

lang::Object& gMutex() {
    // Never destroyed: contexts may still be released during static
    // destruction.
    static lang::Object* mutex = new lang::Object;
    return *mutex;
}

std::atomic<int> Graphics::gBezierSmoothness{50};

int Graphics::getBezierSmoothness() {
    return gBezierSmoothness.load(std::memory_order_relaxed);
}

void Graphics::setBezierSmoothness(int smoothness) {
    gBezierSmoothness.store(smoothness, std::memory_order_relaxed);
}

void Graphics::bezierBlends(int p, double t, float* blends) {
    // Bernstein form term by term: t^i grows by one factor of t per term,
    // (1 - t)^(p - i) starts from the full power and loses one factor per
    // term through the reciprocal, and the binomial coefficient is built
    // from p! divided by i! and (p - i)! a factor at a time. Every step is
    // rounded to single precision.
    float ti = 1.0f;
    float rest = static_cast<float>(std::pow(1.0 - t, static_cast<double>(p)));
    const float reciprocal = 1.0f / static_cast<float>(1.0 - t);
    for (int i = 0; i <= p; ++i) {
        float blend = ti * rest;
        ti = static_cast<float>(ti * t);
        rest *= reciprocal;
        int n = p;
        int k = i;
        int nk = p - i;
        while (n >= 1) {
            blend *= static_cast<float>(n);
            --n;
            if (k > 1) {
                blend /= static_cast<float>(k);
                --k;
            }
            if (nk > 1) {
                blend /= static_cast<float>(nk);
                --nk;
            }
        }
        blends[i] = blend;
    }
}

tagPOINT Graphics::bezierPoint(const tagPOINT* points, int p, const float* blends, int scale) {
    // The sums run in the order of the points, in single precision: a
    // different order or precision moves some points by a pixel.
    float bx = 0.0f;
    float by = 0.0f;
    for (int i = 0; i <= p; ++i) {
        bx += static_cast<float>(points[i].x) * blends[i];
        by += static_cast<float>(points[i].y) * blends[i];
    }
    return tagPOINT{truncateCoordinate(bx * static_cast<float>(scale)),
                    truncateCoordinate(by * static_cast<float>(scale))};
}

tagPOINT Graphics::calcBezier(tagPOINT* points, int p, double t, int scale) {
    float blends[kMaxBezierPoints];
    if (p < 0 || p >= kMaxBezierPoints) {
        // Degrees beyond any outline's are evaluated without the table's
        // fixed room.
        std::vector<float> many(static_cast<size_t>(p < 0 ? 0 : p) + 1);
        bezierBlends(p, t, many.data());
        return p < 0 ? tagPOINT{0, 0} : bezierPoint(points, p, many.data(), scale);
    }
    bezierBlends(p, t, blends);
    return bezierPoint(points, p, blends, scale);
}

namespace {

// The blends of every parameter a curve of one degree and one fixed
// smoothness is evaluated at, in order. The blends depend on the parameter
// alone, so a table made once serves every curve of that degree and
// smoothness; each thread keeps the few it uses (outlines come in two
// degrees and one or two smoothnesses at a time).
struct BlendTable {
    int smoothness = 0;
    int degree = 0;
    int steps = 0;
    std::vector<float> blends;
};

// Smoothnesses beyond this are evaluated point by point: their tables would
// be large and no outline uses them.
constexpr int kMaxTabledSmoothness = 4096;
constexpr size_t kTablesPerThread = 8;

const BlendTable& blendTable(int smoothness, int degree) {
    thread_local std::vector<BlendTable> tables;
    for (const BlendTable& table : tables)
        if (table.smoothness == smoothness && table.degree == degree) return table;
    if (tables.size() >= kTablesPerThread) tables.erase(tables.begin());
    BlendTable table;
    table.smoothness = smoothness;
    table.degree = degree;
    Graphics::forEachBezierParameter(smoothness, [&](double t) {
        table.blends.resize(table.blends.size() + static_cast<size_t>(degree) + 1);
        Graphics::bezierBlends(degree, t, table.blends.data() + table.blends.size() - degree - 1);
        ++table.steps;
    });
    tables.push_back(std::move(table));
    return tables.back();
}

} // namespace

void Graphics::forEachBezierParameter(const std::function<void(double)>& visit) {
    auto step = [] {
        const int s = getBezierSmoothness();
        return 1.0 / (s < 1 ? 1 : s);
    };
    for (double t = 0.0; t < 1.0; t += step())
        visit(t);
}

void Graphics::forEachBezierParameter(int smoothness, const std::function<void(double)>& visit) {
    const double step = 1.0 / (smoothness < 1 ? 1 : smoothness);
    for (double t = 0.0; t < 1.0; t += step)
        visit(t);
}

void Graphics::forEachBezierCorner(const tagPOINT* points, int count, int x, int y, int scale,
                                   int smoothness,
                                   const std::function<void(int64_t, int64_t)>& corner) {
    if (!points || count < 1) return;
    const int64_t left = int64_t{scale} * x;
    const int64_t top = int64_t{scale} * y;
    corner(left + int64_t{scale} * points[0].x, top + int64_t{scale} * points[0].y);
    const int p = count - 1;
    if (p < kMaxBezierPoints && smoothness <= kMaxTabledSmoothness) {
        const BlendTable& table = blendTable(smoothness < 1 ? 1 : smoothness, p);
        const float* blends = table.blends.data();
        for (int step = 0; step < table.steps; ++step, blends += p + 1) {
            const tagPOINT b = bezierPoint(points, p, blends, scale);
            corner(left + b.x, top + b.y);
        }
    } else {
        // calcBezier only reads the points.
        auto* curve = const_cast<tagPOINT*>(points);
        forEachBezierParameter(smoothness, [&](double t) {
            const tagPOINT b = calcBezier(curve, p, t, scale);
            corner(left + b.x, top + b.y);
        });
    }
    corner(left + int64_t{scale} * points[count - 1].x, top + int64_t{scale} * points[count - 1].y);
}

bool Graphics::typeof(const char* name) const {
    return strcmpi(name, "Graphics") == 0 || Object::typeof(name);
}

void Graphics::fillRectInClip(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    lang::TRelease<util::Region> clip(getClipRgn());
    const platform::Region* parts = clip ? clip->getHandle() : nullptr;
    if (!parts) return;
    int ox = 0;
    int oy = 0;
    getOffset(ox, oy);
    const util::RectangleNM wanted(x, y, w, h);
    int n = 0;
    const platform::Box* boxes = parts->rects(n);
    for (int i = 0; i < n; ++i) {
        const util::RectangleNM part =
            util::RectangleNM(boxes[i].left - ox, boxes[i].top - oy, boxes[i].right - boxes[i].left,
                              boxes[i].bottom - boxes[i].top)
                .intersection(wanted);
        if (part.width > 0 && part.height > 0) fillRect(part.x, part.y, part.width, part.height);
    }
}

} // namespace window
