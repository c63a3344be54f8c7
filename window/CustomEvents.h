// SPDX-License-Identifier: MIT
#pragma once

#include "platform/EventLoop.h"
#include "window/SoundCommand.h"

#include <cstdint>

namespace platform {
class Semaphore;
}

namespace window {

class Component;

// What a component's handler answers: handled, or not handled (the event then
// goes on to the next handler: the parent's, and last the window's).
inline constexpr int noErr = 0;
inline constexpr int eventNotHandledErr = -9874;

// A four-character code as the event classes and commands spell them.
constexpr uint32_t fourCharCode(const char (&c)[5]) {
    return uint32_t{static_cast<unsigned char>(c[0])} << 24 | uint32_t{static_cast<unsigned char>(c[1])} << 16 |
           uint32_t{static_cast<unsigned char>(c[2])} << 8 | uint32_t{static_cast<unsigned char>(c[3])};
}

// The command class: kind 1 carries a command id as its direct parameter,
// 'quit' among them.
inline constexpr uint32_t kEventClassCommand = fourCharCode("cmds");
inline constexpr uint32_t kEventProcessCommand = 1;
inline constexpr uint32_t kHICommandQuit = fourCharCode("quit");

// Kinds of the class 'Qvtz' besides the sound commands (3 loop, 4 pause,
// 5 play, 6 stop, in SoundCommand.h).
inline constexpr unsigned long kQvtzCursor = 1;
inline constexpr unsigned long kQvtzDisplayMode = 2;
inline constexpr unsigned long kQvtzDestroy = 7;
inline constexpr unsigned long kQvtzUserResize = 8;
inline constexpr unsigned long kQvtzFocus = 13;

// One unit of work for a component's handler on the main task, with the
// parameters the kinds carry.
struct CarbonEvent {
    uint32_t eventClass = kEventClassQvtz;
    uint32_t kind = 0;
    // The direct parameter: the theme cursor number of kind 1.
    unsigned long direct = 0;
    // The pointer parameter: the clip of a sound command, which the posted
    // event holds a reference to.
    void* data = nullptr;
    // Signalled by the handler of a sound command; may be null.
    platform::Semaphore* semaphore = nullptr;
    // Kind 8: the point, in the coordinates of the window.
    int32_t h = 0;
    int32_t v = 0;
};

// The Quit command.
inline CarbonEvent quitCommand() {
    CarbonEvent ev;
    ev.eventClass = kEventClassCommand;
    ev.kind = kEventProcessCommand;
    ev.direct = kHICommandQuit;
    return ev;
}
inline bool isQuitCommand(const CarbonEvent& ev) {
    return ev.eventClass == kEventClassCommand && ev.kind == kEventProcessCommand && ev.direct == kHICommandQuit;
}

// Posts ev for target's handler to the main task, where it runs in the
// order posted (within its priority). The target, and the clip of a sound
// command, are kept alive until the event has run, is withdrawn unrun or is
// dropped with the queue. From any thread; never waits, except that a poster other
// than the main task waits at most 5 ms on the event's semaphore, when it
// has one, for the main task to take a sound command.
void PostCustomEvent(Component* target, const CarbonEvent& ev,
                     platform::EventPriority priority = platform::EventPriority::High);

// Main task: offers ev to target's handler, then to each parent's in turn
// until one handles it; answers the last answer.
int DispatchCustomEvent(Component* target, const CarbonEvent& ev);

} // namespace window
