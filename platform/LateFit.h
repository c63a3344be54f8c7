// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"
#include "platform/WindowSize.h"

#include <optional>

namespace platform {

// What the first window is asked once its frame is known, decided look by
// look: the decisions alone, with no window or X server in them, so that
// each window manager's ways can be played through (FirstFit carries them
// out on the real window).
//
// A window manager that tells a window's frame only once it is shown
// (fluxbox), or never (twm, fvwm), frames the first window thicker than the
// first fit took, and window or frame may run past the usable area.
//
// What it looks at: where the window's content and frame really lie on the
// X server, each time it is asked (FirstFit asks every 20 ms), and whether
// anything else changed the window (maximised, minimised, hidden, sized by
// the program or the grip): the window's own record.
//
// When it acts: once the frame is known and window or frame run past the
// usable area, it asks for the size and place that the first fit would
// have given for that frame (ScreenFit::refitFramed). A place is asked of
// the X server, and window managers differ in what it stands for: the
// frame's outer corner (fluxbox, fvwm, openbox), the corner inside its
// border (twm), or the content's. So the content lands somewhere between
// the place asked and the place plus the frame's sides. Afterwards it
// compares the size and place the window really has with what it wanted:
// - a window that took the size and landed within the frame's sides of the
//   place asked is where the window manager puts what is asked: it is
//   moved by the difference;
// - a window that keeps its old size or place for a while after the ask
//   (fvwm may merge the requests into one that keeps the old size) is
//   asked again for what it has not taken.
// It asks kAsks times at most in all.
//
// When it stops: the window lies as wanted, or within the area; the frame
// did not come in time; anything else changed the window; or a size or a
// place that the fit did not ask for shows that the player or the desktop
// (a window rule, a move as the window comes) placed it: theirs stays,
// and the fit does nothing more. It never asks for a place that puts the
// frame's corner outside the usable area.
class LateFit {
public:
    // Where the window was asked to go as it was shown (the place given to
    // the X server, see above), its size then, and the smallest size it
    // may be cut to.
    LateFit(Point asked, WindowSize size, WindowSize minimum);

    // The window as seen at one look.
    struct Look {
        // Its content and its frame in screen coordinates; nothing while
        // the window is not on screen or its frame is awaited.
        struct Framed {
            Box content;
            Box frame;
        };
        std::optional<Framed> framed;
        // Nothing but the fit changed it since the last look.
        bool leftAlone = true;
        Box usable{0, 0, 0, 0};
    };

    // What to do after a look.
    struct Step {
        enum class Kind { Wait, Ask, Stop };
        Kind kind = Kind::Wait;
        // For Ask: the new content size, where it changes, and the place to
        // give the X server, where it changes.
        std::optional<WindowSize> size;
        std::optional<Point> place;
    };
    Step look(const Look& now);

    // Whether the next look still waits for a frame that the window manager
    // says it tells of shown windows but has not told yet: until the fit
    // has asked anything, and for all but the last look it has for that.
    bool awaitsTheFrame() const { return !m_target && m_looks + 1 < kLooksForTheFrame; }

    // Looks while the frame is awaited before the fit gives up, and looks
    // after each ask before what was not taken is asked again.
    static constexpr int kLooksForTheFrame = 50;
    static constexpr int kLooksForAnAnswer = 10;
    static constexpr int kAsks = 4;

private:
    Step ask(const Box& content, const Box& sides);
    Step stop();
    bool placedAsAsked(const Box& content, const Box& sides) const;

    Point m_asked;
    WindowSize m_size;
    WindowSize m_minimum;
    // Once the fit has asked: where the content is to go, where it was
    // before the last ask, and how the last ask has been looked at.
    std::optional<Box> m_target;
    Point m_from{0, 0};
    WindowSize m_sizeFrom{0, 0};
    int m_asks = 0;
    int m_looks = 0;
    bool m_stopped = false;
};

} // namespace platform
