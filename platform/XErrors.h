// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// The program's X error handler. Xlib's own ends the program on any error
// the X server answers a request with, and two kinds of refusal are part
// of a desktop's ordinary life, not faults of the program:
//
// - A request for a window of the program's that it has destroyed, or that
//   another program may destroy (see GoneWindows): SDL's wake-ups may reach
//   the X server after the window, and what SDL asks of an alert that
//   another program destroyed, before the program knows it went.
// - A request for the keyboard that the server refuses (BadMatch on
//   SetInputFocus) because the window is not viewable: a window manager
//   maps a new window's frame in its own time, and may unmap or iconify
//   a window at any moment. The keyboard then stays where it was, as if
//   nothing had been asked; the program asks only for windows it sees
//   viewable (KeyboardFocus::give), and this covers what changes between
//   the look and the request, SDL's own requests among them.
//
// Every other error goes on to the handler that was in place (SDL's, and
// after it Xlib's, which names the failed request and ends the program).
class XErrors {
public:
    // Puts the handler in place over the one SDL set, once SDL's video runs
    // on X. Main task.
    static void watch();
};

} // namespace platform
