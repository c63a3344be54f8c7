// SPDX-License-Identifier: MIT
#include "platform/Shims.h"

#include "lang/String.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Rect.h"
#include "platform/Semaphore.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace platform {

// A recursive region that knows its owner, so that a leave by a thread that
// does not hold it can be refused instead of breaking the mutex.
struct CriticalRegion {
    // The mutex is recursive so its owner may enter again; depth counts those entries, so only the
    // last leave gives the region up.
    std::recursive_mutex mutex;
    // Atomic because LeaveCriticalSection reads it on threads that do not hold the mutex; an empty
    // thread id means no owner.
    std::atomic<std::thread::id> owner{};
    int32_t depth = 0; // touched only by the owner
};

} // namespace platform

namespace {

// Lower-cases ASCII A to Z alone: 'Q' (81) becomes 'q' (113); negative signed bytes and every
// other value pass unchanged.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Every live region, so that an id can be told valid without being touched:
// ids are often placeholders or were never initialised.
std::mutex& regionsLock() {
    static std::mutex lock;
    return lock;
}
std::unordered_set<platform::CriticalRegion*>& regions() {
    // Allocated and never deleted, so the set still exists while static destructors enter or leave
    // regions.
    static auto* set = new std::unordered_set<platform::CriticalRegion*>;
    return *set;
}

// Callers must hold regionsLock, as both do; the set has no other guard.
platform::CriticalRegion* newRegion() {
    auto* region = new platform::CriticalRegion;
    regions().insert(region);
    return region;
}

} // namespace

void* CallFromMainTask(void* (*fn)(void*), void* arg) { return platform::callOnMainTask(fn, arg); }

// The request lives on this stack frame, which is enough because CallFromMainTask returns only
// after SafeMessageBox has read it. The answer comes back as a pointer-sized integer.
int MessageBox(void*, const char* text, const char* caption, unsigned long type) {
    MessageBoxRequest request{0, type, caption, text};
    return static_cast<int>(reinterpret_cast<intptr_t>(CallFromMainTask(SafeMessageBox, &request)));
}

int MessageBox(void* window, const lang::String& text, const char* caption, unsigned long type) {
    return MessageBox(window, text.c_str(), caption, type);
}

void* SafeMessageBox(void* request) {
    const auto& r = *static_cast<const MessageBoxRequest*>(request);
    // The UTF-8 flag is stripped before the type is compared, so 0x10004 shows Yes and No with
    // UTF-8 text.
    const unsigned long type = r.type & ~kMessageBoxUtf8;
    const platform::AlertEncoding encoding = (r.type & kMessageBoxUtf8)
                                                 ? platform::AlertEncoding::Utf8
                                                 : platform::AlertEncoding::Windows1252;
    platform::AlertButtons buttons = platform::AlertButtons::Ok;
    if (type == kMessageBoxOkCancel)
        buttons = platform::AlertButtons::OkCancel;
    else if (type == kMessageBoxYesNo)
        buttons = platform::AlertButtons::YesNo;
    else if (type == kMessageBoxQuitCancel)
        buttons = platform::AlertButtons::QuitCancel;
    // Cancel in an alert that has a cancel button answers 2. Otherwise YesNo answers 6, and every
    // other case answers 1, including Quit of type 7 and the only button of an OK alert.
    int result = kMessageBoxDefault;
    if (platform::Alert::show(r.caption, r.text, buttons, encoding) ==
            platform::AlertButton::Cancel &&
        buttons != platform::AlertButtons::Ok)
        result = kMessageBoxCancel;
    else if (buttons == platform::AlertButtons::YesNo)
        result = kMessageBoxYes;
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

// A zero or negative ms returns at once without running the loop.
void Sleep(long ms) {
    if (ms > 0)
        platform::EventLoop::runFor(static_cast<double>(ms) / 1000.0);
}

int32_t SleepWithEvents(double seconds) {
    // The negated test also sends NaN to 0; the one-day cap keeps the millisecond sum small enough
    // for the 64-bit cast.
    if (!(seconds > 0))
        seconds = 0;
    seconds = std::min(seconds, 86400.0);
    const int32_t start = timeGetTime();
    // The deadline wraps with the clock; only the difference to it counts.
    const auto deadline = static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<int64_t>(std::trunc(static_cast<double>(start) + 1000.0 * seconds))));
    // runFor may return before the time is up, so the loop below runs it again for whatever
    // remains.
    platform::EventLoop::runFor(seconds);
    int32_t now = timeGetTime();
    for (;;) {
        // Subtracting as unsigned and reading the result as signed survives the wrap: with that
        // deadline and now at 2147483500, left is 500.
        const auto left = static_cast<int32_t>(static_cast<uint32_t>(deadline) - static_cast<uint32_t>(now));
        if (left <= 0)
            return now;
        platform::EventLoop::runFor(0.001 * left);
        now = timeGetTime();
    }
}

int32_t timeGetTime() { return platform::clockMillis(); }

