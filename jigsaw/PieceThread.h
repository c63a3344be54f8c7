// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"
#include "lang/Thread.h"

#include <atomic>

namespace jigsaw {

class JigsawCanvas;

// Cuts a new puzzle or rebuilds a saved one on a thread of its own, then
// hands the table to play; a cut that fails returns to the gallery with a
// message. Quitting cancels it: the cut looks at the flag between pieces.
//
// Threads: made by the input thread under the canvas's monitor, started by
// the render thread's frame, cancelled by the main task at quit and joined
// there before the canvas goes. It holds a reference to the canvas from its
// making to the end of its run, so the canvas outlives it.
class PieceThread : public lang::Thread {
public:
    PieceThread(JigsawCanvas& canvas, bool isNew, const lang::String& path);
    ~PieceThread() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "PieceThread"; }

    void run() override;

    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Whether the thread was ever started; it runs at most once.
    bool hasRun() const { return m_started.load(std::memory_order_acquire); }
    void start();

private:
    void letGoOfCanvas();

    std::atomic<JigsawCanvas*> m_canvas;
    bool m_isNew;
    lang::String m_path;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_started{false};
};

} // namespace jigsaw
