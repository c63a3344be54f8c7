// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WindowEvent.h"

namespace platform {

// Receives the events of a window or of a control. Called on the main task
// only. The answer says whether the event was handled: a key event that a
// focused control leaves goes on to its window's handler, and an unhandled
// Close or Quit gets the standard treatment.
class WindowEventHandler {
public:
    virtual bool handleWindowEvent(const WindowEvent& event) = 0;

protected:
    ~WindowEventHandler() = default;
};

} // namespace platform
