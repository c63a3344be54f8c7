// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ObjectI.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class Semaphore;
}

namespace lang {

// The reference-counted root of the class library, with a lazily made
// recursive monitor.
//
// Threads: addRef and release may run anywhere. The monitor's depth is
// touched only by the thread that holds it. wait/notify work on a semaphore
// of maximum count 1: a notify before the first wait is lost, one given
// while nobody waits stays pending for the next wait, and notifyAll wakes at
// most one waiter; callers re-test their condition after every wait.
class Object : public ObjectI {
public:
    Object();
    // A copy is a fresh object: count 1, no monitor.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }

    void addRef() override;
    void release() override;
    void sync() override;
    void unsync() override;
    int hashValue() const override;
    bool equals(Object& other) const override;
    String toString() override;
    void wait() override;
    void wait(long ms) override;
    void notify() override;
    void notifyAll() override;
    // wait(ms) that tells how it ended: true when a notify ended it (possibly
    // one left pending from before), false when its time ran out. A waiter
    // for a condition tests the condition under this monitor before every
    // wait, in a loop: a notify given before the first wait is lost, and one
    // left pending ends a wait early.
    bool timedWait(long ms);
    // Whether name (compared without regard to case) is the bare name of
    // this object's class or of one of its bases.
    virtual bool typeof(const char* name) const;
    virtual ~Object();

    int32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }
    // How deep the calling thread holds this monitor (0 when it holds none).
    int32_t heldDepth() const;

private:
    struct Monitor;
    Monitor& monitor();
    platform::Semaphore& semaphore();

    // Guards the lazy creation of every object's monitor and semaphore. A
    // mutex is constant-initialised, so it exists before the first object
    // of static initialisation needs it and no "made yet" flag is kept.
    static std::mutex s_critical;

    std::atomic<int32_t> m_refCount{1};
    std::atomic<Monitor*> m_monitor{nullptr};
    std::atomic<platform::Semaphore*> m_semaphore{nullptr};
};

} // namespace lang
