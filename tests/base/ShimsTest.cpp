// SPDX-License-Identifier: MIT
#include "platform/Shims.h"
#include "lang/System.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Rect.h"
#include "platform/Semaphore.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock since start, truncated toward zero. The timing checks
// below leave a few milliseconds of slack for this truncation and for scheduling.
long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

// Each case expects exactly -1, 0 or 1, so the sign of the result is held to that form. "["
// against "a" gives -1, so letters are not folded to upper case, where 'A' (0x41) would sort below
// '[' (0x5B). "\xC9" against "\xE9" gives -1: as signed bytes these are -55 and -23, and they are
// compared without case folding.
TEST(Shims, StrcmpiOrdersSignedBytesIgnoringAsciiCase) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Bytes above 0x7F count as negative, so they sort before ASCII.
    const Case cases[] = {
        {"abc", "ABD", -1}, {"Zebra", "apple", 1}, {"", "", 0},      {"a", "ab", -1},  {"ab", "a", 1},
        {"HeLLo", "hello", 0}, {"\xE9", "a", -1}, {"a", "\xE9", 1}, {"\xC9", "\xE9", -1}, {"[", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(strcmpi(c.a, c.b), c.expected);
    }
}

// The shift count is taken modulo 64, and bits shifted out do not come back. 5 by 64 is a shift of
// 0, giving 5, and 5 by 65 is a shift of 1, giving 2. 5 by 32 empties the value, giving 0.
// 0xFFFFFFFF by 4 is zero-filled to 0x0FFFFFFF.
TEST(Shims, RotrIsALogicalShiftModulo64) {
    struct Case {
        unsigned int value;
        int n;
        unsigned int expected;
    };
    const Case cases[] = {
        {0x80000000u, 31, 1u}, {5u, 32, 0u}, {5u, 64, 5u}, {5u, 65, 2u}, {0xFFFFFFFFu, 4, 0x0FFFFFFFu}, {7u, 0, 7u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " >> " << c.n);
        EXPECT_EQ(lang::_rotr(c.value, c.n), c.expected);
    }
}

// Both calls answer the value after the change. Four threads then add 10000 each to one counter,
// and the total must come to exactly 40000.
TEST(Shims, InterlockedCountersAnswerTheNewValueAndLoseNoUpdate) {
    long v = 0;
    EXPECT_EQ(InterlockedIncrement(&v), 1);
    EXPECT_EQ(InterlockedDecrement(&v), 0);

    long shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(&shared);
        });
    // Every thread is joined before the check, so the count is final when it is read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 40000);
}

