// SPDX-License-Identifier: MIT
#include "lang/Thread.h"

#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/String.h"
#include "platform/ProgramEnd.h"
#include "platform/Semaphore.h"
#include "platform/Shims.h"
#include "platform/Windows1252.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace lang {

namespace {
// join(0) waits this long, a little over the three seconds owners allow a
// thread to notice its stop flag.
constexpr long kDefaultJoinMs = 3003;
} // namespace

Thread::Thread() : m_target(this) {}

Thread::Thread(Runnable* r) : m_target(r) {
    if (m_target)
        m_target->addRef();
}

Thread::~Thread() {
    // A task still running holds a reference, so no task outlives this.
    if (m_target && m_target != static_cast<Runnable*>(this))
        m_target->release();
}

String Thread::toString() { return Object::toString(); }

bool Thread::typeof(const char* name) const {
    return strcmpi(name, "Thread") == 0 || Object::typeof(name) || Runnable::typeof(name);
}

void Thread::run() {
    // A thread made for its own run() that did not override it has nothing
    // to run; calling the target would call this very function for ever.
    if (m_target && m_target != static_cast<Runnable*>(this))
        m_target->run();
    m_active.store(false, std::memory_order_release);
}

void Thread::start() {
    if (m_active.exchange(true, std::memory_order_acq_rel))
        return;
    const uint32_t generation = m_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
    // The task's reference is taken here, before the task exists, so that
    // the owner may release the thread right after start() returns.
    //
    // A task of an earlier start may still be finishing (it cleared the
    // active flag and has not yet returned). A running thread cannot be
    // ended from outside, so it simply finishes; its own reference keeps
    // this object alive, and its generation keeps it from touching the
    // active flag of the new task.
    //
    // The task counts as running from before its thread exists, so that
    // the program's end waits for it however soon it comes.
    addRef();
    try {
        platform::ProgramEnd::startTask([this, generation] { runTask(this, generation); });
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "Thread: cannot start a task: %s\n", e.what());
        m_active.store(false, std::memory_order_release);
        release();
    }
}

void Thread::runTask(Thread* thread, uint32_t generation) {
    // An exception leaving the body would end the whole program; the
    // threads that expect failures catch them themselves, so one arriving
    // here is reported and dropped.
    try {
        thread->run();
    } catch (Exception* e) {
        // Standard error is UTF-8: the program's words are converted, and a
        // path the message names is kept as the file system names it.
        const std::string text = e->text().utf8();
        std::fprintf(stderr, "Thread: uncaught exception: %s\n", text.c_str());
        e->release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Thread: uncaught exception: %s\n",
                     platform::wellFormedUtf8(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "Thread: uncaught exception\n");
    }
    {
        Lock lock(*thread);
        if (thread->m_generation.load(std::memory_order_acquire) == generation)
            thread->m_active.store(false, std::memory_order_release);
        thread->notify();
    }
    // The last reference may go here, and with it the objects the task ran.
    thread->release();
}

void Thread::join(long ms) {
    if (!isActive())
        return;
    using Clock = std::chrono::steady_clock;
    const long limit = ms == 0 ? kDefaultJoinMs : ms;
    const bool forever = limit >= platform::kWaitForever;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(forever ? 0 : limit);
    // The flag is tested under the monitor, where the task clears it and
    // then notifies: an end before the wait is seen by the test, and an end
    // during it finds the semaphore the wait made. A notify left over from
    // an earlier end ends a wait early, hence the loop.
    Lock lock(*this, Lock::NoRef);
    while (isActive()) {
        long left = platform::kWaitForever;
        if (!forever) {
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (rest <= 0) return;
            left = static_cast<long>(rest);
        }
        if (!timedWait(left)) m_joinTimeouts.fetch_add(1, std::memory_order_relaxed);
    }
}

void Thread::sleep(long ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    std::this_thread::sleep_until(until);
}

} // namespace lang
