// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// A window's content size, in pixels.
struct WindowSize {
    int32_t width;
    int32_t height;
    bool operator==(const WindowSize&) const = default;
};

// A place on the screen, in screen coordinates.
struct Point {
    int32_t x;
    int32_t y;
    bool operator==(const Point&) const = default;
};

} // namespace platform
