// SPDX-License-Identifier: MIT
#pragma once

struct SDL_Window;

namespace platform {

// Which window of the desktop has the keyboard, noted before a window of
// ours takes it and given back once ours is done with it. On X a window
// that had the keyboard leaves none behind when it closes (SDL takes the
// focus with no window to fall back to), and a desktop without a window
// manager gives it to nobody: the window the player was typing into,
// another program's too, would never hear from the keyboard again. Off X
// the desktop takes care of it, and this does nothing. Main task.
class KeyboardFocus {
public:
    // What has the keyboard on the display of sdl now.
    static KeyboardFocus of(SDL_Window* sdl);

    // Gives the keyboard back to what had it, where that is still there.
    void giveBack() const;

    // Asks the desktop to give the keyboard to one of the program's
    // windows, where it is on screen: a window manager shows a new window
    // (maps its frame) in its own time, and the X server refuses the
    // keyboard to a window not yet shown, or hidden meanwhile. Answers
    // whether it was asked.
    static bool give(SDL_Window* sdl);

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
    int m_revertTo = 0;
};

} // namespace platform
