// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/Shims.h"

#include <cstdint>

namespace util {

// A pixel position. Copies are fresh objects with the same fields.
class Point : public lang::Object {
public:
    Point() = default;
    Point(int px, int py) : x(px), y(py) {}
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;

    bool typeof(const char* name) const override {
        return strcmpi(name, "Point") == 0 || lang::Object::typeof(name);
    }

    int32_t x = 0;
    int32_t y = 0;
};

} // namespace util
