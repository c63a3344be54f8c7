// SPDX-License-Identifier: MIT
// The late fit of the first window played through against window managers
// of the kinds met on X desktops: each puts a place asked of the X server
// somewhere within the frame's sides, some tell the frame late, one merges
// the first size asked away, one answers slowly; and a player who moves the
// window as it comes. Whatever the kind, the window ends within the usable
// area with its frame, after a few asks; a window the player moved stays
// where the player put it.
#include "platform/LateFit.h"
#include "platform/ScreenFit.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using platform::Box;
using platform::LateFit;
using platform::Point;
using platform::ScreenFit;
using platform::WindowSize;

// A window manager as the fit meets it: what it does with the sizes and
// places asked of the window, and where it shows the window.
struct Manager {
    const char* name;
    // The frame's thickness on each side.
    Box sides;
    // Where the content lands for a place asked: the place plus this,
    // which lies within the sides.
    Point landing;
    // Looks before the frame is told.
    int frameAfter = 0;
    // Looks before an ask is carried out.
    int delay = 0;
    // The first size asked is merged away with the size the window had.
    bool dropsFirstSize = false;
};

// The player moves the window (its content's corner) at a look.
struct Move {
    int at = -1;
    Point to{0, 0};
};

struct Outcome {
    Box content{0, 0, 0, 0};
    int asks = 0;
    // The lowest the frame's corner came where the fit placed it.
    int32_t lowestFrameLeft = 0;
    int32_t lowestFrameTop = 0;
};

Box frameAround(const Box& c, const Box& sides) {
    return Box{c.left - sides.left, c.top - sides.top, c.right + sides.right,
               c.bottom + sides.bottom};
}

bool within(const Box& b, const Box& area) {
    return b.left >= area.left && b.top >= area.top && b.right <= area.right &&
           b.bottom <= area.bottom;
}

// The first window of the program, wanted at 1024 x 768 and fitted before
// it was shown without knowing the frame, played under m.
Outcome play(const Manager& m, const Box& usable, const Move& move = {}) {
    const WindowSize minimum{640, 480};
    const WindowSize first = ScreenFit::fitToScreen(1024, 768, usable, Box{0, 0, 0, 0}, 640, 480);
    const Box at = ScreenFit::centredBounds(first.width, first.height, usable, Box{0, 0, 0, 0});
    const Point asked{at.left, at.top};
    Box content{asked.x + m.landing.x, asked.y + m.landing.y, asked.x + m.landing.x + first.width,
                asked.y + m.landing.y + first.height};
    LateFit fit(asked, first, minimum);
    struct Pending {
        int due;
        LateFit::Step step;
    };
    std::deque<Pending> pending;
    bool sizeDropped = false;
    Outcome out;
    out.lowestFrameLeft = usable.left;
    out.lowestFrameTop = usable.top;
    const auto noteFrame = [&] {
        out.lowestFrameLeft = std::min(out.lowestFrameLeft, content.left - m.sides.left);
        out.lowestFrameTop = std::min(out.lowestFrameTop, content.top - m.sides.top);
    };
    for (int look = 0; look < 200; ++look) {
        // The player's move comes after what was asked before it.
        while (!pending.empty() && (pending.front().due <= look || look == move.at)) {
            const LateFit::Step& s = pending.front().step;
            if (s.size) {
                if (m.dropsFirstSize && !sizeDropped)
                    sizeDropped = true;
                else
                    content = Box{content.left, content.top, content.left + s.size->width,
                                  content.top + s.size->height};
            }
            if (s.place) {
                const int32_t w = content.right - content.left;
                const int32_t h = content.bottom - content.top;
                content.left = s.place->x + m.landing.x;
                content.top = s.place->y + m.landing.y;
                content.right = content.left + w;
                content.bottom = content.top + h;
                noteFrame();
            }
            pending.pop_front();
        }
        if (look == move.at) {
            const int32_t w = content.right - content.left;
            const int32_t h = content.bottom - content.top;
            content = Box{move.to.x, move.to.y, move.to.x + w, move.to.y + h};
        }
        LateFit::Look seen;
        seen.usable = usable;
        if (look >= m.frameAfter)
            seen.framed = LateFit::Look::Framed{content, frameAround(content, m.sides)};
        // Once stopped, the fit asks nothing more, whatever it sees.
        const LateFit::Step step = fit.look(seen);
        if (step.kind == LateFit::Step::Kind::Ask) {
            ++out.asks;
            pending.push_back({look + 1 + m.delay, step});
        }
    }
    EXPECT_TRUE(pending.empty()) << "still asked after 200 looks";
    out.content = content;
    return out;
}