// The text is written to stderr as it is, not used as a printf format, so "%s %d" appear
// literally. A null pointer adds nothing. Valid UTF-8 passes unchanged, while a lone 0xE9 byte
// that is not valid UTF-8 comes out as EF BF BD, the UTF-8 form of U+FFFD.
TEST(Shims, OutputDebugStringWritesUtf8WithPercentSignsUnchanged) {
    testing::internal::CaptureStderr();
    OutputDebugString("100% done %s %d\n");
    OutputDebugString(nullptr);
    // A folder named in UTF-8, then one whose name holds Latin-1's é.
    OutputDebugString("/home/Jos\xC3\xA9/\n/home/Jos\xE9/\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "100% done %s %d\n/home/Jos\xC3\xA9/\n/home/Jos\xEF\xBF\xBD/\n");
}

TEST(Shims, EnteringAnUninitialisedCriticalSectionCreatesARecursiveRegion) {
    // Both zero and a nonzero value count as uninitialised: the first Enter swaps either one for a
    // real region. The second Enter on the same thread must return at once, which shows the region
    // is recursive.
    for (uintptr_t placeholder : {uintptr_t{0}, uintptr_t{0x6E6F6E65}}) {
        SCOPED_TRACE(placeholder);
        CriticalSectionId id = reinterpret_cast<CriticalSectionId>(placeholder);
        EnterCriticalSection(&id);
        EXPECT_NE(reinterpret_cast<uintptr_t>(id), placeholder);
        EnterCriticalSection(&id);

        std::atomic<bool> otherIn{false};
        std::thread other([&] {
            EnterCriticalSection(&id);
            otherIn = true;
            LeaveCriticalSection(&id);
        });
        // This pause gives the other thread time to reach Enter and block there before the first
        // Leave.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        LeaveCriticalSection(&id);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // One Leave for two Enters still holds the region, so the other thread stays out until the
        // second Leave.
        EXPECT_FALSE(otherIn) << "still held once";
        LeaveCriticalSection(&id);
        other.join();
        EXPECT_TRUE(otherIn);
        DeleteCriticalSection(&id);
        // Delete resets the id to null, the same state the first placeholder starts from.
        EXPECT_EQ(id, nullptr);
    }
}

// A Leave from a thread that never entered is ignored. The owner keeps the region, so `other`
// stays blocked until the owner's own Leave.
TEST(Shims, LeavingACriticalSectionHeldByAnotherThreadDoesNothing) {
    CriticalSectionId id = nullptr;
    InitializeCriticalSection(&id);
    EnterCriticalSection(&id);
    std::thread stranger([&] { LeaveCriticalSection(&id); });
    stranger.join();

    std::atomic<bool> otherIn{false};
    std::thread other([&] {
        EnterCriticalSection(&id);
        otherIn = true;
        LeaveCriticalSection(&id);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherIn);
    LeaveCriticalSection(&id);
    other.join();
    EXPECT_TRUE(otherIn);
    DeleteCriticalSection(&id);
}

TEST(Shims, WaitForSingleObjectTimesOutOrTakesTheSignal) {
    // The semaphore starts with no pending signal, as the first wait timing out shows. The 35 ms
    // bound leaves slack below the 40 ms timeout.
    platform::Semaphore semaphore(1, 0);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(&semaphore, 40), kWaitTimedOut);
    EXPECT_GE(msSince(start), 35);

    semaphore.signal();
    semaphore.signal(); // the count stops at 1
    start = Clock::now();
    // Two signals give only one successful wait. The wait with a zero timeout right after it
    // returns timed out at once, which proves the cap at 1.
    EXPECT_EQ(WaitForSingleObject(&semaphore, 0x7FFFFFFF), kWaitSignalled);
    EXPECT_EQ(WaitForSingleObject(&semaphore, 0), kWaitTimedOut);
    // A signal that was missed would wait for ever.
    EXPECT_LT(msSince(start), 30000);
}

// A world of the bounds' size (right and bottom exclusive), cleared, made on
// whichever thread asks; empty or oversized bounds make none.
TEST(Shims, CreateGWorldMakesAClearedWorldOfTheBoundsSize) {
    struct Case {
        const char* what;
        platform::Rect bounds; // top, left, bottom, right
        int width;             // 0: no world
        int height;
    };
    // Width is right minus left and height is bottom minus top. For example, {10, 20, 60, 120}
    // gives 100 by 50. The last case would be 65535 columns wide, which is refused.
    const Case cases[] = {
        {"at the origin", {0, 0, 3, 5}, 5, 3},
        {"offset", {10, 20, 60, 120}, 100, 50},
        {"negative corner", {-4, -8, 4, 8}, 16, 8},
        {"empty", {5, 5, 5, 9}, 0, 0},
        {"upside down", {9, 0, 5, 4}, 0, 0},
        {"wider than allowed", {0, -32768, 1, 32767}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The caller owns the returned surface. For bounds that are empty, inverted or too wide it
        // is null.
        std::unique_ptr<platform::Surface> world(CreateGWorld(c.bounds));
        if (c.width == 0) {
            EXPECT_EQ(world, nullptr);
            continue;
        }
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->width(), c.width);
        EXPECT_EQ(world->height(), c.height);
        // Four bytes per pixel with no padding, so the all-zero scan can walk width times height
        // words as one block.
        EXPECT_EQ(world->rowBytes(), c.width * 4);
        const uint32_t* p = world->pixels();
        EXPECT_TRUE(std::all_of(p, p + c.width * c.height, [](uint32_t v) { return v == 0; }));
    }
    // Through the main-task call from another thread, as the class library's
    // design routes it, the same making answers a world the caller owns.
    platform::Rect bounds{0, 0, 2, 7};
    void* made = nullptr;
    std::atomic<bool> done{false};
    // The call is carried out by the main thread's event loop. The main thread therefore keeps
    // dispatching in 10 ms slices until `done` is set.
    std::thread other([&] {
        made = CallFromMainTask(&RemoteCallCreateGWorld, &bounds);
        done = true;
    });
    while (!done)
        platform::EventLoop::dispatchOne(0.01);
    other.join();
    // The void pointer from the remote call is turned back into the surface, and the test takes
    // ownership of it.
    std::unique_ptr<platform::Surface> world(static_cast<platform::Surface*>(made));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->width(), 7);
    EXPECT_EQ(world->height(), 2);
}

