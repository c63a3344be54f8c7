// SPDX-License-Identifier: MIT
#pragma once

// The benchmarks draw into windows of the platform layer. Under an X
// display (`make bench` runs them under Xvfb) those are X windows, and a
// frame can be timed up to its present to the screen, as the game's frames
// end; without a display the windows have no screen behind them. A frame
// ends at the window's pixels unless the benchmark holds a ToScreen.

#include "platform/Window.h"

#include <cstdlib>
#include <string_view>

namespace bench {

// Before the first window: X when there is a display, else no screen at
// all. Every benchmark that makes a window chooses here, as the process
// starts its video only once.
inline void chooseVideo() {
    setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "dummy", 0);
}

// Whether the windows are, or will be, on an X screen.
inline bool hasScreen() {
    chooseVideo();
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && std::getenv("DISPLAY") && std::string_view(driver) == "x11";
}

inline void noScreen(platform::Window&, const platform::Box*, int) {}

// From now on frames end at the window's pixels: only the drawing is timed.
inline void drawOnly() {
    platform::Window::setScreenUpdate(&noScreen);
}

// While it lives, frames go on to the screen, as the game's do: the copy
// of the changed rectangles to the X server, and the wait for the server
// to have taken them.
class ToScreen {
public:
    ToScreen() : m_previous(platform::Window::setScreenUpdate(nullptr)) {}
    ~ToScreen() { platform::Window::setScreenUpdate(m_previous); }
    ToScreen(const ToScreen&) = delete;
    ToScreen& operator=(const ToScreen&) = delete;

private:
    platform::Window::ScreenUpdate m_previous;
};

} // namespace bench
