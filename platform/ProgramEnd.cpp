// SPDX-License-Identifier: MIT
#include "platform/ProgramEnd.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// Never destroyed: they are what the end waits with.
std::mutex& gMutex = *new std::mutex;
std::condition_variable& gEnded = *new std::condition_variable;
int gRunning = 0; // guarded by gMutex
thread_local bool tInTask = false;
std::once_flag gArmed;

// Runs before the destructors of every static made before the first task
// began, which are all those the game's threads share: the rest are never
// destroyed. exit() and a return from main both come here, with the status.
void waitAtExit(int status, void*) {
    if (ProgramEnd::awaitTasks(ProgramEnd::kWaitMs)) return;
    std::fprintf(stderr, "The program ends while %d tasks still run\n", ProgramEnd::running());
    std::fflush(nullptr);
    std::_Exit(status);
}

// A child of fork holds only the thread that forked: the tasks counted in
// the parent do not run in it, and the lock is taken around the fork so
// that the child never finds it held by a thread it lacks.
void beforeFork() {
    gMutex.lock();
}
void afterForkInParent() {
    gMutex.unlock();
}
void afterForkInChild() {
    gRunning = tInTask ? 1 : 0;
    gMutex.unlock();
}

} // namespace

void ProgramEnd::taskBegins() {
    std::call_once(gArmed, [] {
        pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild);
        on_exit(&waitAtExit, nullptr);
    });
    std::lock_guard<std::mutex> hold(gMutex);
    ++gRunning;
}

void ProgramEnd::taskEnds() {
    tInTask = false;
    std::lock_guard<std::mutex> hold(gMutex);
    --gRunning;
    gEnded.notify_all();
}

void ProgramEnd::inTask() {
    tInTask = true;
}

int ProgramEnd::running() {
    std::lock_guard<std::mutex> hold(gMutex);
    return gRunning;
}

bool ProgramEnd::awaitTasks(long ms) {
    const int own = tInTask ? 1 : 0;
    std::unique_lock<std::mutex> hold(gMutex);
    return gEnded.wait_for(hold, std::chrono::milliseconds(ms), [own] { return gRunning <= own; });
}

} // namespace platform
