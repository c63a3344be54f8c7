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
