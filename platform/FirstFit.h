// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

namespace platform {

class LateFit;
class Window;

// Fitting the program's first window to the screen and to the frame the
// window manager gives it.
//
// The first fit, before the window is shown, takes the frame the window
// manager says it will give (Window::askFrameWidths; nothing where it does
// not say): the window's size is cut to the usable area less that frame
// (ScreenFit::fitToScreen), and the window is centred on the area, frame and
// all (ScreenFit::centredBounds).
//
// The late fit, once the window is first shown (watch), puts the window
// right where a window manager that told its frame late, or never, framed it
// thicker than the first fit took: LateFit decides, look by look, from where
// window and frame really lie; this carries its decisions out on the window,
// every 20 ms, until LateFit stops. LateFit says what it looks at, when it
// acts and when it stops.
class FirstFit {
public:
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
