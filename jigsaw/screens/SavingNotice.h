// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

#include <atomic>
#include <cstdint>

namespace lang {
class IntArray;
}
namespace window {
class ImageArray;
}

namespace jigsaw {

class JigsawCanvas;

// The notice shown while the puzzle on the table is saved and the player
// waits: a bar that follows the canvas's percentage, at most 5 points a
// frame, and never runs ahead of it. Once the canvas reports the save over
// (a percentage past 100, which the canvas sets also when the save failed
// and it tells the player so itself), the notice hides and hands back to
// the canvas (savingDone), so it never stays up.
//
// Threads: built on the loading thread. start and show run under the
// canvas's monitor on the thread of the canvas's flow; nextFrame runs on the
// render thread under the same monitor, so savingDone is called there. The
// progress is atomic besides, as a notice idle or not is asked from either.
class SavingNotice : public sprite::FancyContainer {
public:
    // Hidden and idle when built.
    SavingNotice(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~SavingNotice() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "SavingNotice"; }

    // Shows the notice, centred, with an empty bar.
    void start();
    // One step of the bar while shown and not idle. Answers whether it took
    // a step this frame.
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Showing centres the notice.
    void show(bool v) override;
    void centre();

    // -1 while idle, else the percentage shown.
    int progress() const { return m_progress.load(std::memory_order_acquire); }
    sprite::Sprite* bar() const { return m_bar; }

protected:
    // The canvas's percentage and its end of saving; a test stands in here.
    virtual int canvasPercent();
    virtual void finished();

private:
    JigsawCanvas* m_canvas;
    std::atomic<int32_t> m_progress{-1};
    sprite::Sprite* m_bar = nullptr;
};

} // namespace jigsaw
