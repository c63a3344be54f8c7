// SPDX-License-Identifier: MIT
#include "lang/Exception.h"
#include "lang/Thread.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Shims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using platform::EventLoop;
using platform::EventPriority;
using platform::PostedEvent;

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

constexpr uint32_t kTestClass = 0x54657374; // 'Test'

PostedEvent work(uint32_t kind, std::function<void()> action) { return PostedEvent{kTestClass, kind, std::move(action)}; }

// Every test leaves the loop as it found it: nothing queued, no quit pending.
class EventLoopTest : public ::testing::Test {
protected:
    void TearDown() override {
        // With a quit pending, run() returns at once and consumes it.
        if (EventLoop::quitRequested())
            EventLoop::run();
        for (uint32_t kind = 0; kind < 16; ++kind)
            EventLoop::removePosted(kTestClass, kind);
    }
};

// A thread whose body is a function, for driving the main task from outside.
class FunctionThread : public lang::Thread {
public:
    explicit FunctionThread(std::function<void()> body) : m_body(std::move(body)) {}
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

} // namespace

TEST_F(EventLoopTest, PostedWorkRunsOnTheMainTaskHighPriorityFirst) {
    std::vector<std::string> order;
    std::atomic<bool> allOnMain{true};
    auto record = [&](std::string name) {
        return [&order, &allOnMain, name] {
            allOnMain = allOnMain && platform::isMainThread();
            order.push_back(name);
        };
    };
    // Posted from another thread while the main task is not looping yet.
    std::thread poster([&] {
        EventLoop::post(work(1, record("low1")), EventPriority::Low);
        EventLoop::post(work(1, record("std1")), EventPriority::Standard);
        EventLoop::post(work(1, record("high1")), EventPriority::High);
        EventLoop::post(work(1, record("low2")), EventPriority::Low);
        EventLoop::post(work(1, record("high2")), EventPriority::High);
        EventLoop::post(work(1, [&] {
            order.push_back("quit");
            PostQuitMessage(0);
        }), EventPriority::Low);
    });
    poster.join();
    EventLoop::run();
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(order, (std::vector<std::string>{"high1", "high2", "std1", "low1", "low2", "quit"}));
    EXPECT_FALSE(EventLoop::quitRequested()) << "the outermost run consumes the quit";
}

TEST_F(EventLoopTest, RemovePostedWithdrawsOnlyMatchingWork) {
    int ran = 0;
    EventLoop::post(work(4, [&] { ran += 1; }), EventPriority::High);
    EventLoop::post(work(5, [&] { ran += 10; }), EventPriority::High);
    EventLoop::post(work(4, [&] { ran += 100; }), EventPriority::Low);
    EXPECT_EQ(EventLoop::removePosted(kTestClass, 4), 2);
    while (EventLoop::dispatchOne(0)) {
    }
    EXPECT_EQ(ran, 10);
}

TEST_F(EventLoopTest, QuitPendingBeforeRunEndsItAtOnce) {
    EventLoop::quit();
    const auto start = Clock::now();
    EventLoop::run();
    // A loop that missed the quit would run until the test's own limit.
    EXPECT_LT(msSince(start), 30000);
    EXPECT_FALSE(EventLoop::quitRequested());
}

TEST_F(EventLoopTest, DispatchOneHandlesAtMostOneEvent) {
    int ran = 0;
    EventLoop::post(work(1, [&] { ++ran; }), EventPriority::Standard);
    EventLoop::post(work(1, [&] { ++ran; }), EventPriority::Standard);
    EXPECT_TRUE(EventLoop::dispatchOne(0.5));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(EventLoop::dispatchOne(0.5));
    EXPECT_EQ(ran, 2);
    const auto start = Clock::now();
    EXPECT_FALSE(EventLoop::dispatchOne(0.03));
    EXPECT_GE(msSince(start), 25);
}

