// SPDX-License-Identifier: MIT
#include "sprite/InputThread.h"
#include "sprite/RenderThread.h"

#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/Clock.h"
#include "sprite/GameCanvas.h"
#include "window/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using lang::TRelease;
using sprite::GameCanvas;
using sprite::InputThread;
using sprite::RenderThread;
using window::Event;

namespace {

int32_t gNow = 0;
int32_t fakeClock() { return gNow; }

struct FakeClock {
    FakeClock() : previous(platform::setClockSource(&fakeClock)) { gNow = 1000; }
    ~FakeClock() { platform::setClockSource(previous); }
    platform::ClockSource previous;
};

// A canvas whose frames take the time a test gives them on the fake clock
// and that counts its screen updates.
class TimedCanvas : public GameCanvas {
public:
    void nextFrame() override {
        GameCanvas::nextFrame();
        if (throwNext) {
            throwNext = false;
            throw new lang::Exception("frame failed");
        }
        gNow += cost;
    }
    void doUpdate() override { ++updates; }
    int32_t cost = 0;
    int updates = 0;
    bool throwNext = false;
};

TEST(RenderSchedule, SkipsAtMostTwoUpdatesAndReanchors) {
    FakeClock clock;
    struct Step {
        int32_t cost;    // what the frame takes
        bool updated;    // whether its screen update ran
        int32_t sleep;   // what the thread sleeps afterwards
        int32_t anchor;  // the schedule's anchor afterwards
    };
    // Anchor 1000, period 40: frame n is due at 1000 + 40 n.
    const Step steps[] = {
        {25, true, 15, 1000},   // ends 15 ms early: sleeps exactly that
        {40, true, 0, 1000},    // exactly on time
        {80, false, 0, 1000},   // 40 late: skipped
        {40, false, 0, 1000},   // 40 late again: second skip
        {40, true, 0, 1000},    // a third late frame always updates
        {200, false, 0, 1200},  // 200 late: skip and re-anchor on now
        {10, true, 30, 1200},   // the next frame is due one period after
    };
    TRelease<TimedCanvas> canvas(new TimedCanvas());
    TRelease<RenderThread> thread(new RenderThread(*canvas, false));
    thread->beginSchedule();
    int updates = 0;
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        canvas->cost = s.cost;
        const int32_t sleep = thread->step();
        if (s.updated) ++updates;
        EXPECT_EQ(canvas->updates, updates);
        EXPECT_EQ(sleep, s.sleep);
        EXPECT_EQ(thread->anchor(), s.anchor);
        gNow += sleep;
    }
    EXPECT_EQ(canvas->frameCounter(), static_cast<int32_t>(std::size(steps)));
}

TEST(RenderSchedule, NoSkipWhenTheCanvasForbidsIt) {
    FakeClock clock;
    class Strict : public TimedCanvas {
    public:
        Strict() { m_allowFrameSkip = false; }
    };
    TRelease<Strict> canvas(new Strict());
    TRelease<RenderThread> thread(new RenderThread(*canvas, false));
    thread->beginSchedule();
    canvas->cost = 500;
    for (int i = 0; i < 3; ++i) thread->step();
    EXPECT_EQ(canvas->updates, 3);
}

TEST(RenderSchedule, AFailingFrameDoesNotCountAndTheThreadGoesOn) {
    FakeClock clock;
    TRelease<TimedCanvas> canvas(new TimedCanvas());
    TRelease<RenderThread> thread(new RenderThread(*canvas, false));
    thread->beginSchedule();
    canvas->throwNext = true;
    try {
        thread->step();
        ADD_FAILURE() << "the frame's exception reaches the loop";
    } catch (lang::Exception* e) {
        e->release();
    }
    EXPECT_EQ(thread->framesDone(), 0);
    thread->step();
    EXPECT_EQ(thread->framesDone(), 1);
}

// An input thread's canvas that records what processEvent saw.
class RecordingCanvas : public GameCanvas {
public:
    RecordingCanvas() { setThreadsEnabled(false); }
    bool processEvent() override {
        seen.push_back(m_currentEvent ? m_currentEvent->id : 0);
        pendingSeen.push_back(eventsPending());
        if (m_currentEvent && m_currentEvent->id == throwOn) throw new lang::Exception("handler failed");
        handled.fetch_add(1);
        return true;
    }
    std::vector<int> seen;
    // Whether the events counted as pending during each pass.
    std::vector<bool> pendingSeen;
    std::atomic<int> handled{0};
    int throwOn = -1;
};

