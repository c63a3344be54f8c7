// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// A rectangle in the platform's 16-bit coordinates; right and bottom are
// exclusive.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

} // namespace platform
