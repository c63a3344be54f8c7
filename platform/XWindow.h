// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

struct SDL_Window;
struct _XDisplay;

namespace platform {

// One of the program's windows as the X server knows it, for what the
// program asks of X beyond SDL; empty where the window is not on X. Main
// task.
struct XWindow {
    _XDisplay* display = nullptr;
    unsigned long window = 0;

    explicit operator bool() const { return display && window; }

    static XWindow of(SDL_Window* sdl);

    // Runs fn's requests on the display with the errors X answers them
    // with let pass: a window that went meanwhile, another program's among
    // them, would otherwise end the program. Xlib has one error handler
    // for the whole process: while fn runs, every X error of the process,
    // on any connection and from any thread, is let pass unseen, and the
    // program's own handler (XErrors) is out of place.
    static void ignoringErrors(_XDisplay* display, const std::function<void()>& fn);
};

} // namespace platform