TEST_F(EventLoopTest, NestedRunForTimeDispatchesAndLastsItsTime) {
    bool innerRan = false;
    bool innerBeforeNestedEnd = false;
    long nestedMs = 0;
    EventLoop::post(work(1, [&] {
        EventLoop::post(work(2, [&] { innerRan = true; }), EventPriority::Standard);
        const auto start = Clock::now();
        EventLoop::runFor(0.06);
        nestedMs = msSince(start);
        innerBeforeNestedEnd = innerRan;
        EventLoop::quit();
    }), EventPriority::Standard);
    EventLoop::run();
    EXPECT_TRUE(innerBeforeNestedEnd);
    EXPECT_GE(nestedMs, 55);
}

TEST_F(EventLoopTest, QuitInsideANestedLoopEndsOnlyTheOutermostRun) {
    long nestedMs = 0;
    EventLoop::post(work(1, [&] {
        EventLoop::quit();
        const auto start = Clock::now();
        EventLoop::runFor(0.05);
        nestedMs = msSince(start);
    }), EventPriority::Standard);
    EventLoop::run();
    EXPECT_GE(nestedMs, 45) << "the nested loop finishes its own time";
}

TEST_F(EventLoopTest, TimersFireRepeatOnceAndStopWhenRemoved) {
    int repeating = 0;
    int once = 0;
    int selfRemoving = 0;
    const auto r = EventLoop::addTimer(0.0, 0.01, [&] { ++repeating; });
    EventLoop::addTimer(0.005, 0.0, [&] { ++once; });
    EventLoop::TimerId self = 0;
    self = EventLoop::addTimer(0.0, 0.005, [&] {
        ++selfRemoving;
        EventLoop::removeTimer(self);
    });
    // Ticks come as the machine allows; the loop runs until three came.
    for (int round = 0; repeating < 3 && round < 600; ++round)
        EventLoop::runFor(0.1);
    EventLoop::removeTimer(r);
    const int afterRemoval = repeating;
    EventLoop::runFor(0.03);
    EXPECT_GE(repeating, 3);
    EXPECT_EQ(repeating, afterRemoval);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(selfRemoving, 1);
}

// The loading screen's repaint timer dispatches one event from inside its
// own callback; that nested loop must not fire the same timer again.
TEST_F(EventLoopTest, TimerIsNotReenteredFromItsOwnNestedLoop) {
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    const auto id = EventLoop::addTimer(0.0, 0.01, [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        EventLoop::dispatchOne(0.02);
        --depth;
    });
    // Ticks come as the machine allows; the loop runs until two came.
    for (int round = 0; ticks < 2 && round < 600; ++round)
        EventLoop::runFor(0.1);
    EventLoop::removeTimer(id);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(deepest, 1);
}

TEST_F(EventLoopTest, BlockingCallWakesTheSleepingLoop) {
    std::atomic<bool> servedOnMain{false};
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CallFromMainTask(
            [](void* flag) -> void* {
                static_cast<std::atomic<bool>*>(flag)->store(platform::isMainThread());
                EventLoop::quit();
                return nullptr;
            },
            &servedOnMain);
    });
    const auto start = Clock::now();
    EventLoop::run();
    caller.join();
    EXPECT_TRUE(servedOnMain);
    // A loop left asleep would wait until the test's own limit.
    EXPECT_LT(msSince(start), 30000);
}

// A render thread asks the main task for a screen update while the main task
// waits for that very thread to end: the wait must keep serving the call.
TEST_F(EventLoopTest, BlockingCallIsServedWhileTheMainTaskJoins) {
    std::atomic<bool> served{false};
    auto* thread = new FunctionThread([&] {
        void* answer = CallFromMainTask([](void* arg) -> void* { return platform::isMainThread() ? arg : nullptr; },
                                        &served);
        served = answer == &served;
    });
    thread->start();
    const auto start = Clock::now();
    while (thread->isActive() && msSince(start) < 60000)
        thread->join(500);
    EXPECT_TRUE(served);
    EXPECT_FALSE(thread->isActive());
    thread->release();
}

TEST_F(EventLoopTest, ExceptionOfABlockingCallReachesTheCaller) {
    std::string caught;
    std::thread caller([&] {
        try {
            CallFromMainTask([](void*) -> void* { throw new lang::Exception("File error"); }, nullptr);
        } catch (lang::Exception* e) {
            caught = e->toString().c_str();
            e->release();
        }
        EventLoop::quit();
    });
    EventLoop::run();
    caller.join();
    EXPECT_EQ(caught, "File error");
}
