// SPDX-License-Identifier: MIT
#include "platform/EventLoop.h"

#include "platform/MainTask.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// What has a destructor here is never destroyed: the program may end (a
// return from main, or exit() on any thread) while other threads still post
// or the main task still runs the loop.
//
// Posted work, one queue per priority. Any thread.
std::mutex gPostMutex;
std::array<std::deque<PostedEvent>, 3>& gPosted = *new std::array<std::deque<PostedEvent>, 3>;

// The SDL event type that wakes the loop (0 until SDL's events are running),
// and whether one such event is already on its way, so that a burst of posts
// does not fill SDL's queue with wake-ups.
std::atomic<uint32_t> gWakeType{0};
std::atomic<bool> gWakePending{false};
// Held shared by each wake-up on its way, exclusively while a window goes.
std::shared_mutex& gWakeSending = *new std::shared_mutex;

std::atomic<bool> gQuit{false};

// Main task only from here on.
bool gSdlTried = false;
int gRunDepth = 0;
EventLoop::SdlEventHandler& gSdlHandler = *new EventLoop::SdlEventHandler;
const SDL_Event* gSdlInHand = nullptr;

struct Timer {
    EventLoop::TimerId id;
    Clock::time_point next;
    Clock::duration interval;
    std::function<void()> callback;
    bool firing = false;
    bool removed = false;
};
std::vector<std::shared_ptr<Timer>>& gTimers = *new std::vector<std::shared_ptr<Timer>>;
EventLoop::TimerId gNextTimerId = 1;

enum class QuitMode { Ignore, Stop };

Clock::duration secondsToDuration(double seconds) {
    if (!(seconds > 0))
        return Clock::duration::zero();
    // A day is longer than any wait the program asks for; the cap keeps the
    // conversion from overflowing.
    seconds = std::min(seconds, 86400.0);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void ensureSdlEvents() {
    if (gSdlTried)
        return;
    gSdlTried = true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Event loop: SDL events unavailable: %s\n", SDL_GetError());
        return;
    }
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) {
        std::fprintf(stderr, "Event loop: no SDL event type left for wake-ups\n");
        return;
    }
    gWakeType.store(type, std::memory_order_release);
}

std::optional<PostedEvent> popPosted() {
    std::lock_guard<std::mutex> lock(gPostMutex);
    for (auto it = gPosted.rbegin(); it != gPosted.rend(); ++it) {
        if (!it->empty()) {
            PostedEvent event = std::move(it->front());
            it->pop_front();
            return event;
        }
    }
    return std::nullopt;
}

bool isWake(const SDL_Event& event) {
    const uint32_t type = gWakeType.load(std::memory_order_acquire);
    return type != 0 && event.type == type;
}

void dispatchSdl(const SDL_Event& event) {
    // A loop nested in the handler has events of its own in hand meanwhile;
    // the outer one's is back however the handler ends.
    struct InHand {
        const SDL_Event* outer;
        ~InHand() { gSdlInHand = outer; }
    } inHand{std::exchange(gSdlInHand, &event)};
    if (gSdlHandler) {
        // A copy, so that the handler may replace itself.
        EventLoop::SdlEventHandler handler = gSdlHandler;
        handler(event);
    } else if (event.type == SDL_QUIT) {
        EventLoop::quit();
    }
}

void fireDueTimers() {
    if (gTimers.empty())
        return;
    const std::vector<std::shared_ptr<Timer>> timers = gTimers;
    for (const std::shared_ptr<Timer>& timer : timers) {
        const Clock::time_point now = Clock::now();
        if (timer->removed || timer->firing || timer->next > now)
            continue;
        if (timer->interval > Clock::duration::zero()) {
            timer->next += timer->interval;
            if (timer->next <= now)
                timer->next = now + timer->interval;
        } else {
            EventLoop::removeTimer(timer->id);
        }
        struct Firing {
            Timer& t;
            ~Firing() { t.firing = false; }
        } firing{*timer};
        timer->firing = true;
        timer->callback();
    }
}

Clock::time_point nextTimerDue() {
    Clock::time_point due = Clock::time_point::max();
    for (const std::shared_ptr<Timer>& timer : gTimers) {
        if (!timer->firing)
            due = std::min(due, timer->next);
    }
    return due;
}

