// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Thread.h"

#include <atomic>
#include <cstdint>

namespace sprite {

class GameCanvas;

// Paces a started canvas: one nextFrame per period, each followed by the
// screen update, which is what gets dropped when the thread falls behind.
// A frame 40 ms or more late skips its update, at most twice in a row; a
// skip more than 100 ms late gives up the backlog and re-anchors the
// schedule on the present.
//
// While nothing happens the thread rests instead (GameCanvas::rest), for at
// most a second at a time, and starts a schedule anew when it goes on.
//
// The thread holds a reference to its canvas while it runs, so a canvas is
// never freed under a thread that outlived its join. kill() is a flag read
// at the top of every frame; the canvas wakes a resting thread to read it.
class RenderThread : public lang::Thread {
public:
    // Starts the thread at once unless startNow is false; then the schedule
    // is driven by hand with beginSchedule() and step().
    explicit RenderThread(GameCanvas& canvas, bool startNow = true);
    ~RenderThread() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "RenderThread"; }

    void run() override;
    void kill() { m_killed.store(true, std::memory_order_release); }
    bool killed() const { return m_killed.load(std::memory_order_acquire); }

    // Anchors the schedule at the present.
    void beginSchedule();
    // One frame: the canvas's nextFrame, then its update or a skip. Answers
    // how long to sleep until the next frame is due (0 when late).
    int32_t step();
    // After a step: rests while the canvas has nothing to do, then counts
    // the frames it slept and anchors the schedule anew. Answers whether it
    // rested.
    bool restWhileQuiet();

    int32_t anchor() const { return m_anchor; }
    int32_t framesDone() const { return m_frames; }
    int32_t skippedInARow() const { return m_skipped; }

private:
    GameCanvas* m_canvas;
    std::atomic<bool> m_killed{false};
    // Owned by the thread (or the test driving it).
    int32_t m_anchor = 0;
    int32_t m_frames = 0;
    int32_t m_skipped = 0;
};

} // namespace sprite
