// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"

#include <cstdint>

namespace platform {

// What happened to a window or to one of its controls.
enum class WindowEventKind {
    MouseDown,
    MouseUp,
    // The pointer moved with no button held.
    MouseMove,
    // The pointer moved with a button held.
    MouseDrag,
    KeyDown,
    KeyUp,
    Activate,
    Deactivate,
    // The content area changed size from outside the program (the player,
    // the window manager, zooming); bounds holds the new content rectangle.
    Resize,
    // The window was minimised, or brought back from that.
    Collapse,
    Expand,
    // The player asked to close the window. Not handled: the window is
    // disposed of.
    Close,
    // The session or a signal asks the program to end. Goes to the first
    // window opened that is still open; not handled: the outermost event loop
    // ends.
    Quit,
    // Part of the window must be drawn again: area, in window coordinates,
    // already cut to the receiver (the whole update area for the window, the
    // part inside its bounds for a control). Draw into Window::pixels(),
    // clipped to area; the area goes to the screen afterwards.
    Draw,
    // A control's rectangle changed; bounds holds the new one.
    BoundsChanged,
};

// Which mouse button an event concerns.
enum class MouseButton : uint8_t { None, Primary, Secondary, Middle };

// Bits of WindowEvent::modifiers, in the form the program's event records
// carry them.
inline constexpr uint32_t kModifierCommand = 1;
inline constexpr uint32_t kModifierShift = 2;
// Always set together with kModifierCommand, so a secondary click reads 5.
inline constexpr uint32_t kModifierSecondary = 4;

// Bits of WindowEvent::keys: the modifier keys held when the event was made.
// Ctrl and the Super (logo) key are both the command key.
inline constexpr uint32_t kKeyCommand = 0x01;
inline constexpr uint32_t kKeyShift = 0x02;
inline constexpr uint32_t kKeyOption = 0x04;
inline constexpr uint32_t kKeyCapsLock = 0x08;

// Characters of keys that type no text.
inline constexpr uint8_t kCharHome = 1;
inline constexpr uint8_t kCharEnter = 3; // the keypad's Enter
inline constexpr uint8_t kCharEnd = 4;
inline constexpr uint8_t kCharHelp = 5;
inline constexpr uint8_t kCharBackspace = 8;
inline constexpr uint8_t kCharTab = 9;
inline constexpr uint8_t kCharPageUp = 11;
inline constexpr uint8_t kCharPageDown = 12;
inline constexpr uint8_t kCharReturn = 13;
// Every function key types this; keyCode tells which key it was.
inline constexpr uint8_t kCharFunctionKey = 16;
inline constexpr uint8_t kCharEscape = 27;
inline constexpr uint8_t kCharLeftArrow = 28;
inline constexpr uint8_t kCharRightArrow = 29;
inline constexpr uint8_t kCharUpArrow = 30;
inline constexpr uint8_t kCharDownArrow = 31;
inline constexpr uint8_t kCharDelete = 127; // forward delete

// One event of a window, as the toolkit receives it. A plain value.
struct WindowEvent {
    WindowEventKind kind = WindowEventKind::MouseMove;
    // Mouse events: the pointer in window coordinates (the content's top left
    // is 0, 0).
    int32_t x = 0;
    int32_t y = 0;
    // The program's modifier bits, by the rule of the event's kind: mouse
    // downs, ups and drags carry shift (2), command or option (1) and the
    // secondary button (4 + 1); moves the same without the button; key downs
    // only the command key (1); key ups nothing.
    uint32_t modifiers = 0;
    // The modifier keys held (kKey* bits), whatever the kind.
    uint32_t keys = 0;
    MouseButton button = MouseButton::None;
    // Mouse downs: 1 for a single click, 2 for a double click, ...
    int32_t clickCount = 0;
    // Key events: the character as a Windows-1252 byte and the key's virtual
    // key code (the classic desktop's numbering, 0x7A for F1).
    uint8_t character = 0;
    uint16_t keyCode = 0;
    // Key downs: the key is held and repeating.
    bool repeat = false;
    // The program's millisecond clock when the event was made.
    int32_t when = 0;
    // Resize: the content rectangle in screen coordinates; BoundsChanged: the
    // control's rectangle in window coordinates; Draw: the receiver's
    // rectangle in window coordinates (the whole content for the window).
    Box bounds{0, 0, 0, 0};
    // Draw only; valid during the call.
    const Region* area = nullptr;
};

} // namespace platform
