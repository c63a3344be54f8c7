// SPDX-License-Identifier: MIT
#include "window/Cursor.h"

#include "platform/Cursor.h"
#include "platform/Shims.h"

namespace window {

// The shared cursors are made with new and bound to references, so their destructors never run.
// Theme 0 matches no case in Apply and so shows the arrow, like any other unknown number.
Cursor& Cursor::normal = *new Cursor(0);
Cursor& Cursor::text = *new Cursor(4);
Cursor& Cursor::cross = *new Cursor(5);
Cursor& Cursor::wait = *new Cursor(7);
Cursor& Cursor::closedHand = *new Cursor(8);
Cursor& Cursor::openHand = *new Cursor(9);
Cursor& Cursor::hand = *new Cursor(10);
Cursor& Cursor::none = *new Cursor(Cursor::kHidden);

void Cursor::SetCursor() const { Apply(m_theme); }

// Static, so it takes any number, not only a Cursor's; for example 6 falls to the default and
// shows the arrow.
void Cursor::Apply(unsigned long theme) {
    platform::CursorKind kind = platform::CursorKind::Arrow;
    switch (theme) {
    case 4: kind = platform::CursorKind::IBeam; break;
    case 5: kind = platform::CursorKind::Crosshair; break;
    case 7: kind = platform::CursorKind::Wait; break;
    case 8: kind = platform::CursorKind::ClosedHand; break;
    case 9: kind = platform::CursorKind::OpenHand; break;
    case 10: kind = platform::CursorKind::PointingHand; break;
    case kHidden: kind = platform::CursorKind::Hidden; break;
    default: break;
    }
    platform::Cursor::set(kind);
}

// strcmpi matches "Cursor" in any letter case; other names go on to Object's check.
bool Cursor::typeof(const char* name) const { return strcmpi(name, "Cursor") == 0 || Object::typeof(name); }

} // namespace window
