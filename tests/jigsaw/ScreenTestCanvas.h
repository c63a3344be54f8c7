// SPDX-License-Identifier: MIT
#pragma once

// A game canvas for the screens' tests: a fixed size, no threads, and the
// click sound counted instead of played.

#include "jigsaw/JigsawCanvas.h"
#include "lang/TRelease.h"
#include "util/Dimension.h"
#include "window/Event.h"

namespace testsupport {

class ScreenTestCanvas : public jigsaw::JigsawCanvas {
public:
    ScreenTestCanvas(int w, int h) : m_width(w), m_height(h) {
        setThreadsEnabled(false);
        // The click is sound 7, played only when the list reaches it.
        m_soundClips.setSize(9);
    }

    util::Dimension getSize() override { return util::Dimension(m_width, m_height); }
    using JigsawCanvas::playSound;
    void playSound(int i) override {
        if (i == SoundClick) ++clicks;
    }
    void setSize(int w, int h) {
        m_width = w;
        m_height = h;
    }

    // A screen's mouse handlers on an event at (x, y) of the canvas.
    template <class Screen> int down(Screen& screen, int x, int y) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_DOWN, x, y));
        return screen.mouseDown(e);
    }
    template <class Screen> bool move(Screen& screen, int x, int y) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_MOVE, x, y));
        return screen.mouseMove(e);
    }
    template <class Screen> int up(Screen& screen, int x, int y) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_UP, x, y));
        return screen.mouseUp(e);
    }

    int clicks = 0;

private:
    window::Event* mouse(int id, int x, int y) {
        auto* e = new window::Event(this, id, this);
        e->x = x;
        e->y = y;
        return e;
    }

    int m_width;
    int m_height;
};

} // namespace testsupport