void InitializeCriticalSection(CriticalSectionId* id) {
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(regionsLock());
    // The release store pairs with the acquire loads in the other calls, so a thread that sees the
    // new pointer also sees the region constructed.
    std::atomic_ref<CriticalSectionId>(*id).store(newRegion(), std::memory_order_release);
}

void EnterCriticalSection(CriticalSectionId* id) {
    if (!id)
        return;
    platform::CriticalRegion* region;
    {
        // Looked up and, when not valid, made under the one lock, so that two
        // threads entering a fresh id share one region.
        std::lock_guard<std::mutex> lock(regionsLock());
        std::atomic_ref<CriticalSectionId> slot(*id);
        region = slot.load(std::memory_order_acquire);
        // Only the pointer value is looked up, never dereferenced, so a placeholder or deleted id
        // is replaced rather than read.
        if (!regions().count(region)) {
            region = newRegion();
            slot.store(region, std::memory_order_release);
        }
    }
    // Locked after regionsLock is released, so a thread blocked here does not hold up entries and
    // leaves of other regions.
    region->mutex.lock();
    region->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ++region->depth;
}

void LeaveCriticalSection(CriticalSectionId* id) {
    if (!id)
        return;
    platform::CriticalRegion* region;
    {
        std::lock_guard<std::mutex> lock(regionsLock());
        region = std::atomic_ref<CriticalSectionId>(*id).load(std::memory_order_acquire);
        if (!regions().count(region))
            return;
    }
    // A thread that does not hold the region returns here instead of unlocking a mutex it does not
    // own.
    if (region->owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        return;
    // The owner is cleared before the unlock; in the other order, a thread locking in between
    // could have its owner id erased.
    if (--region->depth == 0)
        region->owner.store(std::thread::id(), std::memory_order_relaxed);
    region->mutex.unlock();
}

void DeleteCriticalSection(CriticalSectionId* id) {
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(regionsLock());
    std::atomic_ref<CriticalSectionId> slot(*id);
    platform::CriticalRegion* region = slot.load(std::memory_order_acquire);
    // Only a registered region is freed; the slot is nulled either way, so a later Enter makes a
    // fresh region.
    if (regions().erase(region))
        delete region;
    slot.store(nullptr, std::memory_order_release);
}

long InterlockedIncrement(long* p) { return std::atomic_ref<long>(*p).fetch_add(1) + 1; }

long InterlockedDecrement(long* p) { return std::atomic_ref<long>(*p).fetch_sub(1) - 1; }

long WaitForSingleObject(platform::Semaphore* semaphore, unsigned long ms) {
    if (!semaphore)
        return kWaitTimedOut;
    // Compared as unsigned, so 0xFFFFFFFF and every value from 0x7FFFFFFF up mean no limit.
    const long limit = ms >= static_cast<unsigned long>(platform::kWaitForever) ? platform::kWaitForever
                                                                               : static_cast<long>(ms);
    return semaphore->wait(limit) ? kWaitSignalled : kWaitTimedOut;
}

unsigned long GetCurrentThreadId() {
    static std::atomic<unsigned long> next{1};
    // Set on each thread's first call; the counter starts at 1 and only grows, so 0 is never
    // given.
    thread_local const unsigned long id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void OutputDebugString(const char* text) {
    if (!text)
        return;
    const std::string utf8 = platform::wellFormedUtf8(text);
    // Written with fwrite rather than a format call, so a '%' in the text reaches the output
    // unchanged.
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

int strcmpi(const char* a, const char* b) {
    // Runs until both bytes are 0. When one string ends first, its 0 sorts below a positive byte
    // and above a negative one. Example: "ab" against "AB" answers 0, and byte 0xE9 becomes -23,
    // below 'a' at 97, so it answers -1.
    for (;; ++a, ++b) {
        // Bytes are signed here on purpose: the sort order of names with
        // bytes above 0x7F depends on it. Only A to Z are lower-cased, as the
        // C locale's tolower does.
        const int ca = lower(static_cast<signed char>(*a));
        const int cb = lower(static_cast<signed char>(*b));
        if (ca < cb)
            return -1;
        if (ca > cb)
            return 1;
        if (ca == 0)
            return 0;
    }
}

platform::Surface* CreateGWorld(const platform::Rect& bounds) {
    // Worlds can be made on any thread here, so no main-task call is needed.
    platform::Rect copy = bounds;
    return static_cast<platform::Surface*>(RemoteCallCreateGWorld(&copy));
}

void* RemoteCallCreateGWorld(void* bounds) {
    if (!bounds) return nullptr;
    const auto& r = *static_cast<const platform::Rect*>(bounds);
    // Both sides are widened to int before subtracting: left 10, right 650, top 20 and bottom 500
    // ask for a world of 640 by 480.
    return platform::Surface::create(int{r.right} - r.left, int{r.bottom} - r.top);
}

bool IsIconic(WindowRef window) {
    return window && window->isCollapsed();
}

// The quit code is ignored.
void PostQuitMessage(long) { platform::EventLoop::quit(); }
