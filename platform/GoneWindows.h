// SPDX-License-Identifier: MIT
#pragma once

struct SDL_Window;

namespace platform {

// Destroys the program's SDL windows so that nothing of the program is
// still addressed to one once it is gone, and remembers them, so that the
// X server's late word about such a window does not end the program; and
// remembers the windows that another program may destroy first.
//
// SDL wakes a sleeping event loop by sending an X event to one of the
// program's windows, on an X connection of its own, from whichever thread
// queues an event (the main task too, while it takes the desktop's events
// in). The X server may carry out such a wake-up after the window's
// destruction, which goes on the main connection, and answers it with an
// error that Xlib's default handler ends the program for, whenever that
// connection is next used. The program's X error handler (XErrors) lets
// errors about windows that this destroyed pass.
//
// Another program may destroy a window of the program's too, as
// `xdotool windowclose` does: SDL and the program go on asking things of
// it, SDL's wake-ups go on being addressed to it, and Xlib reads the X
// server's refusals as they come, before the program has taken in the
// window's end (the X server's DestroyNotify comes behind events that SDL
// answers with requests of its own, such as the keyboard's leaving). For a
// window noted so, that the X server does not know it only tells that it
// went, and its errors pass as those of a destroyed one.
class GoneWindows {
public:
    // Destroys the window, noting it as gone first, while no other thread
    // is inside EventLoop::wake, whose wake-up may be on its way to this
    // very window. Only those wake-ups are held back: the one SDL sends
    // for an event that another thread pushes by other means is not. Main
    // task.
    static void destroy(SDL_Window* sdl);

    // Notes a window that another program may destroy before this does:
    // the program's alert, which the player may have taken away. Main task.
    static void othersMayDestroy(SDL_Window* sdl);

    // Destroys what is left of such a window once another program has
    // destroyed it. SDL may take it for shown still (what it asks of it
    // after the end fails, and it reads the failures as a mapped window),
    // and a shown window it hides before destroying it, waiting for the X
    // server to tell it unmapped, which the server never does for a window
    // it no longer has: that word is handed to SDL beforehand. Where SDL
    // does not wait for it, SDL takes it later as word of a window it no
    // longer has, and lets it be. Main task.
    static void destroyTakenAway(SDL_Window* sdl);

    // Whether the X window of that number was one of the program's and has
    // been destroyed, or is one that others may destroy. Any thread.
    static bool mayBeGone(unsigned long xWindow);
};

} // namespace platform