std::string show(const Box& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + " " +
           std::to_string(b.right - b.left) + " x " + std::to_string(b.bottom - b.top);
}

// The kinds of window manager, with frames and ways measured on X
// desktops: openbox tells its frame before the window is shown (the first
// fit then needs no second), fluxbox tells it late and takes a place for the
// frame's outer corner, twm never tells it and takes a place for the corner
// inside its border, fvwm takes the outer corner and may merge the first
// size asked away with the size the window had.
const Manager kManagers[] = {
    {"fluxbox", Box{1, 20, 1, 1}, Point{1, 20}, 5},
    {"twm", Box{2, 27, 2, 2}, Point{0, 25}},
    {"fvwm", Box{5, 23, 5, 5}, Point{5, 23}, 0, 0, true},
    {"fvwm, slow", Box{5, 23, 5, 5}, Point{5, 23}, 0, 4, true},
    {"a manager that places the content", Box{4, 24, 4, 4}, Point{0, 0}, 0, 2},
};

const Box kScreens[] = {
    Box{0, 0, 1024, 748}, // a bottom toolbar on 1024 x 768
    Box{0, 0, 904, 768},  // a panel on the right of 1024 x 768
    Box{0, 0, 1366, 740},
    Box{0, 0, 640, 480},
};

TEST(LateFitTest, TheWindowEndsWithinTheAreaAfterAFewAsks) {
    for (const Manager& m : kManagers) {
        for (const Box& usable : kScreens) {
            SCOPED_TRACE(std::string(m.name) + " on " + show(usable));
            const Outcome out = play(m, usable);
            const Box frame = frameAround(out.content, m.sides);
            // However small the area, the window keeps the game's smallest
            // size and its title bar.
            if (usable.right - usable.left - m.sides.left - m.sides.right >= 640 + 4 &&
                usable.bottom - usable.top - m.sides.top - m.sides.bottom >= 480 + 4) {
                EXPECT_TRUE(within(frame, usable)) << "the frame lies at " << show(frame);
            } else {
                EXPECT_GE(frame.left, usable.left);
                EXPECT_GE(frame.top, usable.top);
            }
            EXPECT_GE(out.content.right - out.content.left, 640);
            EXPECT_GE(out.content.bottom - out.content.top, 480);
            EXPECT_LE(out.asks, LateFit::kAsks);
            EXPECT_GE(out.lowestFrameLeft, usable.left);
            EXPECT_GE(out.lowestFrameTop, usable.top);
        }
    }
}

// The player (or a window rule) moves the window as it comes, before the
// frame is known, or just after the fit asked for a place: the window stays
// where it was put, and nothing more is asked of it.
TEST(LateFitTest, AMoveTheFitDidNotAskForIsThePlayers) {
    const Box usable{0, 0, 1024, 748};
    for (const Manager& m : kManagers) {
        for (const int at : {0, 1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(m.name) + ", moved at look " + std::to_string(at));
            const Move move{at, Point{100, 60}};
            const Outcome out = play(m, usable, move);
            EXPECT_EQ(out.content.left, move.to.x) << show(out.content);
            EXPECT_EQ(out.content.top, move.to.y) << show(out.content);
        }
    }
}

// A look that finds the window sized, maximised or hidden by someone else
// ends the fit at once, asking nothing.
TEST(LateFitTest, AWindowChangedByAnyoneElseIsLeftAlone) {
    const Box usable{0, 0, 1024, 748};
    const Box content{2, 22, 1022, 766};
    const Box frame{1, 2, 1023, 767};
    struct Case {
        const char* name;
        LateFit::Look look;
    };
    const Case cases[] = {
        {"maximised, minimised, hidden or sized by the grip",
         LateFit::Look{LateFit::Look::Framed{content, frame}, false, usable}},
        {"sized by the player as it came",
         LateFit::Look{LateFit::Look::Framed{Box{2, 22, 802, 622}, Box{1, 2, 803, 623}}, true,
                       usable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateFit fit(Point{2, 2}, WindowSize{1020, 744}, WindowSize{640, 480});
        EXPECT_EQ(fit.look(c.look).kind, LateFit::Step::Kind::Stop);
        EXPECT_EQ(fit.look(LateFit::Look{LateFit::Look::Framed{content, frame}, true, usable}).kind,
                  LateFit::Step::Kind::Stop);
    }
}

} // namespace
