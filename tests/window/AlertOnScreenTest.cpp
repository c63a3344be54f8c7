// SPDX-License-Identifier: MIT
// An alert on a display whose desktop cannot show a message box (the
// AlertOnXvfb test: a bare virtual display, without window manager, zenity
// or core X fonts) is on screen all the same, with its text, and closing it
// answers. Seen from outside the program, as the player would see it: the
// window is found by its title through a connection of the test's own, its
// pixels are read back from the X server, and it is closed the way a window
// manager closes a window. Skipped without a display and under the dummy
// video driver.
#include "platform/Shims.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool haveDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Where zenity is found, SDL shows the message box through it: the desktop
// can show one, and the program's own alert is not what is tested.
bool zenityFound() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/zenity").c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string titleOf(::Display* x, ::Window w) {
    const Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(x, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(x, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The viewable window of that title, searched through the whole tree.
std::optional<::Window> findWindow(::Display* x, ::Window from, const std::string& title) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, from, &attributes) && attributes.map_state == IsViewable &&
        titleOf(x, from) == title)
        return from;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, from, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<::Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = findWindow(x, children[i], title);
    if (children) XFree(children);
    return found;
}

unsigned channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

// How many pixels of the window, as the X server shows it, are text ink:
// dark in every channel.
int inkOnScreen(::Display* x, ::Window w) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, w, &attributes)) return 0;
    XImage* image = XGetImage(x, w, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    int ink = 0;
    for (int py = 0; py < attributes.height; ++py) {
        for (int px = 0; px < attributes.width; ++px) {
            const unsigned long p = XGetPixel(image, px, py);
            if (channel(p, image->red_mask) < 0x50 && channel(p, image->green_mask) < 0x50 &&
                channel(p, image->blue_mask) < 0x50)
                ++ink;
        }
    }
    XDestroyImage(image);
    return ink;
}

// Asks the window to close, as a window manager does for its close box.
void closeLikeAWindowManager(::Display* x, ::Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &event);
    XFlush(x);
}

} // namespace

TEST(AlertOnScreen, AnAlertTheDesktopCannotShowIsShownByTheProgram) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    if (zenityFound()) GTEST_SKIP() << "zenity shows the desktop's message box here";

    const std::string caption = "The puzzle could not be saved";
    std::atomic<bool> answered{false};
    std::atomic<bool> found{false};
    std::atomic<int> ink{0};
    // The player, outside the program: waits for the alert to appear with
    // its text, then closes it.
    std::thread player([&] {
        ::Display* x = XOpenDisplay(nullptr);
        if (!x) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::optional<::Window> alert;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            if (!alert) alert = findWindow(x, DefaultRootWindow(x), caption);
            if (alert) {
                found = true;
                ink = inkOnScreen(x, *alert);
                // Caption and text are drawn: more ink than a stray line.
                if (ink > 200) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (alert && !answered) closeLikeAWindowManager(x, *alert);
        XCloseDisplay(x);
    });
    const int answer = MessageBox(nullptr, "The configuration folder cannot be written.",
                                  caption.c_str(), kMessageBoxOkCancel);
    answered = true;
    player.join();

    EXPECT_TRUE(found) << "no window titled \"" << caption << "\" came on screen";
    EXPECT_GT(ink, 200) << "the alert's text is not on screen";
    // Closing the window is the way out: cancel.
    EXPECT_EQ(answer, kMessageBoxCancel);
}
