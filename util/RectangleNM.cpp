// SPDX-License-Identifier: MIT
#include "util/RectangleNM.h"

#include "platform/Shims.h"

#include <algorithm>

namespace util {

namespace {
// Edges are 32-bit sums that wrap rather than overflow.
int32_t edge(int32_t a, int32_t b) {
    // Casting to uint32_t first keeps the sum defined for any inputs.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t span(int32_t to, int32_t from) {
    // The distance from from to to, also wrapping; add and intersect use it to turn a right or
    // bottom edge back into a size.
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}
} // namespace

void RectangleNM::reshape(int nx, int ny, int w, int h) {
    x = nx;
    y = ny;
    width = w;
    height = h;
}

void RectangleNM::move(int dx, int dy) {
    x = edge(x, dx);
    y = edge(y, dy);
}

void RectangleNM::add(const RectangleNM& r) {
    const int left = std::min(x, r.x);
    const int top = std::min(y, r.y);
    // Example: (0,0,10,10) with (5,5,10,10) gives a right edge of max(10, 15) = 15 and a width of
    // 15 from left 0.
    width = span(std::max(edge(x, width), edge(r.x, r.width)), left);
    height = span(std::max(edge(y, height), edge(r.y, r.height)), top);
    x = left;
    y = top;
}

void RectangleNM::intersect(const RectangleNM& r) {
    const int left = std::max(x, r.x);
    const int top = std::max(y, r.y);
    // With the same two rectangles, left 5 and right min(10, 15) = 10 give w = 5; rectangles that
    // do not overlap give a w or h of 0 or less.
    const int w = span(std::min(edge(x, width), edge(r.x, r.width)), left);
    const int h = span(std::min(edge(y, height), edge(r.y, r.height)), top);
    if (w <= 0 || h <= 0)
        reshape(0, 0, 0, 0);
    else
        reshape(left, top, w, h);
}

RectangleNM RectangleNM::intersection(const RectangleNM& r) const {
    RectangleNM result(*this);
    result.intersect(r);
    return result;
}

bool RectangleNM::inside(int px, int py) const {
    // Half-open: the right and bottom edges lie outside, so (0,0,10,10) holds px 9 but not 10.
    return x <= px && px < edge(x, width) && y <= py && py < edge(y, height);
}

void RectangleNM::setRect(platform::Rect& out) const {
    out.top = static_cast<int16_t>(y);
    out.left = static_cast<int16_t>(x);
    out.bottom = static_cast<int16_t>(edge(y, height));
    out.right = static_cast<int16_t>(edge(x, width));
}

// Each field sits a byte lower than the one before it: x=1, y=2, width=3, height=4 give
// 0x01020304.
int RectangleNM::hashValue() const {
    // Fields wider than their byte overlap: the sum wraps in 32 bits.
    const uint32_t h = (static_cast<uint32_t>(x) << 24) + (static_cast<uint32_t>(y) << 16) +
                       (static_cast<uint32_t>(width) << 8) + static_cast<uint32_t>(height);
    return static_cast<int>(h);
}

bool RectangleNM::equals(lang::Object& other) const {
    if (&other == this)
        return true;
    if (!other.typeof(type()))
        return false;
    const auto& r = static_cast<const RectangleNM&>(other);
    // Equal only when all four fields match, so two empty rectangles at different places differ.
    return x == r.x && y == r.y && width == r.width && height == r.height;
}

bool RectangleNM::typeof(const char* name) const {
    return strcmpi(name, "Rectangle") == 0 || Object::typeof(name);
}

} // namespace util
