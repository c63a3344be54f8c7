// SPDX-License-Identifier: MIT
#include "lang/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

bool eventually(const std::atomic<bool>& flag, long limitMs = 2000) {
    const auto start = Clock::now();
    while (!flag && msSince(start) < limitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

// Another thread that enters the monitor, notes it, and leaves.
class Visitor {
public:
    explicit Visitor(lang::Object& o)
        : m_thread([this, &o] {
              o.sync();
              entered = true;
              o.notify();
              o.unsync();
          }) {}
    ~Visitor() { m_thread.join(); }
    std::atomic<bool> entered{false};

private:
    std::thread m_thread;
};

} // namespace

TEST(ObjectMonitor, EnteredTwiceAndLeftTwiceLetsAnotherThreadIn) {
    lang::Object o;
    o.sync();
    o.sync();
    EXPECT_EQ(o.heldDepth(), 2);
    o.unsync();
    {
        Visitor v(o);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(v.entered) << "still held once";
        o.unsync();
        EXPECT_TRUE(eventually(v.entered));
    }
    EXPECT_EQ(o.heldDepth(), 0);
}

TEST(ObjectMonitor, NotifyBeforeTheFirstWaitIsLost) {
    lang::Object o;
    o.notify();
    EXPECT_FALSE(o.timedWait(100)) << "the wait ran out its time";
}

TEST(ObjectMonitor, OnePendingNotifyEndsOnlyTheNextWait) {
    lang::Object o;
    EXPECT_FALSE(o.timedWait(1)); // makes the semaphore
    o.notify();
    o.notify();
    EXPECT_TRUE(o.timedWait(60000));
    EXPECT_FALSE(o.timedWait(100));
}

// The semaphore counts to one, so notifyAll is notify: of two threads
// waiting, one wakes and the other waits on until a notify of its own.
TEST(ObjectMonitor, NotifyAllWakesOnlyOneOfTwoWaiters) {
    lang::Object o;
    EXPECT_FALSE(o.timedWait(1)); // makes the semaphore, so that notifies count
    std::atomic<int> waiting{0};
    std::atomic<int> woken{0};
    auto waiter = [&] {
        ++waiting;
        // Only a notify ends this wait; its time is a fallback for a broken
        // build, far beyond the test's own pace.
        if (o.timedWait(60000)) ++woken;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    while (waiting < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    o.notifyAll();
    const auto start = Clock::now();
    while (woken < 1 && msSince(start) < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(woken, 1) << "notifyAll woke nobody";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(woken, 1) << "notifyAll woke more than one waiter";

    o.notify();
    first.join();
    second.join();
    EXPECT_EQ(woken, 2);
}

TEST(ObjectMonitor, WaitAtDepthThreeLetsOthersInAndRestoresTheDepth) {
    lang::Object o;
    o.sync();
    o.sync();
    o.sync();
    o.wait(1); // makes the semaphore, so that the visitor's notify counts
    {
        Visitor v(o);
        // The visitor can only enter while this thread waits; its notify ends
        // the wait early, the time-out is a fallback.
        o.wait(2000);
        EXPECT_TRUE(v.entered);
        EXPECT_EQ(o.heldDepth(), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    o.unsync();
    o.unsync();
    o.unsync();
    EXPECT_EQ(o.heldDepth(), 0);
}

TEST(ObjectMonitor, AWaitByAThreadThatDoesNotHoldTheMonitorLeavesItHeld) {
    lang::Object o;
    o.sync();
    std::thread stranger([&] {
        EXPECT_EQ(o.heldDepth(), 0);
        o.wait(30);
        EXPECT_EQ(o.heldDepth(), 0);
    });
    stranger.join();
    EXPECT_EQ(o.heldDepth(), 1);
    {
        Visitor v(o);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(v.entered) << "the stranger's wait must not have left the monitor";
        o.unsync();
        EXPECT_TRUE(eventually(v.entered));
    }
}