// The three threads run one after another, each ended before the next starts. So the test also
// requires that an id is not handed out again once its thread has ended.
TEST(Shims, ThreadIdsAreStableAndDistinct) {
    const unsigned long mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::set<unsigned long> ids{mine};
    for (int i = 0; i < 3; ++i) {
        unsigned long other = 0;
        std::thread([&] { other = GetCurrentThreadId(); }).join();
        EXPECT_TRUE(ids.insert(other).second) << "id " << other << " given twice";
    }
}

namespace {
// Clock sources for injection: one fixed value that the test sets, and one reading real time at
// half speed.
std::atomic<int32_t> gFakeNow{0};
int32_t fakeClock() { return gFakeNow.load(); }
int32_t halfSpeedClock() { return platform::monotonicMillis() / 2; }

class ClockTest : public ::testing::Test {
protected:
    // Setting null restores the default source, so an injected clock does not reach later tests.
    void TearDown() override { platform::setClockSource(nullptr); }
};
} // namespace

// Both readers share one clock. Across a 20 ms sleep they must differ by at least 19, which allows
// 1 ms of rounding.
TEST_F(ClockTest, CountsMillisecondsFromProcessStart) {
    const int32_t first = timeGetTime();
    // Generous: the test program started moments ago, and the reading does
    // not count the machine's uptime.
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 10 * 60 * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int32_t second = lang::System::currentTimeMillis();
    EXPECT_GE(second - first, 19);
}

TEST_F(ClockTest, AnInjectedSourceFeedsEveryReader) {
    gFakeNow = 0x7FFFFFF0;
    // setClockSource answers the previous source: null while the default is in use, then
    // &fakeClock. A value near the int32 maximum shows that readings pass through unchanged.
    EXPECT_EQ(platform::setClockSource(fakeClock), nullptr);
    EXPECT_EQ(timeGetTime(), 0x7FFFFFF0);
    EXPECT_EQ(lang::System::currentTimeMillis(), 0x7FFFFFF0);
    EXPECT_EQ(platform::setClockSource(nullptr), &fakeClock);
    EXPECT_LT(timeGetTime(), 10 * 60 * 1000);
}

// At half speed, 50 ms of program time takes about 100 ms of real time, so both bounds must hold.
// The posted event must also run exactly once during the sleep, and the result is the last clock
// reading.
TEST_F(ClockTest, SleepWithEventsRunsUntilTheProgramClockReachesTheDeadline) {
    // On a clock at half speed the loop's first 50 ms cover only 25 ms of
    // program time; the function goes on until the clock itself is there.
    platform::setClockSource(halfSpeedClock);
    int ran = 0;
    platform::EventLoop::post(platform::PostedEvent{0x54657374, 1, [&] { ++ran; }}, platform::EventPriority::High);
    const int32_t start = timeGetTime();
    const auto realStart = Clock::now();
    const int32_t last = SleepWithEvents(0.05);
    EXPECT_GE(last - start, 50);
    EXPECT_GE(msSince(realStart), 90);
    EXPECT_EQ(ran, 1);
}

// On another thread Sleep only sleeps and leaves the event queued. Sleep(30) on the main thread
// runs the loop, which runs the event.
TEST(Shims, SleepRunsTheLoopOnTheMainTaskAndOnlySleepsElsewhere) {
    bool ran = false;
    platform::EventLoop::post(platform::PostedEvent{0x54657374, 2, [&] { ran = true; }},
                              platform::EventPriority::High);
    std::thread other([] { Sleep(20); });
    other.join();
    EXPECT_FALSE(ran) << "another thread has no event loop";

    const auto start = Clock::now();
    Sleep(30);
    EXPECT_GE(msSince(start), 25);
    EXPECT_TRUE(ran);
}
