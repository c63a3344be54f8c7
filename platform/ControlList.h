// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"
#include "platform/WindowEventHandler.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class Window;

// Names a control of a window; ids are never reused within a run.
using ControlId = int32_t;
inline constexpr ControlId kNoControl = 0;

// The controls of one window: rectangles in window coordinates, each with
// the handler that receives its events (the handler is the control's
// reference to its owner). Controls added later lie on top of earlier ones.
// A new control is visible.
//
// A control receives Draw events for the part of a window update that lies
// inside it, BoundsChanged when its rectangle changes, and key events while
// it has the keyboard focus (what it leaves goes on to the window's handler).
// Mouse events go to the window's handler, which finds the control under the
// pointer with hitTest.
//
// Threads: the list is guarded by its own lock, so every operation may be
// called from any thread, and changes are seen at once; events are delivered
// on the main task only (BoundsChanged for a change made elsewhere is posted
// there). remove blocks a caller on another thread until the main task has
// carried it out, so that once it returns the handler is never called again.
class ControlList {
public:
    // A snapshot of one control.
    struct Entry {
        ControlId id;
        Box bounds;
        WindowEventHandler* handler;
    };

    // owner may be null (a list on its own, for tests): nothing is then
    // invalidated and BoundsChanged is delivered at once.
    explicit ControlList(Window* owner);
    ControlList(const ControlList&) = delete;
    ControlList& operator=(const ControlList&) = delete;

    // Adds a visible control on top of the others and asks for it to be
    // drawn. A null handler makes a control that receives nothing.
    ControlId add(const Box& bounds, WindowEventHandler* handler);
    // Removes the control (clearing the focus if it had it) and asks for its
    // area to be drawn again. Unknown ids do nothing.
    void remove(ControlId id);
    // Removes every control; main task only (the window's disposal).
    void clear();

    // Moves or sizes the control: its old and new areas are drawn again and
    // its handler receives BoundsChanged. Nothing happens when the rectangle
    // stays the same or the id is unknown.
    void setBounds(ControlId id, const Box& bounds);
    // All zeros for an unknown id.
    Box bounds(ControlId id) const;

    // Showing or hiding asks for the control's area to be drawn again.
    void setVisible(ControlId id, bool visible);
    // False for an unknown id.
    bool isVisible(ControlId id) const;

    // Null for an unknown id.
    WindowEventHandler* handler(ControlId id) const;
    bool contains(ControlId id) const;

    // The topmost visible control whose rectangle holds the point (window
    // coordinates); kNoControl when none does.
    ControlId hitTest(int32_t x, int32_t y) const;

    // Gives the keyboard focus to a control (any, visible or not); kNoControl
    // takes it away. Answers false, leaving the focus as it was, for an
    // unknown id.
    bool setFocus(ControlId id);
    ControlId focus() const;

    // The visible controls, bottom first.
    std::vector<Entry> visibleEntries() const;
    size_t size() const;

private:
    struct Control {
        ControlId id;
        Box bounds;
        WindowEventHandler* handler;
        bool visible;
    };

    // Index of the control in m_controls, or -1. Lock held.
    int indexOf(ControlId id) const;
    void invalidate(const Box& area);
    void removeOnMainTask(ControlId id);
    void deliverBoundsChanged(ControlId id);

    Window* m_owner;
    mutable std::mutex m_mutex;
    std::vector<Control> m_controls;
    ControlId m_focus = kNoControl;
    ControlId m_nextId = 1;
};

} // namespace platform
