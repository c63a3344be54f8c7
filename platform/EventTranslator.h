// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowEvent.h"

#include <array>
#include <cstdint>
#include <vector>

union SDL_Event;

namespace platform {

// Virtual key code of a key the table does not know.
inline constexpr uint16_t kKeyCodeUnknown = 0xFFFF;

// Turns SDL's mouse and keyboard events into the program's window events,
// by one table from SDL scancodes to virtual key codes and characters.
//
// A key that types text gives its key down only when SDL's text event for it
// arrives, so that the character is the one the keyboard layout (shift, dead
// keys, input methods) made of it, delivered as Windows-1252 bytes;
// characters Windows-1252 lacks are dropped. With the command key held, SDL
// sends no text, and the character is taken from the key itself. Keys that
// type no text (Return, arrows, function keys, ...) give their fixed
// character at once; modifier keys alone give nothing.
//
// Threads: one translator serves one thread (the main task's dispatcher).
class EventTranslator {
public:
    EventTranslator();

    // Appends the window events that event makes (none, one, or one per
    // character of a text event). modState is SDL's modifier state (an
    // SDL_Keymod value), read for the events that do not carry their own:
    // mouse events and text. Coordinates stay as SDL gives them: relative to
    // the event's window.
    void translate(const SDL_Event& event, uint16_t modState, std::vector<WindowEvent>& out);

    // Forgets the key awaiting its text and the characters of held keys
    // (a window lost the keyboard).
    void reset();

private:
    // The key down that waits for its text event; scancode -1 when none.
    struct PendingKey {
        int scancode = -1;
        uint16_t keyCode = kKeyCodeUnknown;
        uint32_t keys = 0;
        bool repeat = false;
    };

    void keyDown(const SDL_Event& event, std::vector<WindowEvent>& out);
    void keyUp(const SDL_Event& event, std::vector<WindowEvent>& out);
    void text(const SDL_Event& event, uint16_t modState, std::vector<WindowEvent>& out);
    void mouse(const SDL_Event& event, uint16_t modState, std::vector<WindowEvent>& out);

    PendingKey m_pending;
    // A command-key press was delivered from the key itself; a text event
    // that some layouts still send for it must not type it twice.
    bool m_swallowText = false;
    // The character each held key typed, for its key up (which SDL sends
    // without text). 0 when unknown.
    std::array<uint8_t, 512> m_typed{};
};

} // namespace platform
