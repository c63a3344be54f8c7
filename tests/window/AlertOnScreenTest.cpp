// SPDX-License-Identifier: MIT
// The game's alerts on a real display (the AlertOnXvfb tests: virtual
// displays of 1024 x 768 and 640 x 480, bare and under a window manager)
// are on screen, wholly, with their text, and the player's keys, closing
// and a quit the desktop asks for answer them. Seen from outside the
// program, as the player would see it: the window is found by its title
// through a connection of the test's own, its pixels are read back from the
// X server, keys come through XTest, and it is closed the way a window
// manager closes a window. Skipped without a display and under the dummy
// video driver.
#include "XDesktop.h"
#include "platform/AlertWindow.h"
#include "platform/Shims.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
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

    const std::string caption = "The puzzle could not be saved";
    std::atomic<bool> answered{false};
    std::atomic<bool> found{false};
    std::atomic<int> ink{0};
    // The player, outside the program: waits for the alert to appear with
    // its text, then closes it.
    std::thread player([&] {
        xdesktop::Desktop desktop;
        if (!desktop.open()) {
            ADD_FAILURE() << xdesktop::Desktop::notOpened();
            return;
        }
        ::Display* x = desktop.display();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::optional<::Window> alert;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            if (!alert) alert = desktop.findTitled(caption);
            if (alert) {
                found = true;
                ink = inkOnScreen(x, *alert);
                // Caption and text are drawn: more ink than a stray line.
                if (ink > 200) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (alert && !answered) closeLikeAWindowManager(x, *alert);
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

namespace {

// The words of every alert the game shows, as long as they get: a kept-aside
// settings file deep in a long home folder, or in a path of thousands of
// bytes, the desktop picture's place, the data file's missing path.
struct GameAlert {
    const char* name;
    std::string caption;
    std::string text;
    unsigned long type;
};

std::vector<GameAlert> gameAlerts() {
    const std::string home = "/home/margaretha-vandenberghe-lindqvist/.config";
    std::string deep = "/home/margaretha-vandenberghe-lindqvist";
    for (int i = 0; deep.size() < 3700; ++i)
        deep += "/Pictures from the attic, box " + std::to_string(i);
    return {
        {"damaged settings", "Pelmaroo",
         "Your saved settings and puzzles could not be read, so the game starts with its "
         "default settings. The damaged file is kept as " +
             home + "/pelmaroo/tallowick.Jigsaw.plist.corrupt-2026-12-15T19-45-40.plist.",
         0},
        {"damaged settings in a deep folder", "Pelmaroo",
         "Your saved settings and puzzles could not be read, so the game starts with its "
         "default settings. The damaged file is kept as " +
             deep + "/.config/pelmaroo/tallowick.Jigsaw.plist.corrupt-2026-12-15T19-45-40.plist.",
         0},
        {"settings left in place", "Pelmaroo",
         "Your saved settings and puzzles could not be read (Permission denied), so the game "
         "starts with its default settings and saves nothing, to leave " +
             home + "/pelmaroo/tallowick.Jigsaw.plist as it is.",
         0},
        {"settings not locked", "Pelmaroo",
         "The game cannot lock its settings folder, so another copy of it may be using your "
         "saved puzzles: this run saves nothing.",
         0},
        {"second copy", "Pelmaroo is already running",
         "Only one copy of the game can run at a time: use the window that is open.", 0},
        {"quit question", "Quit without saving the puzzle?",
         "The puzzle could not be saved: the preferences file could not be written. If you "
         "quit now, the puzzle on the table is lost.",
         kMessageBoxQuitCancel},
        {"desktop picture", "Pelmaroo",
         "The picture was saved as /home/margaretha-vandenberghe-lindqvist/Pictures/"
         "Pelmaroo.jpg. Your desktop could not be asked to show it; set it as your desktop "
         "picture in your desktop's settings.",
         0},
        {"no web browser", "Pelmaroo",
         "No web browser could be started. The page is at "
         "https://github.com/pelmaroo/pelmaroo#adding-a-puzzle-of-your-own.",
         0},
        {"data file", "Tallowick Error",
         "Error Opening /usr/local/share/games/pelmaroo/Resources/Pelmaroo.rsrc#datfile", 0},
        {"no puzzles", "Pelmaroo", "No puzzles installed", 0},
        {"cannot start", "Pelmaroo cannot start",
         "The game's resources folder is missing. Set PELMAROO_RESOURCES to the folder that "
         "holds Pelmaroo.rsrc, or run the game from its build folder.",
         0},
        {"no window", "Pelmaroo cannot start", "No window could be opened: is a display available?",
         0},
    };
}

// What the program's own alert window showed, as its watcher saw it.
struct Drawn {
    std::mutex mutex;
    bool shown = false;
    int width = 0;
    int height = 0;
    platform::Box text{0, 0, 0, 0};
    // Ink outside the text's bounds above the buttons: a line cut off at
    // the window's edge.
    int strayInk = 0;
    int ink = 0;
};

bool dark(uint32_t argb) {
    return ((argb >> 16) & 0xFF) < 0x50 && ((argb >> 8) & 0xFF) < 0x50 && (argb & 0xFF) < 0x50;
}

void watch(Drawn& drawn) {
    platform::AlertWindow::setWatcher([&drawn](platform::AlertWindow& alert) {
        std::lock_guard<std::mutex> lock(drawn.mutex);
        drawn.shown = true;
        drawn.width = alert.width();
        drawn.height = alert.height();
        drawn.text = alert.textBounds();
        const platform::PixelBuffer& p = alert.pixels();
        for (int y = 1; y < drawn.text.bottom && y < p.height - 1; ++y)
            for (int x = 1; x < p.width - 1; ++x) {
                if (!dark(p.row(y)[x])) continue;
                const bool inside = x >= drawn.text.left && x < drawn.text.right &&
                                    y >= drawn.text.top && y < drawn.text.bottom;
                (inside ? drawn.ink : drawn.strayInk) += 1;
            }
    });
}

// The player: waits for the alert titled caption to come up (with the
// keyboard, where act types), notes where it lies, then does what act says. An alert that
// does not come up so, or does not go away, is closed the way a window
// manager closes a window, so that the test fails instead of hanging.
struct Seen {
    xdesktop::Place place;
    std::string trouble;
};

void play(const std::string& caption, std::atomic<bool>& answered, Seen& seen,
          const std::function<void(xdesktop::Desktop&)>& act, const std::string& name = "",
          bool types = true) {
    xdesktop::Desktop x;
    std::optional<::Window> alert;
    if (!x.open()) {
        seen.trouble = xdesktop::Desktop::notOpened();
        return;
    }
    constexpr double kPatience = 60;
    if (!xdesktop::waitUntil([&] { return answered || (alert = x.findTitled(caption)); },
                             kPatience) ||
        !alert) {
        seen.trouble = "no window titled \"" + caption + "\" came on screen";
        return;
    }
    // Given a moment to be placed where it stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    seen.place = x.placeOf(*alert);
    if (types && !xdesktop::waitUntil([&] { return answered || x.hasFocus(*alert); }, kPatience)) {
        seen.trouble = "the alert never had the keyboard";
    } else {
        if (!name.empty()) x.screenshotIfAsked(name);
        act(x);
        if (xdesktop::waitUntil([&] { return bool(answered); }, kPatience)) return;
        seen.trouble = "the alert was not answered";
    }
    closeLikeAWindowManager(x.display(), *alert);
}

} // namespace

// Each alert of the game lies wholly on the screen, as the 640 x 480 and
// 1024 x 768 displays of the AlertOnXvfb tests have it, bare or under the
// window manager they may start (PELMAROO_WINDOW_MANAGER names it), its
// text wrapped inside it; Return and Escape answer it.
TEST(AlertOnScreen, EveryAlertOfTheGameLiesWhollyOnTheScreenWithItsWholeText) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    if (const char* manager = std::getenv("PELMAROO_WINDOW_MANAGER"); manager && *manager) {
        xdesktop::Desktop x;
        ASSERT_TRUE(x.open()) << xdesktop::Desktop::notOpened();
        ASSERT_TRUE(xdesktop::waitUntil([&] { return x.managing(); }, 60))
            << manager << " does not manage the display";
    }
    {
        for (const GameAlert& a : gameAlerts()) {
            SCOPED_TRACE(a.name);
            Drawn drawn;
            watch(drawn);
            std::atomic<bool> answered{false};
            Seen seen;
            const bool quitQuestion = a.type == kMessageBoxQuitCancel;
            std::thread player([&] {
                play(
                    a.caption, answered, seen,
                    [&](xdesktop::Desktop& x) { x.key(quitQuestion ? XK_Escape : XK_Return); },
                    a.name);
            });
            const int answer = MessageBox(nullptr, a.text.c_str(), a.caption.c_str(), a.type);
            answered = true;
            player.join();
            platform::AlertWindow::setWatcher(nullptr);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

            EXPECT_EQ(seen.trouble, "");
            EXPECT_EQ(answer, quitQuestion ? kMessageBoxCancel : kMessageBoxDefault);
            xdesktop::Desktop x;
            ASSERT_TRUE(x.open()) << xdesktop::Desktop::notOpened();
            const xdesktop::Place& p = seen.place;
            EXPECT_TRUE(p.width > 0 && p.x >= 0 && p.y >= 0 && p.x + p.width <= x.screenWidth() &&
                        p.y + p.height <= x.screenHeight())
                << "the alert lies at " << p.x << "," << p.y << ", " << p.width << " x "
                << p.height << " on a screen of " << x.screenWidth() << " x "
                << x.screenHeight();
            // The box that wraps: the program's own, its lines within the
            // text's bounds, which lie inside it.
            std::lock_guard<std::mutex> lock(drawn.mutex);
            EXPECT_TRUE(drawn.shown) << "not the program's own alert, which wraps its text";
            if (!drawn.shown) continue;
            EXPECT_GE(drawn.text.left, 1);
            EXPECT_LE(drawn.text.right, drawn.width - 1);
            EXPECT_GT(drawn.ink, 100) << "no text";
            EXPECT_EQ(drawn.strayInk, 0) << "a line runs past the text's bounds";
        }
    }
}

// A quit that the desktop asks of the program (a logout's SIGTERM) while the
// game asks whether to quit is the answer, and stays for the program to
// take as it takes any quit.
TEST(AlertOnScreen, AQuitFromTheDesktopAnswersTheQuitQuestionAndStaysForTheProgram) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    const std::string caption = "Quit without saving the puzzle?";
    std::atomic<bool> answered{false};
    Seen seen;
    std::thread player([&] {
        play(
            caption, answered, seen, [](xdesktop::Desktop&) { ::kill(::getpid(), SIGTERM); }, "",
            false);
    });
    const int answer =
        MessageBox(nullptr, "The puzzle could not be saved. If you quit now, it is lost.",
                   caption.c_str(), kMessageBoxQuitCancel);
    answered = true;
    player.join();
    EXPECT_EQ(seen.trouble, "");
    EXPECT_EQ(answer, kMessageBoxDefault) << "Quit";
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// SDL wakes a waiting loop with an X event sent to one of the program's
// windows on an X connection of its own: while an alert is up, to the
// alert, from the threads that queue events and from the main task itself
// as it takes in the desktop's close request. A busy X server may carry out
// such a wake-up after the alert's window is gone, which the program's own
// connection holds the server for here (a grab, from the close request to
// the alert's end): the error the server then sends about the closed window
// must not end this process, which the wake-ups that follow would see.
TEST(AlertOnScreen, AlertsComeAndGoWhileOtherThreadsWakeTheProgram) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    constexpr int kAlerts = 40;
    const Uint32 busy = SDL_RegisterEvents(1);
    ASSERT_NE(busy, static_cast<Uint32>(-1));
    std::atomic<bool> stop{false};
    // As the render and input threads queue their work.
    std::vector<std::thread> wakers;
    for (int i = 0; i < 2; ++i)
        wakers.emplace_back([&] {
            while (!stop) {
                SDL_Event e{};
                e.type = busy;
                SDL_PushEvent(&e);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    // The close request comes while the alert waits for the desktop, from
    // a thread of the desktop's, on the program's connection that holds the
    // server.
    ::Display* held = nullptr;
    std::thread closer;
    platform::AlertWindow::setWatcher([&](platform::AlertWindow& alert) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(alert.sdlId()), &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return;
        held = info.info.x11.display;
        XGrabServer(held);
        XFlush(held);
        closer = std::thread([x = held, w = info.info.x11.window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closeLikeAWindowManager(x, w);
        });
    });
    int answered = 0;
    for (int i = 0; i < kAlerts; ++i) {
        answered += MessageBox(nullptr, "Quit anyway?", "Pelmaroo", kMessageBoxOkCancel) ==
                    kMessageBoxCancel;
        if (closer.joinable()) closer.join();
        if (held) {
            XUngrabServer(held);
            XFlush(held);
        }
        SDL_FlushEvent(busy);
    }
    platform::AlertWindow::setWatcher(nullptr);
    // What the X server has to say of the alerts comes back with the
    // wake-ups sent next, to a window that stays.
    SDL_Window* stays = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    SDL_Event e;
    for (int i = 0; i < 20; ++i)
        SDL_WaitEventTimeout(&e, 20);
    stop = true;
    for (std::thread& t : wakers)
        t.join();
    SDL_DestroyWindow(stays);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(answered, kAlerts) << "each alert closed by the desktop answers Cancel";
}
