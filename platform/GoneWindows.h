// SPDX-License-Identifier: MIT
#pragma once

struct SDL_Window;

namespace platform {

// Destroys the program's SDL windows so that nothing of the program is
// still addressed to one once it is gone, and remembers them, so that the
// X server's late word about such a window does not end the program.
//
// SDL wakes a sleeping event loop by sending an X event to one of the
// program's windows, on an X connection of its own, from whichever thread
// queues an event (the main task too, while it takes the desktop's events
// in). The X server may carry out such a wake-up after the window's
// destruction, which goes on the main connection, and answers it with an
// error that Xlib's default handler ends the program for, whenever that
// connection is next used. The program's X error handler (XErrors) lets
// errors about windows that this destroyed pass.
class GoneWindows {
public:
    // Destroys the window, noting it as gone first, while no other thread
    // is inside EventLoop::wake, whose wake-up may be on its way to this
    // very window. Only those wake-ups are held back: the one SDL sends
    // for an event that another thread pushes by other means is not. Main
    // task.
    static void destroy(SDL_Window* sdl);

    // Whether the X window of that number was one of the program's and has
    // been destroyed. Any thread.
    static bool isGone(unsigned long xWindow);
};

} // namespace platform
