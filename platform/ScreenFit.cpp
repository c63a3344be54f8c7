// SPDX-License-Identifier: MIT
#include "platform/ScreenFit.h"

#include "platform/Surface.h"

#include <algorithm>

namespace platform {

WindowSize ScreenFit::fitToScreen(int32_t width, int32_t height, const Box& usable,
                                  const Box& frame, int32_t modeWidth, int32_t modeHeight) {
    int64_t availW = int64_t{usable.right} - usable.left;
    int64_t availH = int64_t{usable.bottom} - usable.top;
    int64_t w = width;
    int64_t h = height;
    if (w >= availW || h >= availH) {
        // A little air around a window that fills the screen, unless the
        // screen is no larger than the smallest size the program works at.
        if (availW > modeWidth) availW -= 4;
        if (availH > modeHeight) availH -= 4;
        availW -= int64_t{frame.left} + frame.right;
        availH -= int64_t{frame.top} + frame.bottom;
        w = std::min(w, availW);
        h = std::min(h, availH);
    }
    return WindowSize{static_cast<int32_t>(std::clamp<int64_t>(w, 1, Surface::kMaxSide)),
                      static_cast<int32_t>(std::clamp<int64_t>(h, 1, Surface::kMaxSide))};
}

Box ScreenFit::centredBounds(int32_t width, int32_t height, const Box& usable, const Box& frame) {
    const int64_t outerW = int64_t{width} + frame.left + frame.right;
    const int64_t outerH = int64_t{height} + frame.top + frame.bottom;
    int64_t left = usable.left + (int64_t{usable.right} - usable.left - outerW) / 2;
    int64_t top = usable.top + (int64_t{usable.bottom} - usable.top - outerH) / 2;
    // The title bar must stay within reach.
    left = std::max<int64_t>(left, usable.left);
    top = std::max<int64_t>(top, usable.top);
    const auto x = static_cast<int32_t>(left + frame.left);
    const auto y = static_cast<int32_t>(top + frame.top);
    return Box{x, y, x + width, y + height};
}

std::optional<Box> ScreenFit::refitFramed(const Box& content, const Box& frame, const Box& usable,
                                          const WindowSize& minimum) {
    const auto inside = [&usable](const Box& b) {
        return b.left >= usable.left && b.top >= usable.top && b.right <= usable.right &&
               b.bottom <= usable.bottom;
    };
    if (inside(content) && inside(frame)) return std::nullopt;
    const Box sides = sidesOf(content, frame);
    const int32_t width = content.right - content.left;
    const int32_t height = content.bottom - content.top;
    // The frame is cut as the first fit cuts a window that reaches the
    // area, and the content with it.
    const WindowSize outer =
        fitToScreen(width + sides.left + sides.right, height + sides.top + sides.bottom, usable,
                    Box{0, 0, 0, 0}, minimum.width, minimum.height);
    // As the first fit does: however small the area, the size keeps the
    // minimum, unless the window was smaller still.
    const int32_t w =
        std::max(outer.width - sides.left - sides.right, std::min(width, minimum.width));
    const int32_t h =
        std::max(outer.height - sides.top - sides.bottom, std::min(height, minimum.height));
    return centredBounds(w, h, usable, sides);
}

Box ScreenFit::sidesOf(const Box& content, const Box& frame) {
    return Box{std::max(content.left - frame.left, 0), std::max(content.top - frame.top, 0),
               std::max(frame.right - content.right, 0),
               std::max(frame.bottom - content.bottom, 0)};
}

} // namespace platform
