// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// The main task is the thread that runs main(); it is recorded during static
// initialisation, before any other thread exists.
bool isMainThread();

// Runs fn(arg) on the main task and waits for its result; on the main task
// itself fn is called directly. An exception that leaves fn is thrown again
// to the caller, on the caller's own thread.
void* callOnMainTask(void* (*fn)(void*), void* arg);

// Runs every blocking call queued for the main task. Main task only; the
// event loop and every wait on the main task call it.
void serveBlockingCalls();

} // namespace platform
