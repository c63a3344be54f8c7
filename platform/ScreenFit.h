// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"
#include "platform/WindowSize.h"

#include <optional>

namespace platform {

// Where a window goes on the screen, and at what size, for the usable area
// and the frame the window manager gives it: the arithmetic alone, with no
// window or desktop in it, shared by the windows as they open and by the
// late fit (FirstFit, LateFit).
class ScreenFit {
public:
    // The content size for a wanted size on a screen: when the wanted size
    // reaches the usable area's width or height, the area is taken 4 pixels
    // smaller in each direction in which it is larger than the mode size,
    // less the window frame's widths, and the wanted size is cut to it.
    // Otherwise the wanted size stays. The result is kept within 1 and
    // Surface::kMaxSide. frame holds the frame's thickness on each side.
    static WindowSize fitToScreen(int32_t width, int32_t height, const Box& usable,
                                  const Box& frame, int32_t modeWidth, int32_t modeHeight);
    // The content rectangle of a window of that content size centred, frame
    // and all, on the usable area; a window larger than the area keeps its
    // frame's top left inside it.
    static Box centredBounds(int32_t width, int32_t height, const Box& usable, const Box& frame);
    // Where a shown window goes whose content or frame (both in screen
    // coordinates) runs past the usable area: its size cut as fitToScreen
    // cuts it for the frame it has, never below minimum, then centred as
    // centredBounds places it. Nothing where both lie within the area.
    static std::optional<Box> refitFramed(const Box& content, const Box& frame, const Box& usable,
                                          const WindowSize& minimum);
    // The frame's thickness on each side of the content, both in screen
    // coordinates; a side where the frame does not reach past the content
    // is 0.
    static Box sidesOf(const Box& content, const Box& frame);
};

} // namespace platform
