// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Thread.h"

#include <atomic>
#include <cstdint>

namespace sprite {

class GameCanvas;

// Hands a started canvas's queued input events to its processEvent one at
// a time, so that the game's answer to the mouse runs off the main task.
// Between events it waits on the queue's monitor, waking at least every
// three seconds to look at its kill flag. When it ends it empties the
// queue, so events queued before a stop do not survive it.
//
// Like the render thread it holds a reference to its canvas while it runs.
class InputThread : public lang::Thread {
public:
    // Starts the thread at once unless startNow is false; then passes are
    // driven by hand with pass() and waitForEvent().
    explicit InputThread(GameCanvas& canvas, bool startNow = true);
    ~InputThread() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "InputThread"; }

    void run() override;
    void kill() { m_killed.store(true, std::memory_order_release); }
    bool killed() const { return m_killed.load(std::memory_order_acquire); }

    // Takes the first queued event, if any, and hands it to processEvent;
    // exceptions of the class library are caught and dropped.
    void pass();
    // Waits until the queue holds an event or the thread is killed.
    void waitForEvent();
    // How many of those waits ran out their time without a notify. A queued
    // event and a stop both notify, so a count that grows while they come
    // shows a wake-up that was lost, however slow the machine.
    int32_t waitTimeouts() const { return m_waitTimeouts.load(std::memory_order_relaxed); }
    // Drops every queued event.
    void drainQueue();

    // The wait between looks at the kill flag.
    static constexpr long kWaitMs = 3000;

private:
    GameCanvas* m_canvas;
    std::atomic<bool> m_killed{false};
    std::atomic<int32_t> m_waitTimeouts{0};
};

} // namespace sprite
