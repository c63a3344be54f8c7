// SPDX-License-Identifier: MIT
#include "platform/MainTask.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

const std::thread::id gMainThread = std::this_thread::get_id();

struct BlockingCall {
    void* (*fn)(void*);
    void* arg;
    void* result = nullptr;
    bool done = false;
};

std::mutex gCallMutex;
std::condition_variable gCallDone;
std::deque<BlockingCall*> gCalls;

} // namespace

bool isMainThread() { return std::this_thread::get_id() == gMainThread; }

void* callOnMainTask(void* (*fn)(void*), void* arg) {
    if (isMainThread())
        return fn(arg);
    BlockingCall call{fn, arg};
    std::unique_lock<std::mutex> lock(gCallMutex);
    gCalls.push_back(&call);
    gCallDone.wait(lock, [&] { return call.done; });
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
        void* result = call->fn(call->arg);
        {
            std::lock_guard<std::mutex> lock(gCallMutex);
            call->result = result;
            call->done = true;
        }
        gCallDone.notify_all();
    }
}

} // namespace platform
