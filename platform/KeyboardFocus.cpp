// SPDX-License-Identifier: MIT
#include "platform/KeyboardFocus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

int ignoreError(::Display*, XErrorEvent*) {
    return 0;
}

} // namespace

KeyboardFocus KeyboardFocus::of(SDL_Window* sdl) {
    KeyboardFocus focus;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return focus;
    ::Window window = 0;
    int revertTo = 0;
    XGetInputFocus(info.info.x11.display, &window, &revertTo);
    focus.m_display = info.info.x11.display;
    focus.m_window = window;
    focus.m_revertTo = revertTo;
    return focus;
}

void KeyboardFocus::giveBack() const {
    // Nobody had the keyboard: nobody gets it.
    if (!m_display || m_window == 0) return;
    auto* display = static_cast<::Display*>(m_display);
    // The window may have gone meanwhile; X then answers with an error,
    // which would otherwise end the program.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    XSetInputFocus(display, m_window, m_revertTo, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
}

} // namespace platform
