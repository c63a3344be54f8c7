// SPDX-License-Identifier: MIT
#include "window/Graphics.h"

#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <climits>
#include <cmath>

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

tagPOINT Graphics::calcBezier(tagPOINT* points, int p, double t, int scale) {
    // Bernstein form term by term: t^i grows by one factor of t per term,
    // (1 - t)^(p - i) starts from the full power and loses one factor per
    // term through the reciprocal, and the binomial coefficient is built
    // from p! divided by i! and (p - i)! a factor at a time. Every step is
    // rounded to single precision.
    float bx = 0.0f;
    float by = 0.0f;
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
        bx += static_cast<float>(points[i].x) * blend;
        by += static_cast<float>(points[i].y) * blend;
    }
    return tagPOINT{truncateCoordinate(bx * static_cast<float>(scale)),
                    truncateCoordinate(by * static_cast<float>(scale))};
}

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
    // calcBezier only reads the points.
    auto* curve = const_cast<tagPOINT*>(points);
    forEachBezierParameter(smoothness, [&](double t) {
        const tagPOINT b = calcBezier(curve, count - 1, t, scale);
        corner(left + b.x, top + b.y);
    });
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
