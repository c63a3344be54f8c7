// SPDX-License-Identifier: MIT
#include "platform/Semaphore.h"

#include "platform/MainTask.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {
// While the main thread is blocked in a wait it looks at the queue of
// blocking main-task calls this often. Only joins and timed waits at shutdown
// block the main thread, so a short poll costs nothing noticeable.
constexpr auto kMainServeSlice = std::chrono::milliseconds(1);
} // namespace

Semaphore::Semaphore(int maxCount, int initialCount) : m_count(initialCount), m_max(maxCount) {}

void Semaphore::signal() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count < m_max)
            ++m_count;
    }
    m_cond.notify_one();
}

bool Semaphore::wait(long ms) {
    using Clock = std::chrono::steady_clock;
    const bool forever = ms >= kWaitForever;
    const Clock::time_point deadline =
        forever ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(std::max(ms, 0L));
    const bool onMain = isMainThread();

    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_count > 0) {
            --m_count;
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        if (!onMain) {
            if (forever)
                m_cond.wait(lock);
            else
                m_cond.wait_until(lock, deadline);
            continue;
        }
        m_cond.wait_until(lock, std::min(deadline, now + kMainServeSlice));
        if (m_count == 0) {
            lock.unlock();
            serveBlockingCalls();
            lock.lock();
        }
    }
}

} // namespace platform
