// SPDX-License-Identifier: MIT
#include "sprite/RenderThread.h"

#include "lang/Exception.h"
#include "lang/ObjectI.h"
#include "platform/Shims.h"
#include "sprite/GameCanvas.h"

#include <algorithm>

namespace sprite {

namespace {
// Lateness at which a frame's screen update is dropped; a constant, not the
// period.
constexpr int32_t kSkipAfterMs = 40;
// Lateness at which a skip also gives up catching up.
constexpr int32_t kReanchorAfterMs = 100;
constexpr int32_t kMaxSkipsInARow = 2;
// The longest rest: anything the game forgets to wake its frames for is
// seen within this.
constexpr int32_t kLongestRestMs = 1000;

// The clock wraps; schedule arithmetic is done modulo 2^32 so differences
// stay right across the wrap.
int32_t wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
} // namespace

RenderThread::RenderThread(GameCanvas& canvas, bool startNow) : m_canvas(&canvas) {
    m_canvas->addRef();
    if (startNow) start();
}

RenderThread::~RenderThread() {
    if (m_canvas) m_canvas->release();
}

bool RenderThread::typeof(const char* name) const {
    return strcmpi(name, "RenderThread") == 0 || Thread::typeof(name);
}

void RenderThread::beginSchedule() {
    m_anchor = timeGetTime();
    m_frames = 0;
    m_skipped = 0;
}

int32_t RenderThread::step() {
    m_canvas->nextFrame();
    ++m_frames;
    const int32_t period = m_canvas->period();
    const int32_t slack = wrapped(int64_t{m_anchor} + int64_t{period} * m_frames - timeGetTime());
    if (slack <= -kSkipAfterMs && m_canvas->allowFrameSkip() && m_skipped < kMaxSkipsInARow) {
        ++m_skipped;
        if (slack < -kReanchorAfterMs) m_anchor = wrapped(int64_t{timeGetTime()} - int64_t{period} * m_frames);
    } else {
        m_canvas->doUpdate();
        m_skipped = 0;
    }
    return slack > 0 ? slack : 0;
}

bool RenderThread::restWhileQuiet() {
    const int32_t period = m_canvas->period();
    const int32_t quiet = std::min(m_canvas->restsFor(), kLongestRestMs);
    // A change due within a period is left to the schedule.
    if (quiet <= period || killed()) return false;
    const int32_t rested = m_canvas->rest(quiet);
    if (rested <= 0) return false;
    m_canvas->skipFrames(rested / period);
    beginSchedule();
    return true;
}

void RenderThread::run() {
    beginSchedule();
    while (!killed()) {
        try {
            const int32_t rest = step();
            if (restWhileQuiet()) continue;
            if (rest > 0) sleep(rest);
        } catch (lang::Exception* e) {
            // A frame that fails every time must not spin.
            sleep(m_canvas->period());
            e->release();
        }
    }
    // The canvas may go as soon as its last thread has let go of it.
    GameCanvas* canvas = m_canvas;
    m_canvas = nullptr;
    canvas->release();
}

} // namespace sprite
