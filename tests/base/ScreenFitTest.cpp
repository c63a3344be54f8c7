// SPDX-License-Identifier: MIT
// Where a window goes on the screen and at what size, for the usable area
// and the frame the window manager gives it: the first fit's arithmetic and
// the refit of a window once it is framed.
#include "platform/ScreenFit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::Box;
using platform::ScreenFit;
using platform::WindowSize;

namespace {

// Boxes compared by their text, which also names them in a failure.
std::string show(const Box& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " +
           std::to_string(b.right) + ", " + std::to_string(b.bottom) + ")";
}

} // namespace

TEST(ScreenFitTest, FittingToTheScreen) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        Box usable;
        Box frame;
        WindowSize expected;
    };
    const Box titled{1, 22, 1, 1};
    const Case cases[] = {
        {"1024 x 768 on a 1024 x 746 screen: 4 pixels of air, less the frame", 1024, 768,
         Box{0, 22, 1024, 768}, titled, WindowSize{1024 - 4 - 2, 746 - 4 - 23}},
        {"a window that fits stays", 800, 600, Box{0, 0, 1280, 1024}, titled, WindowSize{800, 600}},
        {"only the height reaches the screen: both sides are cut", 700, 900, Box{0, 0, 1280, 800},
         titled, WindowSize{700, 800 - 4 - 23}},
        {"a screen no wider than the mode keeps its width", 1024, 768, Box{0, 0, 640, 480}, titled,
         WindowSize{640 - 2, 480 - 23}},
        {"a screen one pixel wider than the mode loses the air", 1024, 768, Box{0, 0, 641, 481},
         Box{0, 0, 0, 0}, WindowSize{637, 477}},
        {"screen coordinates away from zero", 2000, 2000, Box{-1920, 100, 0, 1180}, Box{0, 0, 0, 0},
         WindowSize{1916, 1076}},
        {"a frame larger than the screen still gives a window", 500, 500, Box{0, 0, 100, 100},
         Box{200, 200, 200, 200}, WindowSize{1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSize got =
            ScreenFit::fitToScreen(c.width, c.height, c.usable, c.frame, 640, 480);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

TEST(ScreenFitTest, CentringFrameAndAll) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        Box usable;
        Box frame;
        Box expected;
    };
    const Case cases[] = {
        {"no frame", 800, 600, Box{0, 25, 1280, 1024}, Box{0, 0, 0, 0}, Box{240, 224, 1040, 824}},
        {"a title bar moves the content down", 800, 600, Box{0, 25, 1280, 1024}, Box{2, 20, 2, 2},
         Box{240, 233, 1040, 833}},
        {"larger than the screen: the frame's corner stays on it", 2000, 1500,
         Box{0, 25, 1280, 1024}, Box{2, 20, 2, 2}, Box{2, 45, 2002, 1545}},
        {"a second screen on the left", 400, 300, Box{-1000, 0, 0, 800}, Box{0, 0, 0, 0},
         Box{-700, 250, -300, 550}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Box got = ScreenFit::centredBounds(c.width, c.height, c.usable, c.frame);
        EXPECT_EQ(show(got), show(c.expected));
    }
}

// A window as a window manager that told its frame too late framed it, put
// within the usable area once it is seen: the figures of the first cases
// are fluxbox's on a 1024 x 768 screen with its toolbar at the bottom.
TEST(ScreenFitTest, RefittingAWindowOnceFramed) {
    struct Case {
        const char* name;
        Box content;
        Box frame;
        Box usable;
        std::optional<Box> expected;
    };
    const Box usable{0, 0, 1024, 748};
    const Case cases[] = {
        {"past the bottom: cut as the first fit would, then centred", Box{3, 22, 1023, 766},
         Box{2, 2, 1024, 770}, usable, Box{3, 22, 1021, 742}},
        {"window and frame within the area stay", Box{3, 22, 1021, 742}, Box{2, 2, 1022, 746},
         usable, std::nullopt},
        {"only the frame runs past the top: moved, not cut", Box{100, 10, 900, 610},
         Box{99, -10, 901, 614}, usable, Box{112, 82, 912, 682}},
        {"an area smaller than the minimum keeps the minimum and the title bar",
         Box{0, 20, 700, 520}, Box{0, 0, 700, 522}, Box{0, 0, 640, 480}, Box{0, 20, 640, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Box> got =
            ScreenFit::refitFramed(c.content, c.frame, c.usable, WindowSize{640, 480});
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(show(*got), show(*c.expected));
        }
    }
}
