// SPDX-License-Identifier: MIT
#include "sprite/InputThread.h"

#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/ObjectI.h"
#include "platform/Shims.h"
#include "sprite/GameCanvas.h"
#include "window/Event.h"

namespace sprite {

InputThread::InputThread(GameCanvas& canvas, bool startNow) : m_canvas(&canvas) {
    m_canvas->addRef();
    if (startNow) start();
}

InputThread::~InputThread() {
    if (m_canvas) m_canvas->release();
}

bool InputThread::typeof(const char* name) const {
    return strcmpi(name, "InputThread") == 0 || Thread::typeof(name);
}

void InputThread::pass() {
    util::Vector& queue = m_canvas->eventQueue();
    window::Event* taken = nullptr;
    {
        lang::Lock lock(queue, lang::Lock::NoRef);
        if (queue.size() > 0) {
            taken = static_cast<window::Event*>(queue.elementAtUnsafe(0));
            if (taken) taken->addRef();
            queue.removeElementAt(0);
            m_canvas->setHandlingEvent(true);
        }
    }
    m_canvas->currentEvent() = taken;
    try {
        m_canvas->processEvent();
    } catch (lang::Exception* e) {
        e->release();
    }
    m_canvas->currentEvent() = nullptr;
    if (taken) taken->release();
    // What the game did with the event may be read only by its frame step
    // (a state, a flag), where no sprite woke.
    if (taken) m_canvas->wakeFrames();
    lang::Lock lock(queue, lang::Lock::NoRef);
    m_canvas->setHandlingEvent(false);
}

void InputThread::waitForEvent() {
    util::Vector& queue = m_canvas->eventQueue();
    lang::Lock lock(queue, lang::Lock::NoRef);
    // Both conditions are tested under the queue's monitor, where setEvent
    // and stop notify, so neither notify can come between test and wait.
    while (queue.size() == 0 && !killed())
        if (!queue.timedWait(kWaitMs)) m_waitTimeouts.fetch_add(1, std::memory_order_relaxed);
}

void InputThread::drainQueue() {
    util::Vector& queue = m_canvas->eventQueue();
    lang::Lock lock(queue, lang::Lock::NoRef);
    queue.removeAllElements();
}

void InputThread::run() {
    while (!killed()) {
        pass();
        waitForEvent();
    }
    drainQueue();
    GameCanvas* canvas = m_canvas;
    m_canvas = nullptr;
    canvas->release();
}

} // namespace sprite
