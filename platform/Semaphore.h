// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Waits given in milliseconds use this value for "no limit".
inline constexpr long kWaitForever = 0x7FFFFFFF;

// A counting semaphore with a maximum count, waited on with a time limit.
// The class library's monitors use one with a maximum of 1, so a notify
// given while nobody waits stays pending for exactly one later wait.
class Semaphore {
public:
    explicit Semaphore(int maxCount = 1, int initialCount = 0);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void signal();

    // Waits at most ms milliseconds (kWaitForever: no limit; 0: no wait).
    // Answers whether the semaphore was taken. On the main thread the wait
    // keeps serving blocking main-task calls, so a thread that waits for
    // the main task never deadlocks against it.
    bool wait(long ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_count;
    const int m_max;
};

} // namespace platform
