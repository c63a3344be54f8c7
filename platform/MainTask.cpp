// SPDX-License-Identifier: MIT
#include "platform/MainTask.h"

#include "platform/EventLoop.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {

namespace {

const std::thread::id gMainThread = std::this_thread::get_id();

struct BlockingCall {
    void* (*fn)(void*);
    void* arg;
    void* result = nullptr;
    std::exception_ptr error;
    bool done = false;
};

// Never destroyed: the program may end while another thread waits here for
// the main task.
std::mutex gCallMutex;
std::condition_variable& gCallDone = *new std::condition_variable;
std::deque<BlockingCall*>& gCalls = *new std::deque<BlockingCall*>;

} // namespace

bool isMainThread() { return std::this_thread::get_id() == gMainThread; }

void* callOnMainTask(void* (*fn)(void*), void* arg) {
    if (isMainThread())
        return fn(arg);
    BlockingCall call{fn, arg, nullptr, nullptr, false};
    {
        std::unique_lock<std::mutex> lock(gCallMutex);
        gCalls.push_back(&call);
        // A main task asleep in its event loop would not look at the queue
        // before its next event; waits on the main task look by themselves.
        EventLoop::wake();
        gCallDone.wait(lock, [&] { return call.done; });
    }
    // An exception thrown by fn belongs to the caller, as it would in a
    // direct call; left on the main task it would also leave the caller
    // waiting for ever.
    if (call.error)
        std::rethrow_exception(call.error);
    return call.result;
}

void serveBlockingCalls() {
    for (;;) {
        BlockingCall* call;
        {
            std::lock_guard<std::mutex> lock(gCallMutex);
            if (gCalls.empty())
                return;
            call = gCalls.front();
            gCalls.pop_front();
        }
        void* result = nullptr;
        std::exception_ptr error;
        try {
            result = call->fn(call->arg);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(gCallMutex);
            call->result = result;
            call->error = error;
            call->done = true;
        }
        gCallDone.notify_all();
    }
}

} // namespace platform
