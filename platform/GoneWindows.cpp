// SPDX-License-Identifier: MIT
#include "platform/GoneWindows.h"

#include "platform/EventLoop.h"
#include "platform/XWindow.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Never destroyed: X errors may come in on any thread while the program
// ends.
std::mutex& gMutex = *new std::mutex;
std::vector<unsigned long>& gGone = *new std::vector<unsigned long>;

void note(SDL_Window* sdl) {
    if (const XWindow x = XWindow::of(sdl)) {
        std::lock_guard<std::mutex> lock(gMutex);
        if (std::find(gGone.begin(), gGone.end(), x.window) == gGone.end())
            gGone.push_back(x.window);
    }
}

} // namespace

void GoneWindows::destroy(SDL_Window* sdl) {
    if (!sdl) return;
    note(sdl);
    // A wake-up being sent now may have read this window as the one to
    // address, and reads its X number from SDL's record of it, which goes
    // with it.
    EventLoop::withNoWakeUpSent([sdl] { SDL_DestroyWindow(sdl); });
}

void GoneWindows::othersMayDestroy(SDL_Window* sdl) {
    if (sdl) note(sdl);
}

void GoneWindows::destroyTakenAway(SDL_Window* sdl) {
    if (!sdl) return;
    if (const XWindow x = XWindow::of(sdl)) {
        XEvent unmapped{};
        unmapped.xunmap.type = UnmapNotify;
        unmapped.xunmap.display = x.display;
        unmapped.xunmap.event = x.window;
        unmapped.xunmap.window = x.window;
        XPutBackEvent(x.display, &unmapped);
    }
    destroy(sdl);
}

bool GoneWindows::mayBeGone(unsigned long xWindow) {
    std::lock_guard<std::mutex> lock(gMutex);
    return std::find(gGone.begin(), gGone.end(), xWindow) != gGone.end();
}

} // namespace platform