// One turn of the loop: dispatches at most one event, serving blocking calls
// and timers while it waits. Answers whether an event was dispatched; false
// once the deadline has passed or, with QuitMode::Stop, a quit is pending.
bool pumpOnce(Clock::time_point deadline, QuitMode quitMode) {
    ensureSdlEvents();
    const bool sdlReady = gWakeType.load(std::memory_order_acquire) != 0;
    for (;;) {
        serveBlockingCalls();
        fireDueTimers();
        if (std::optional<PostedEvent> posted = popPosted()) {
            if (posted->action)
                posted->action();
            return true;
        }
        SDL_Event event;
        if (sdlReady && SDL_PollEvent(&event)) {
            if (isWake(event)) {
                gWakePending.store(false, std::memory_order_release);
                continue;
            }
            dispatchSdl(event);
            return true;
        }
        if (quitMode == QuitMode::Stop && gQuit.load(std::memory_order_acquire))
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        const Clock::time_point until = std::min(deadline, nextTimerDue());
        // Rounded up, so that the loop does not spin through the last part
        // of a millisecond; at most one second, a bound on any missed wake-up.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        const int timeout = static_cast<int>(std::clamp<int64_t>(waitMs, 0, 1000));
        if (!sdlReady) {
            // Without SDL nothing can wake us: look again every millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout, 1)));
            continue;
        }
        if (SDL_WaitEventTimeout(&event, timeout)) {
            if (isWake(event)) {
                gWakePending.store(false, std::memory_order_release);
                continue;
            }
            dispatchSdl(event);
            return true;
        }
    }
}

} // namespace

void EventLoop::post(PostedEvent event, EventPriority priority) {
    const int slot = std::clamp(static_cast<int>(priority), 0, static_cast<int>(gPosted.size()) - 1);
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        gPosted[slot].push_back(std::move(event));
    }
    wake();
}

int EventLoop::removePosted(uint32_t eventClass, uint32_t kind) {
    // The withdrawn actions are destroyed outside the lock: their captures
    // may release objects whose destructors post again.
    std::vector<PostedEvent> removed;
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        for (std::deque<PostedEvent>& queue : gPosted) {
            auto keep = std::stable_partition(queue.begin(), queue.end(), [&](const PostedEvent& e) {
                return e.eventClass != eventClass || e.kind != kind;
            });
            std::move(keep, queue.end(), std::back_inserter(removed));
            queue.erase(keep, queue.end());
        }
    }
    return static_cast<int>(removed.size());
}

int EventLoop::discardPosted() {
    // Destroyed outside the lock, for the same reason as withdrawn work.
    std::vector<PostedEvent> dropped;
    {
        std::lock_guard<std::mutex> lock(gPostMutex);
        for (std::deque<PostedEvent>& queue : gPosted) {
            std::move(queue.begin(), queue.end(), std::back_inserter(dropped));
            queue.clear();
        }
    }
    return static_cast<int>(dropped.size());
}

void EventLoop::wake() {
    const uint32_t type = gWakeType.load(std::memory_order_acquire);
    if (type == 0 || gWakePending.exchange(true, std::memory_order_acq_rel))
        return;
    SDL_Event event{};
    event.type = type;
    std::shared_lock<std::shared_mutex> sending(gWakeSending);
    if (SDL_PushEvent(&event) != 1)
        gWakePending.store(false, std::memory_order_release);
}

void EventLoop::withNoWakeUpSent(const std::function<void()>& fn) {
    std::unique_lock<std::shared_mutex> noneSent(gWakeSending);
    fn();
}

void EventLoop::run() {
    if (!isMainThread())
        return;
    ++gRunDepth;
    while (!gQuit.load(std::memory_order_acquire))
        pumpOnce(Clock::time_point::max(), QuitMode::Stop);
    if (--gRunDepth == 0)
        gQuit.store(false, std::memory_order_release);
}

void EventLoop::quit() {
    gQuit.store(true, std::memory_order_release);
    wake();
}

bool EventLoop::quitRequested() { return gQuit.load(std::memory_order_acquire); }

void EventLoop::runFor(double seconds) {
    const Clock::time_point deadline = Clock::now() + secondsToDuration(seconds);
    if (!isMainThread()) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    while (Clock::now() < deadline)
        pumpOnce(deadline, QuitMode::Ignore);
}

bool EventLoop::dispatchOne(double timeoutSeconds) {
    const Clock::time_point deadline = Clock::now() + secondsToDuration(timeoutSeconds);
    if (!isMainThread()) {
        std::this_thread::sleep_until(deadline);
        return false;
    }
    return pumpOnce(deadline, QuitMode::Ignore);
}

EventLoop::TimerId EventLoop::addTimer(double delaySeconds, double intervalSeconds, std::function<void()> callback) {
    auto timer = std::make_shared<Timer>();
    timer->id = gNextTimerId++;
    timer->next = Clock::now() + secondsToDuration(delaySeconds);
    timer->interval = secondsToDuration(intervalSeconds);
    timer->callback = std::move(callback);
    gTimers.push_back(timer);
    return timer->id;
}

void EventLoop::removeTimer(TimerId id) {
    auto it = std::find_if(gTimers.begin(), gTimers.end(), [id](const auto& t) { return t->id == id; });
    if (it == gTimers.end())
        return;
    // A firing timer's callback stays alive: the loop that fires it holds
    // its own reference until the callback returns.
    (*it)->removed = true;
    gTimers.erase(it);
}

EventLoop::SdlEventHandler EventLoop::setSdlEventHandler(SdlEventHandler handler) {
    SdlEventHandler previous = std::move(gSdlHandler);
    gSdlHandler = std::move(handler);
    return previous;
}

const SDL_Event* EventLoop::sdlEventInHand() { return gSdlInHand; }

} // namespace platform
