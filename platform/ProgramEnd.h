// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace platform {

// The end of the program, however it comes (a return from main, or exit()
// anywhere), waits for the tasks of the program's threads before anything
// static is destroyed. Their owners ask them to end and join only for a
// short while, so a task on a busy machine may still be at work when the
// program ends; were the statics destroyed under it, it would crash or write
// freed memory. A task that does not end within the wait is left running and
// the program ends at once with its exit status, destroying nothing.
//
// Threads: any. The count lives to the very end of the process, and a child
// of fork starts with none, since no task of its parent runs in it.
class ProgramEnd {
public:
    // How long the end waits for the tasks still running: as long as an
    // owner waits for one.
    static constexpr long kWaitMs = 3003;

    // Runs body as a task on a new thread of its own, detached; the first
    // task makes the program's end wait. The task counts from before its
    // thread exists, however soon the end comes, until body has returned and
    // what it holds has been destroyed; when body itself ends the program,
    // the end does not wait for it. Throws std::system_error, as std::thread
    // does, when the system has no thread to give: body does not run,
    // nothing stays counted, and the calling thread, perhaps a task itself,
    // keeps its own standing.
    static void startTask(std::function<void()> body);

    // How many tasks run now.
    static int running();
    // Waits at most ms milliseconds until no task runs but the caller's own;
    // true when none does.
    static bool awaitTasks(long ms);

    // Tests: the next count starts of a task fail as when the system has no
    // thread to give.
    static void failNextStarts(int count);
};

} // namespace platform
