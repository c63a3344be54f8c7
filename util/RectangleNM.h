// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/Rect.h"

#include <cstdint>

namespace util {

// A rectangle of pixels: it covers x <= px < x + width and y <= py < y +
// height, so one with a width or height of 0 or less covers nothing. Its
// class answers to the name "Rectangle". Copies are fresh objects with the
// same four fields. Not locked: a shared rectangle is guarded by its owner.
class RectangleNM : public lang::Object {
public:
    RectangleNM() = default;
    RectangleNM(int x, int y, int w, int h) : x(x), y(y), width(w), height(h) {}
    RectangleNM(const RectangleNM& r) = default;
    explicit RectangleNM(const RectangleNM* r) : RectangleNM(*r) {}
    RectangleNM& operator=(const RectangleNM& r) = default;

    void reshape(int nx, int ny, int w, int h);
    void move(int dx, int dy);
    // Becomes the bounding box of both. An empty r still pulls the box to
    // its corner, so a caller that starts from nothing assigns the first
    // rectangle instead of adding it.
    void add(const RectangleNM& r);
    void add(RectangleNM* r) { add(*r); }
    // Becomes the overlap, or all zeros when there is none.
    void intersect(const RectangleNM& r);
    RectangleNM intersection(const RectangleNM& r) const;
    bool inside(int px, int py) const;
    // Coordinates beyond 16 bits are cut to 16 bits.
    void setRect(platform::Rect& out) const;

    int hashValue() const override;
    bool equals(lang::Object& other) const override;
    bool typeof(const char* name) const override;
    static const char* type() { return "Rectangle"; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace util
