// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace util {

// A closed outline given by its corner points; drawing contexts frame or fill
// it. The coordinate arrays belong to the polygon's maker, which keeps them
// alive while the polygon is drawn.
class Polygon : public lang::Object {
public:
    Polygon() = default;
    Polygon(int32_t* xs, int32_t* ys, int32_t n) : xpoints(xs), ypoints(ys), npoints(n) {}

    bool typeof(const char* name) const override;

    int32_t* xpoints = nullptr;
    int32_t* ypoints = nullptr;
    int32_t npoints = 0;
};

} // namespace util