// The same canvas with threads of its own, which a test may watch.
class ThreadedCanvas : public RecordingCanvas {
public:
    ThreadedCanvas() { setThreadsEnabled(true); }
    // New references, null when the canvas has no such thread.
    InputThread* inputThread() {
        lang::Lock lock(*this, lang::Lock::NoRef);
        if (m_inputThread) m_inputThread->addRef();
        return m_inputThread;
    }
    RenderThread* renderThread() {
        lang::Lock lock(*this, lang::Lock::NoRef);
        if (m_renderThread) m_renderThread->addRef();
        return m_renderThread;
    }
};

void queue(GameCanvas& canvas, int id) {
    TRelease<Event> e(new Event(canvas, id, canvas));
    canvas.setEvent(e);
}

TEST(InputPasses, HandOverEventsOneAtATime) {
    TRelease<RecordingCanvas> canvas(new RecordingCanvas());
    canvas->start();
    TRelease<InputThread> thread(new InputThread(*canvas, false));
    thread->pass(); // the first pass runs on an empty queue
    queue(*canvas, Event::MOUSE_DOWN);
    queue(*canvas, Event::MOUSE_DRAG);
    Event* last = new Event(*canvas, Event::MOUSE_UP, *canvas);
    canvas->setEvent(last);
    canvas->throwOn = Event::MOUSE_DRAG;
    for (int i = 0; i < 3; ++i) thread->pass();
    EXPECT_EQ(canvas->seen, (std::vector<int>{0, Event::MOUSE_DOWN, Event::MOUSE_DRAG, Event::MOUSE_UP}));
    // An event taken from the queue is pending until its handler returns,
    // even the last one, and even when the handler throws.
    EXPECT_EQ(canvas->pendingSeen, (std::vector<bool>{false, true, true, true}));
    EXPECT_FALSE(canvas->eventsPending());
    EXPECT_EQ(canvas->currentEvent(), nullptr);
    // Neither the queue nor the thread keeps a handled event.
    EXPECT_EQ(last->refCount(), 1);
    last->release();

    // With events waiting the wait returns at once; killed, it does too.
    queue(*canvas, Event::MOUSE_MOVE);
    thread->waitForEvent();
    thread->drainQueue();
    thread->kill();
    thread->waitForEvent();
    EXPECT_EQ(canvas->eventQueue().size(), 0);
}

// Waits as long as any machine could need, far longer than any time-out of
// the engine, so that only a thing that never comes fails.
template <class Done> bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every wake-up here comes from a notify, so a wait or join that ran out its
// time shows a lost wake-up; a slow machine only makes everything later.
TEST(InputThreadRun, HandlesAnEventQueuedWhileWaitingAndDiscardsTheRestAtStop) {
    TRelease<ThreadedCanvas> canvas(new ThreadedCanvas());
    canvas->start();
    TRelease<InputThread> input(canvas->inputThread());
    TRelease<RenderThread> render(canvas->renderThread());
    ASSERT_NE(static_cast<InputThread*>(input), nullptr);
    ASSERT_NE(static_cast<RenderThread*>(render), nullptr);

    // The first pass sees the empty queue; the thread then waits.
    ASSERT_TRUE(eventually([&] { return canvas->handled.load() >= 1; }));
    int32_t timeouts = input->waitTimeouts();
    queue(*canvas, Event::MOUSE_DOWN);
    ASSERT_TRUE(eventually([&] { return canvas->handled.load() >= 2; }));
    EXPECT_EQ(input->waitTimeouts(), timeouts) << "the queued event's notify was lost";

    // Stop wakes the waiting thread and waits for both threads; what was
    // queued and not handled is gone.
    timeouts = input->waitTimeouts();
    canvas->stop();
    // A join that returned while its thread still ran gave up on a slow
    // machine; one whose thread had ended must have been woken by that end.
    for (lang::Thread* thread :
         {static_cast<lang::Thread*>(input), static_cast<lang::Thread*>(render)})
        if (!thread->isActive()) {
            EXPECT_EQ(thread->joinTimeouts(), 0) << "a join missed its thread's end";
        }
    ASSERT_TRUE(eventually([&] { return !input->isActive() && !render->isActive(); }));
    EXPECT_EQ(input->waitTimeouts(), timeouts) << "the stop's notify was lost";
    EXPECT_TRUE(canvas->isStopped());
    EXPECT_EQ(canvas->eventQueue().size(), 0);
}

TEST(CanvasThreads, HoldTheirCanvasWhileTheyRun) {
    auto* canvas = new RecordingCanvas();
    TRelease<RenderThread> thread(new RenderThread(*canvas, false));
    EXPECT_EQ(canvas->refCount(), 2);
    canvas->release(); // the owner lets go; the thread still holds it
    EXPECT_EQ(canvas->frameCounter(), 0);
}

} // namespace
