// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

union SDL_Event;

namespace platform {

// Posted work with higher priority is dispatched first; work of equal
// priority in the order it was posted.
enum class EventPriority : int { Low = 0, Standard = 1, High = 2 };

// One unit of work carried to the main task. The class and kind name it
// (a four-character code and a number), so that pending work of one sort can
// be withdrawn before it runs; action runs on the main task when the loop
// dispatches it.
struct PostedEvent {
    uint32_t eventClass = 0;
    uint32_t kind = 0;
    std::function<void()> action;
};

// The main task's event loop over SDL events.
//
// Each turn of the loop serves the blocking main-task calls, fires the
// timers that are due, then dispatches one event: posted work first, else
// one SDL event, which goes to the registered SDL handler. When there is
// nothing to do the loop sleeps in SDL until an event arrives, a timer falls
// due or another thread wakes it (posting, a blocking call, quit).
//
// Threads: post, removePosted, discardPosted, quit and wake may be called
// from any thread.
// Everything else belongs to the main task. Called on another thread, run
// returns at once, runFor only sleeps and dispatchOne only waits for its
// time-out, since no other thread has an event loop.
class EventLoop {
public:
    using TimerId = uint32_t;
    using SdlEventHandler = std::function<void(const SDL_Event&)>;

    // Queues work for the main task and wakes its loop; never waits.
    static void post(PostedEvent event, EventPriority priority);
    // Withdraws every queued, not yet dispatched item of that class and kind;
    // answers how many were withdrawn.
    static int removePosted(uint32_t eventClass, uint32_t kind);
    // Drops every queued item unrun, as at the end of the program, so that
    // what their actions hold is let go; answers how many were dropped.
    static int discardPosted();

    // Runs the loop until quit() is called. A quit asked for while no run()
    // is active ends the next run() at once.
    static void run();
    // Asks the outermost run() to end. Loops nested inside it (runFor,
    // dispatchOne) finish their own time first.
    static void quit();
    // Whether a quit is pending.
    static bool quitRequested();

    // Runs the loop for the given time, nested in whatever loop is running.
    static void runFor(double seconds);
    // Dispatches at most one event, waiting for one at most timeoutSeconds;
    // answers whether one was dispatched. Timers and blocking calls are
    // served meanwhile but are not counted.
    static bool dispatchOne(double timeoutSeconds);

    // A timer that fires first after delaySeconds, then every
    // intervalSeconds (once only when intervalSeconds is 0 or less). A timer
    // does not fire again from a loop nested inside its own callback; a
    // timer that falls behind fires once and is rescheduled from now.
    static TimerId addTimer(double delaySeconds, double intervalSeconds, std::function<void()> callback);
    // Removing an unknown or already removed timer does nothing; a callback
    // may remove its own timer.
    static void removeTimer(TimerId id);

    // The handler for every SDL event other than the loop's own wake-up;
    // answers the previous one. Without a handler, a quit request from the
    // system (SDL_QUIT, sent for example on SIGINT) ends the outermost run.
    static SdlEventHandler setSdlEventHandler(SdlEventHandler handler);
    // The SDL event whose handler runs now, the innermost where loops nest;
    // null between events. Main task.
    static const SDL_Event* sdlEventInHand();

    // Makes a sleeping loop look at its queues again.
    static void wake();

    // Runs fn while no thread is inside wake(): SDL addresses a wake-up to
    // one of the program's windows, which must not go meanwhile (see
    // GoneWindows). Main task.
    static void withNoWakeUpSent(const std::function<void()>& fn);
};

} // namespace platform
