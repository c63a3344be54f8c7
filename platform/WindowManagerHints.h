// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"

#include <optional>

struct SDL_Window;

namespace platform {

// What the program tells the desktop's window manager of its windows, and
// asks it, beyond what SDL does: on X through the window manager's own
// properties (EWMH); elsewhere nothing, which is always safe. Main task.
class WindowManagerHints {
public:
    // Marks a window not yet shown as a modal dialog of owner, so that the
    // window manager keeps it above the owner and gives it the keyboard
    // whenever the player clicks the owner.
    static void markAsModalDialog(SDL_Window* dialog, SDL_Window* owner);
    // Asks the window manager to take a shown dialog for modal no more, as
    // it is about to close: what is asked of the window manager afterwards
    // (the owner to take the keyboard) comes after this.
    static void endModal(SDL_Window* dialog);

    // Whether a window manager runs that gives a window the keyboard when
    // asked to make it the active one (as SDL_RaiseWindow asks it).
    static bool activatesOnRequest(SDL_Window* sdl);

    // The frame (thickness on each side, in Box's four fields) that the
    // window manager will put around a window not yet shown, asked of it
    // before the window comes on screen; nothing where no window manager
    // runs or it does not say.
    static std::optional<Box> frameToCome(SDL_Window* sdl);

    // A shown window's content and the frame around it, in screen
    // coordinates.
    struct Framed {
        Box content;
        Box frame;
    };
    // Whether to wait for the frame a window manager says it tells of
    // shown windows (_NET_FRAME_EXTENTS) while it has not told it yet.
    enum class Told { Await, DoWithout };
    // Where a window lies, now that it is shown, with the frame it got: the
    // one the window manager tells, else the window's ancestor just below
    // the root window (where no window manager runs, the window itself).
    // Nothing while the window is not yet on the screen, while the frame
    // is awaited, or where the window is not on X.
    static std::optional<Framed> framed(SDL_Window* sdl, Told told);
};

} // namespace platform
