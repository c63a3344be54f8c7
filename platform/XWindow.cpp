// SPDX-License-Identifier: MIT
#include "platform/XWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

int ignoreError(::Display*, XErrorEvent*) {
    return 0;
}

} // namespace

XWindow XWindow::of(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

void XWindow::ignoringErrors(_XDisplay* display, const std::function<void()>& fn) {
    // The requests before and fn's own are answered before the handler
    // goes back.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreError);
    fn();
    XSync(display, False);
    XSetErrorHandler(previous);
}

} // namespace platform
