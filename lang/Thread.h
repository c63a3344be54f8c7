// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/Runnable.h"

#include <atomic>
#include <cstdint>

namespace lang {

// Runs one body of work on a thread of its own: its own run() (subclasses
// override it) or the run() of a runnable given to the constructor.
//
// A thread is never stopped from outside; its owner asks it to end through
// flags of its own and then joins with a short time-out. The task holds a
// reference to its thread object from start() until it ends, so the object
// outlives its task.
//
// Threads: start, join and isActive may be called from any thread. The
// active flag is written by the starter and by the task; the task's last
// clearing of it and the end notification happen under the object's own
// monitor, where join tests it.
class Thread : public Object, public Runnable {
public:
    // For subclasses that override run().
    Thread();
    // Runs r, keeping a reference to it for the thread's life.
    explicit Thread(Runnable* r);
    ~Thread() override;

    // The Runnable part is this object: same count, same monitor.
    void addRef() override { Object::addRef(); }
    void release() override { Object::release(); }
    void sync() override { Object::sync(); }
    void unsync() override { Object::unsync(); }
    int hashValue() const override { return Object::hashValue(); }
    bool equals(Object& other) const override { return Object::equals(other); }
    String toString() override;
    void wait() override { Object::wait(); }
    void wait(long ms) override { Object::wait(ms); }
    void notify() override { Object::notify(); }
    void notifyAll() override { Object::notifyAll(); }
    bool typeof(const char* name) const override;

    // Runs the runnable, then clears the active flag.
    void run() override;

    // Starts a task that runs run(); nothing while the thread is active.
    void start();
    bool isActive() const { return m_active.load(std::memory_order_acquire); }
    // Waits at most ms milliseconds (3003 when ms is 0) for the end of the
    // task, and no longer than that end; returns at once when the thread is
    // not active.
    void join(long ms);
    // How many of the waits of joins on this thread ran out their time. The
    // task was then still running, unless its end notification was missed;
    // tests tell the two apart by whether the thread is still active.
    int32_t joinTimeouts() const { return m_joinTimeouts.load(std::memory_order_relaxed); }
    // Threads are not stopped from outside; this does nothing.
    void stop() {}
    // Blocks the calling thread until ms milliseconds from now, without
    // running any event loop.
    static void sleep(long ms);

private:
    static void runTask(Thread* thread, uint32_t generation);

    Runnable* m_target;
    std::atomic<bool> m_active{false};
    // Counts the starts. A task that still finishes after the thread was
    // started again must not clear the new task's active flag.
    std::atomic<uint32_t> m_generation{0};
    std::atomic<int32_t> m_joinTimeouts{0};
};

} // namespace lang
