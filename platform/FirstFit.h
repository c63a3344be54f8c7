// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"
#include "platform/WindowSize.h"

#include <memory>
#include <optional>

namespace platform {

class LateFit;
class Window;

// Fitting the program's first window to the screen and to the frame the
// window manager gives it.
//
// The first fit, before the window is shown, takes the frame the window
// manager says it will give (Window::askFrameWidths; nothing where it does
// not say): the window's size is cut to the usable area less that frame
// (fitToScreen), and the window is centred on the area, frame and all
// (centredBounds).
//
// The late fit, once the window is first shown (watch), puts the window
// right where a window manager that told its frame late, or never, framed it
// thicker than the first fit took: LateFit decides, look by look, from where
// window and frame really lie; this carries its decisions out on the window,
// every 20 ms, until LateFit stops. LateFit says what it looks at, when it
// acts and when it stops.
class FirstFit {
public:
    // The content size for a wanted size on a screen: when the wanted size
    // reaches the usable area's width or height, the area is taken 4 pixels
    // smaller in each direction in which it is larger than the mode size,
    // less the window frame's widths, and the wanted size is cut to it.
    // Otherwise the wanted size stays. The result is kept within 1 and
    // Window::kMaxSide. frame holds the frame's thickness on each side.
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

    // Starts the late fit of a window that has just been shown for the
    // first time. Only on X: elsewhere the desktop tells the frame in time.
    // Main task.
    static void watch(const std::shared_ptr<Window>& window);

private:
    // One look of the late fit, and what it asks carried out; false once
    // the fit is over.
    static bool lookOnce(Window& window, LateFit& fit);
};

} // namespace platform
