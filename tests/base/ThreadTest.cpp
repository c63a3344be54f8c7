// SPDX-License-Identifier: MIT
#include "lang/Thread.h"
#include "lang/Exception.h"
#include "lang/Runnable.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Polls, since a join may miss the end notification by design.
bool waitUntilInactive(lang::Thread& t, long limitMs = 3000) {
    const auto start = Clock::now();
    while (t.isActive() && msSince(start) < limitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !t.isActive();
}

// A runnable that is an object of its own, as the loader's loading job is.
class Job : public lang::Object, public lang::Runnable {
public:
    void addRef() override { Object::addRef(); }
    void release() override { Object::release(); }
    void sync() override { Object::sync(); }
    void unsync() override { Object::unsync(); }
    int hashValue() const override { return Object::hashValue(); }
    bool equals(lang::Object& other) const override { return Object::equals(other); }
    lang::String toString() override { return Object::toString(); }
    void wait() override { Object::wait(); }
    void wait(long ms) override { Object::wait(ms); }
    void notify() override { Object::notify(); }
    void notifyAll() override { Object::notifyAll(); }
    bool typeof(const char* name) const override { return Object::typeof(name) || Runnable::typeof(name); }

    void run() override {
        ++runs;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<int> runs{0};
    std::atomic<bool> open{false};
};

// A thread subclass with a body of its own, as the canvas's threads are.
class Body : public lang::Thread {
public:
    enum class Ends { Normally, WithException, WithPath, WithStdException, WithOther };
    explicit Body(Ends ends) : m_ends(ends) {}
    void run() override {
        ++runs;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_ends == Ends::WithException)
            throw new lang::Exception("Index out of range");
        // The program's words are Windows-1252; the path is the file
        // system's, with a byte that is not UTF-8.
        if (m_ends == Ends::WithPath)
            throw new lang::Exception("Caf\xE9 cannot read ", lang::String("/tmp/Zo\xEB"), ".");
        if (m_ends == Ends::WithStdException) throw std::runtime_error("/tmp/Zo\xEB");
        if (m_ends == Ends::WithOther)
            throw 42;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> open{false};

private:
    Ends m_ends;
};

} // namespace

TEST(Thread, StartWhileActiveMakesNoSecondTask) {
    auto* job = new Job;
    auto* thread = new lang::Thread(job);
    thread->start();
    thread->start();
    EXPECT_TRUE(thread->isActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->open = true;
    ASSERT_TRUE(waitUntilInactive(*thread));
    EXPECT_EQ(job->runs, 1);
    thread->release();
    job->release();
}

TEST(Thread, JoinReturnsAtOnceWhenNotStartedAndAtItsTimeOutOtherwise) {
    auto* body = new Body(Body::Ends::Normally);
    auto start = Clock::now();
    // A join that waited would run out the whole minute.
    body->join(60000);
    EXPECT_LT(msSince(start), 30000);

    body->start();
    start = Clock::now();
    body->join(100);
    EXPECT_GE(msSince(start), 95);
    EXPECT_TRUE(body->isActive());

    body->open = true;
    EXPECT_TRUE(waitUntilInactive(*body));
    body->release();
}

// Wherever the task's end falls against a join (before it, between its
// look at the thread and its wait, during the wait), the join returns on
// that end instead of running out its time.
TEST(Thread, JoinNeverMissesTheEnd) {
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        lang::TRelease<Body> body(new Body(Body::Ends::Normally));
        body->open = true;
        body->start();
        // The body returns right after it counts its run, so the end comes
        // within moments of this, at a varying distance.
        while (body->runs == 0)
            std::this_thread::yield();
        for (int k = 0; k < i % 8; ++k)
            std::this_thread::yield();
        body->join(5000);
        // Still active only when the machine was too slow to end the task
        // in time; a join whose thread had ended must have been woken.
        if (!body->isActive()) {
            ASSERT_EQ(body->joinTimeouts(), 0);
        }
        ASSERT_TRUE(waitUntilInactive(*body, 60000));
    }
}

TEST(Thread, ReleasesItsRunnableButNeverItself) {
    auto* job = new Job;
    job->open = true;
    auto* thread = new lang::Thread(job);
    EXPECT_EQ(job->refCount(), 2);
    thread->start();
    // The owner may let go at once: the task keeps the thread alive.
    thread->release();
    const auto start = Clock::now();
    while (job->refCount() != 1 && msSince(start) < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(job->refCount(), 1);
    EXPECT_EQ(job->runs, 1);
    job->release();

    auto* own = new Body(Body::Ends::Normally);
    own->open = true;
    own->start();
    EXPECT_TRUE(waitUntilInactive(*own));
    own->release();
}

TEST(Thread, AThreadMadeForItsOwnRunWithoutOneEndsQuietly) {
    auto* thread = new lang::Thread;
    thread->start();
    EXPECT_TRUE(waitUntilInactive(*thread));
    thread->release();
}

TEST(Thread, TypeTestAcceptsThreadRunnableAndObject) {
    auto* thread = new lang::Thread;
    for (const char* name : {"Thread", "thread", "runnable", "Runnable", "OBJECT"})
        EXPECT_TRUE(thread->typeof(name)) << name;
    EXPECT_FALSE(thread->typeof("String"));
    lang::Runnable& asRunnable = *thread;
    EXPECT_TRUE(asRunnable.typeof("object"));
    // The runnable part shares the object's count.
    asRunnable.addRef();
    EXPECT_EQ(thread->refCount(), 2);
    asRunnable.release();
    thread->release();
}

// The report on standard error is UTF-8, as every line there is.
TEST(Thread, AnExceptionLeavingRunIsReportedAndTheThreadEnds) {
    struct Case {
        Body::Ends ends;
        const char* expected;
    };
    for (const Case& c :
         {Case{Body::Ends::WithException, "Index out of range"},
          Case{Body::Ends::WithPath,
               "uncaught exception: Caf\xC3\xA9 cannot read /tmp/Zo\xEF\xBF\xBD.\n"},
          Case{Body::Ends::WithStdException, "uncaught exception: /tmp/Zo\xEF\xBF\xBD\n"},
          Case{Body::Ends::WithOther, "Thread"}}) {
        SCOPED_TRACE(c.expected);
        auto* body = new Body(c.ends);
        body->open = true;
        testing::internal::CaptureStderr();
        body->start();
        const bool ended = waitUntilInactive(*body);
        // The report is written before the active flag is cleared.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended);
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_EQ(platform::wellFormedUtf8(err), err);
        body->release();
    }
}

// A task that has cleared the flag but not yet finished must not clear the
// flag of a task started after it. Holding the thread's monitor parks the
// old task just before its last step.
TEST(Thread, AnOldTaskFinishingLateLeavesARestartedThreadActive) {
    auto* job = new Job;
    job->open = true;
    auto* thread = new lang::Thread(job);
    thread->sync();
    thread->start();
    ASSERT_TRUE(waitUntilInactive(*thread));
    job->open = false;
    thread->start();
    EXPECT_TRUE(thread->isActive());
    thread->unsync();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(thread->isActive()) << "the second body still runs";
    job->open = true;
    EXPECT_TRUE(waitUntilInactive(*thread));
    EXPECT_EQ(job->runs, 2);
    thread->release();
    job->release();
}

TEST(Thread, SleepBlocksForItsTime) {
    const auto start = Clock::now();
    lang::Thread::sleep(40);
    EXPECT_GE(msSince(start), 39);
    lang::Thread::sleep(-5);
}
