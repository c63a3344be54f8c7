// SPDX-License-Identifier: MIT
#include "lang/Object.h"

#include "lang/String.h"
#include "platform/Semaphore.h"
#include "platform/Shims.h"

#include <mutex>

namespace lang {

// The monitor records its owner, so that a wait by a thread that does not
// hold it neither leaves nor re-enters it.
struct Object::Monitor {
    // Recursive, so the holder may sync again without blocking itself; depth mirrors how many
    // times it has.
    std::recursive_mutex mutex;
    // Atomic because heldDepth reads it from any thread, though only the holder writes it.
    std::atomic<std::thread::id> owner{};
    int32_t depth = 0;
};

// One lock for all objects, taken only while a monitor or semaphore is first made, never while one
// is held.
std::mutex Object::s_critical;

Object::Object() = default;

// Copies no state: the new object starts with count 1 and no monitor or semaphore, like a default
// one.
Object::Object(const Object&) : ObjectI() {}

Object::~Object() {
    // Relaxed loads suffice because the object is being destroyed and no other thread may still
    // use it.
    delete m_monitor.load(std::memory_order_relaxed);
    delete m_semaphore.load(std::memory_order_relaxed);
}

void Object::addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }

void Object::release() {
    // fetch_sub answers the count before the decrement, so an answer of 1 means this was the last
    // reference; acq_rel makes other threads' earlier writes visible before the delete. Nothing
    // may touch the object after its own release.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
        delete this;
}

Object::Monitor& Object::monitor() {
    Monitor* m = m_monitor.load(std::memory_order_acquire);
    if (!m) {
        std::lock_guard<std::mutex> guard(s_critical);
        // Rechecked under the lock so two threads that both saw null make only one monitor between
        // them.
        m = m_monitor.load(std::memory_order_relaxed);
        if (!m) {
            m = new Monitor;
            m_monitor.store(m, std::memory_order_release);
        }
    }
    return *m;
}

platform::Semaphore& Object::semaphore() {
    platform::Semaphore* s = m_semaphore.load(std::memory_order_acquire);
    if (!s) {
        std::lock_guard<std::mutex> guard(s_critical);
        s = m_semaphore.load(std::memory_order_relaxed);
        if (!s) {
            s = new platform::Semaphore(1, 0);
            m_semaphore.store(s, std::memory_order_release);
        }
    }
    return *s;
}

void Object::sync() {
    Monitor& m = monitor();
    m.mutex.lock();
    // Written only after the lock is won, so only the holder ever sets it.
    m.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++m.depth;
}

void Object::unsync() {
    Monitor& m = monitor();
    // Cleared only when the outermost sync is undone, so heldDepth reports 0 to every thread once
    // the monitor is free.
    if (--m.depth == 0)
        m.owner.store(std::thread::id(), std::memory_order_relaxed);
    m.mutex.unlock();
}

int32_t Object::heldDepth() const {
    Monitor* m = m_monitor.load(std::memory_order_acquire);
    // A thread that does not hold the monitor gets 0, so timedWait neither leaves nor re-enters
    // it.
    if (!m || m->owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return 0;
    return m->depth;
}

void Object::wait() { wait(platform::kWaitForever); }

void Object::wait(long ms) {
    timedWait(ms);
}

bool Object::timedWait(long ms) {
    // The semaphore is made before the monitor is left, so that a notifier
    // who takes the monitor after us always finds it.
    platform::Semaphore& s = semaphore();
    // The monitor is left completely so a notifier can enter it, then taken again to the same
    // depth: held twice, the wait unsyncs twice, waits, and syncs twice.
    const int32_t depth = heldDepth();
    for (int32_t i = 0; i < depth; ++i)
        unsync();
    // Returns with the monitor free, so the result is taken before it is re-entered.
    const bool notified = s.wait(ms);
    for (int32_t i = 0; i < depth; ++i)
        sync();
    return notified;
}

void Object::notify() {
    // Without a semaphore nobody has waited yet, so the notify is dropped; this is the lost notify
    // described for the class.
    if (platform::Semaphore* s = m_semaphore.load(std::memory_order_acquire))
        s->signal();
}

void Object::notifyAll() { notify(); }

// Every object hashes to 0, which agrees with identity equality: equal objects always have equal
// hashes.
int Object::hashValue() const { return 0; }

bool Object::equals(Object& other) const { return &other == this; }

String Object::toString() { return String("lang.Object"); }

// Matching ignores case, so "object" matches too.
bool Object::typeof(const char* name) const { return strcmpi(name, "Object") == 0; }

} // namespace lang
