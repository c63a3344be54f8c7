// SPDX-License-Identifier: MIT
#include "platform/GoneWindows.h"

#include "platform/EventLoop.h"
#include "platform/XWindow.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Never destroyed: X errors may come in on any thread while the program
// ends.
std::mutex& gMutex = *new std::mutex;
std::vector<unsigned long>& gGone = *new std::vector<unsigned long>;
std::atomic<XErrorHandler> gPrevious{nullptr};
std::atomic<bool> gWatching{false};

int onXError(::Display* display, XErrorEvent* error) {
    // Only what can be said of a window: a request for a drawable or a
    // window that no longer exists.
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        GoneWindows::isGone(error->resourceid)) {
        return 0;
    }
    if (XErrorHandler previous = gPrevious.load(std::memory_order_acquire))
        return previous(display, error);
    return 0;
}

} // namespace

void GoneWindows::destroy(SDL_Window* sdl) {
    if (!sdl) return;
    if (const XWindow x = XWindow::of(sdl)) {
        std::lock_guard<std::mutex> lock(gMutex);
        gGone.push_back(x.window);
    }
    // A wake-up being sent now may have read this window as the one to
    // address, and reads its X number from SDL's record of it, which goes
    // with it.
    EventLoop::withNoWakeUpSent([sdl] { SDL_DestroyWindow(sdl); });
}

void GoneWindows::watchXErrors() {
    if (gWatching.exchange(true, std::memory_order_acq_rel)) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return;
    XErrorHandler previous = XSetErrorHandler(&onXError);
    if (previous != &onXError) gPrevious.store(previous, std::memory_order_release);
}

bool GoneWindows::isGone(unsigned long xWindow) {
    std::lock_guard<std::mutex> lock(gMutex);
    return std::find(gGone.begin(), gGone.end(), xWindow) != gGone.end();
}

} // namespace platform
