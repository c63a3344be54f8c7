// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// The pointer's shapes the program uses. (Not called CursorShape: the X
// headers define that name as a macro.)
enum class CursorKind : uint8_t {
    Arrow,
    IBeam,
    Crosshair,
    Wait,
    PointingHand,
    OpenHand,
    ClosedHand,
    // No pointer at all.
    Hidden,
};

// The desktop's pointer. The system's own shapes where it has them; the
// open and closed hands are small pictures of our own.
//
// Threads: set may be called from any thread. The shape asked for is
// exchanged atomically, so concurrent callers each get the shape that was
// in place before their own; it is applied on the main task only: at once
// when asked there, else by work posted there, which applies whatever shape
// was asked for last.
class Cursor {
public:
    // Asks for the shape; answers the shape asked for before.
    static CursorKind set(CursorKind shape);
    // The shape asked for last (Arrow at start).
    static CursorKind requested();
    // The shape last put on the screen by the main task (Arrow at start).
    static CursorKind applied();

    // The pictures of the hands: 16 rows of 16 characters, '#' the outline,
    // '.' the inside, ' ' transparent; and the hot spot. Null and (0, 0) for
    // the system's shapes.
    static constexpr int kPictureSide = 16;
    static const char* const* picture(CursorKind shape);
    static void hotSpot(CursorKind shape, int& x, int& y);
};

} // namespace platform
