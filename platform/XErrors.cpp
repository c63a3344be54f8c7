// SPDX-License-Identifier: MIT
#include "platform/XErrors.h"

#include "platform/GoneWindows.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace platform {

namespace {

// The handler in place before onXError; errors that onXError does not swallow go on to it.
std::atomic<XErrorHandler> gPrevious{nullptr};
std::atomic<bool> gWatching{false};

bool isGoneWindow(const XErrorEvent& error) {
    return (error.error_code == BadWindow || error.error_code == BadDrawable) &&
           GoneWindows::mayBeGone(error.resourceid);
}

bool isRefusedFocus(const XErrorEvent& error) {
    return error.request_code == X_SetInputFocus && error.error_code == BadMatch;
}

// Returning 0 without passing the error on swallows it; Xlib does not use the handler's return
// value.
int onXError(::Display* display, XErrorEvent* error) {
    if (isGoneWindow(*error) || isRefusedFocus(*error)) return 0;
    if (XErrorHandler previous = gPrevious.load(std::memory_order_acquire))
        return previous(display, error);
    return 0;
}

} // namespace

void XErrors::watch() {
    // gWatching is set before the driver check, so a call made while SDL runs another driver still
    // counts, and later calls do nothing.
    if (gWatching.exchange(true, std::memory_order_acq_rel)) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return;
    XErrorHandler previous = XSetErrorHandler(&onXError);
    // Keeps onXError from calling itself when it was already the handler in place.
    if (previous != &onXError) gPrevious.store(previous, std::memory_order_release);
}

} // namespace platform
