// SPDX-License-Identifier: MIT
#include "platform/FirstFit.h"

#include "platform/EventLoop.h"
#include "platform/LateFit.h"
#include "platform/Window.h"
#include "platform/WindowManagerHints.h"

#include <SDL.h>

#include <cstring>

namespace platform {

namespace {

// Seconds between looks at the window: 0.02 s, so up to fifty looks a second until the fit ends.
constexpr double kLookPause = 0.02;

} // namespace

// Only the x11 driver is watched. The timer keeps its own id in a shared slot so the callback can
// remove itself, and it holds the window weakly so a closed window ends the looks.
void FirstFit::watch(const std::shared_ptr<Window>& window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    auto fit = std::make_shared<LateFit>(window->m_askedPlace, window->size(), window->m_minimum);
    std::weak_ptr<Window> weak = window;
    auto timer = std::make_shared<EventLoop::TimerId>(0);
    *timer = EventLoop::addTimer(kLookPause, kLookPause, [weak, timer, fit] {
        const std::shared_ptr<Window> w = weak.lock();
        if (!w || w->isDisposed() || !lookOnce(*w, *fit)) EventLoop::removeTimer(*timer);
    });
}

bool FirstFit::lookOnce(Window& w, LateFit& fit) {
    LateFit::Look look;
    // What the player, the desktop or the program did to the window
    // meanwhile stays: it is sized, maximised, minimised or hidden.
    const Uint32 flags = SDL_GetWindowFlags(w.m_sdl);
    // leftAlone holds only while the window is visible, not being resized, still the size last
    // told, and neither maximised, minimised nor fullscreen.
    look.leftAlone =
        w.isVisible() && !w.m_resize.active && w.size() == w.m_toldSize &&
        !(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN));
    look.usable = Window::usableScreenBounds();
    if (const std::optional<WindowManagerHints::Framed> framed = WindowManagerHints::framed(
            w.m_sdl, fit.awaitsTheFrame() ? WindowManagerHints::Told::Await
                                          : WindowManagerHints::Told::DoWithout))
        look.framed = LateFit::Look::Framed{framed->content, framed->frame};
    const LateFit::Step step = fit.look(look);
    // Any step but Ask ends here: Wait keeps the timer, and every other kind stops it.
    if (step.kind != LateFit::Step::Kind::Ask) return step.kind == LateFit::Step::Kind::Wait;
    if (step.size) {
        w.applyMinimum(*step.size);
        SDL_SetWindowSize(w.m_sdl, step.size->width, step.size->height);
    }
    if (step.place) w.askPlace(*step.place);
    w.refreshBounds();
    // Only a size that differs from the last told size redraws and reports a resize.
    if (w.size() != w.m_toldSize) {
        w.invalidateAll();
        w.deliverResize();
    }
    return true;
}

} // namespace platform
