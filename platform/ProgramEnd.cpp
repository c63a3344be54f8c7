// SPDX-License-Identifier: MIT
#include "platform/ProgramEnd.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Never destroyed: they are what the end waits with.
std::mutex& gMutex = *new std::mutex;
std::condition_variable& gEnded = *new std::condition_variable;
int gRunning = 0; // guarded by gMutex
// Set on a task's own thread while it runs its body.
thread_local bool tInTask = false;
std::once_flag gArmed;
std::atomic<int> gFailingStarts{0};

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

void countBegin() {
    std::call_once(gArmed, [] {
        pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild);
        on_exit(&waitAtExit, nullptr);
    });
    std::lock_guard<std::mutex> hold(gMutex);
    ++gRunning;
}

void countEnd() {
    std::lock_guard<std::mutex> hold(gMutex);
    --gRunning;
    gEnded.notify_all();
}

bool injectedFailure() {
    int left = gFailingStarts.load();
    while (left > 0 && !gFailingStarts.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

} // namespace

void ProgramEnd::startTask(std::function<void()> body) {
    countBegin();
    try {
        if (injectedFailure())
            throw std::system_error(EAGAIN, std::generic_category(), "no thread to be had");
        std::thread([body = std::move(body)]() mutable {
            tInTask = true;
            body();
            // What body holds may reach into the program: it goes while the
            // task still counts.
            body = nullptr;
            tInTask = false;
            countEnd();
        }).detach();
    } catch (...) {
        countEnd();
        throw;
    }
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

void ProgramEnd::failNextStarts(int count) {
    gFailingStarts.store(count);
}

} // namespace platform
