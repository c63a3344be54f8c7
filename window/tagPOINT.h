// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// A point of a piece outline: x then y in pixels, y growing downward. Kept a
// plain record so that arrays of them can be copied and reversed freely.
struct tagPOINT {
    int32_t x;
    int32_t y;
};
