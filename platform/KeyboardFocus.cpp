// SPDX-License-Identifier: MIT
#include "platform/KeyboardFocus.h"

#include "platform/XWindow.h"

#include <SDL.h>
#include <X11/Xlib.h>

namespace platform {

// Off X, XWindow::of gives nothing and the focus stays empty (null display), so giveBack does
// nothing with it. On X the server's current focus window and its revert mode are kept, to be set
// again as they were.
KeyboardFocus KeyboardFocus::of(SDL_Window* sdl) {
    KeyboardFocus focus;
    const XWindow x = XWindow::of(sdl);
    if (!x) return focus;
    ::Window window = 0;
    int revertTo = 0;
    XGetInputFocus(x.display, &window, &revertTo);
    focus.m_display = x.display;
    focus.m_window = window;
    focus.m_revertTo = revertTo;
    return focus;
}

void KeyboardFocus::giveBack() const {
    // Nobody had the keyboard: nobody gets it.
    if (!m_display || m_window == 0) return;
    auto* display = static_cast<::Display*>(m_display);
    // The window may have gone meanwhile.
    XWindow::ignoringErrors(display, [&] {
        XSetInputFocus(display, m_window, m_revertTo, CurrentTime);
    });
}

bool KeyboardFocus::give(SDL_Window* sdl) {
    if (const XWindow x = XWindow::of(sdl)) {
        XWindowAttributes a;
        // A failed query counts as not shown; off X nothing is checked and SDL is asked
        // regardless.
        if (!XGetWindowAttributes(x.display, x.window, &a) || a.map_state != IsViewable)
            return false;
    }
    SDL_SetWindowInputFocus(sdl);
    return true;
}

} // namespace platform
