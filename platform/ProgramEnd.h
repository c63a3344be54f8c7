// SPDX-License-Identifier: MIT
#pragma once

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

    // A task is about to start on a thread of its own; the first one makes
    // the program's end wait. Its thread calls taskEnds once it touches
    // nothing more of the program.
    static void taskBegins();
    static void taskEnds();
    // The thread that calls it runs a task counted by taskBegins, until it
    // calls taskEnds: the end does not wait for itself when such a thread
    // ends the program.
    static void inTask();

    // How many tasks run now.
    static int running();
    // Waits at most ms milliseconds until no task runs but the caller's own;
    // true when none does.
    static bool awaitTasks(long ms);
};

} // namespace platform
