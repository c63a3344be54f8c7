// SPDX-License-Identifier: MIT
// The program's own alert on a real display (the AlertOnXvfb test): what
// the X server shows is what the alert drew, text and buttons readable and
// in place, the window centred; Return, Escape, clicks and the close box
// answer as they should, and the program's other events wait for the
// answer. Skipped without a display and under the dummy video driver.
//
// With PELMAROO_SCREENSHOTS naming a folder, each alert shown is also
// written there as alert-<n>.png, for people to look at.
#include "platform/AlertWindow.h"
#include "platform/Alert.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <SDL_syswm.h>
#include <X11/Xutil.h>
// Xlib's macros of these names would stand for the names of this file.
#undef None
#undef Bool
#undef Status

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::AlertButton;
using platform::AlertButtons;
using platform::AlertRequest;
using platform::AlertWindow;
using platform::Box;

namespace {

bool haveDisplay() {
    return platform::Window::display() == platform::Window::Display::Seen;
}

unsigned channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The window's pixels as the X server shows them, 0xFFRRGGBB; empty when
// they cannot be read.
std::vector<uint32_t> onScreen(const AlertWindow& alert) {
    SDL_Window* sdl = SDL_GetWindowFromID(alert.sdlId());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    ::Display* x = info.info.x11.display;
    XSync(x, False);
    XImage* image =
        XGetImage(x, info.info.x11.window, 0, 0, alert.width(), alert.height(), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<uint32_t> pixels;
    for (int y = 0; y < alert.height(); ++y) {
        for (int px = 0; px < alert.width(); ++px) {
            const unsigned long p = XGetPixel(image, px, y);
            pixels.push_back(0xFF000000u | channel(p, image->red_mask) << 16 |
                             channel(p, image->green_mask) << 8 | channel(p, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool isInk(uint32_t argb) {
    return ((argb >> 16) & 0xFF) < 0x50 && ((argb >> 8) & 0xFF) < 0x50 && (argb & 0xFF) < 0x50;
}

int inkIn(const std::vector<uint32_t>& pixels, int width, const Box& area) {
    int ink = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            ink += isInk(pixels[static_cast<size_t>(y) * width + x]);
    return ink;
}

// How many pixels of the area differ from the colour of its middle row's
// first inner pixel: a button's label on its face.
int markedIn(const std::vector<uint32_t>& pixels, int width, const Box& area) {
    const uint32_t face =
        pixels[static_cast<size_t>((area.top + area.bottom) / 2) * width + area.left + 3];
    int marked = 0;
    for (int y = area.top + 3; y < area.bottom - 3; ++y)
        for (int x = area.left + 3; x < area.right - 3; ++x)
            marked += pixels[static_cast<size_t>(y) * width + x] != face;
    return marked;
}

void writePng(const std::vector<uint32_t>& pixels, int width, int height) {
    const char* folder = std::getenv("PELMAROO_SCREENSHOTS");
    if (!folder || !*folder || pixels.empty()) return;
    static int count = 0;
    const std::filesystem::path file =
        std::filesystem::path(folder) / ("alert-" + std::to_string(++count) + ".png");
    std::filesystem::create_directories(file.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr);
}

SDL_Event key(const AlertWindow& alert, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = alert.sdlId();
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return e;
}

SDL_Event mouse(const AlertWindow& alert, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = alert.sdlId();
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = alert.sdlId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

std::vector<SDL_Event> click(const AlertWindow& alert, AlertButton which) {
    const Box b = alert.buttonBounds(which);
    const int x = (b.left + b.right) / 2;
    const int y = (b.top + b.bottom) / 2;
    return {mouse(alert, SDL_MOUSEBUTTONDOWN, x, y), mouse(alert, SDL_MOUSEBUTTONUP, x, y)};
}

SDL_Event closeBox(const AlertWindow& alert) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = alert.sdlId();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return e;
}

// Another program destroys the alert's window, as `xdotool windowclose`
// does: XDestroyWindow on a connection of its own.
void destroyFromOutside(const AlertWindow& alert) {
    SDL_Window* sdl = SDL_GetWindowFromID(alert.sdlId());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* other = XOpenDisplay(nullptr);
    if (!other) return;
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
}

// Shows the alert with a watcher that runs look once the alert is on
// screen, then pushes the events that act chooses. Should the alert not
// answer them within a minute, it is closed from outside and timedOut says
// so, so that a fault fails the test instead of hanging it. The alert is
// shown by show: the window's own, or the program's way to it.
struct Shown {
    AlertButton answer = AlertButton::Default;
    bool watched = false;
    bool timedOut = false;
};
using ShowAlert = std::function<std::optional<AlertButton>(const AlertRequest&)>;
Shown showAlert(const AlertRequest& request, const std::function<void(const AlertWindow&)>& look,
                const std::function<std::vector<SDL_Event>(const AlertWindow&)>& act,
                const ShowAlert& show = AlertWindow::show) {
    Shown shown;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    uint32_t id = 0;
    std::thread watchdog;
    AlertWindow::setWatcher([&](AlertWindow& alert) {
        shown.watched = true;
        id = alert.sdlId();
        look(alert);
        for (SDL_Event e : act(alert))
            SDL_PushEvent(&e);
        watchdog = std::thread([&, id] {
            std::unique_lock<std::mutex> lock(mutex);
            if (answered.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) return;
            shown.timedOut = true;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = id;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&e);
        });
    });
    const std::optional<AlertButton> answer = show(request);
    AlertWindow::setWatcher(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    answered.notify_all();
    if (watchdog.joinable()) watchdog.join();
    EXPECT_TRUE(answer.has_value()) << "no alert window could be opened";
    if (answer) shown.answer = *answer;
    return shown;
}

class AlertWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no display";
    }
    // Events left in SDL's queue are not the next case's.
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }
};

} // namespace

TEST_F(AlertWindowTest, IsOnScreenCentredAndReadable) {
    struct Case {
        const char* name;
        AlertRequest request;
        int buttons;
    };
    const std::string longWords =
        "The puzzle could not be saved: the preferences file could not be written. Check that "
        "the configuration folder can be written and that the disk is not full, then save "
        "again from the menu. Until then the puzzle stays on the table as it is now.";
    const Case cases[] = {
        {"one short line", {"Pelmaroo", "No puzzles installed", AlertButtons::Ok}, 1},
        {"a long text", {"Pelmaroo", longWords.substr(0, 255), AlertButtons::OkCancel}, 2},
        {"one long word", {"Pelmaroo cannot start", std::string(255, 'W'), AlertButtons::Ok}, 1},
        {"lines of their own",
         {"Save the puzzle?", "Its pieces stay\ras they lie.\r\nQuit \xC3\xA0 la fois?",
          AlertButtons::YesNo},
         2},
        {"a caption alone", {"Quit anyway?", "", AlertButtons::YesNo}, 2},
    };
    const Box usable = platform::Window::usableScreenBounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = showAlert(
            c.request,
            [&](const AlertWindow& alert) {
                const int w = alert.width();
                const int h = alert.height();
                // A small window in the middle of the screen.
                EXPECT_GE(w, 300);
                EXPECT_LE(w, 600);
                EXPECT_GE(h, 80);
                EXPECT_LE(h, 400);
                SDL_Window* sdl = SDL_GetWindowFromID(alert.sdlId());
                ASSERT_NE(sdl, nullptr);
                int x = 0;
                int y = 0;
                SDL_GetWindowPosition(sdl, &x, &y);
                EXPECT_NEAR(x + w / 2, (usable.left + usable.right) / 2, 1);
                EXPECT_NEAR(y + h / 2, (usable.top + usable.bottom) / 2, 1);
                EXPECT_EQ(SDL_GetWindowTitle(sdl), platform::windows1252ToUtf8(c.request.caption));

                // The text inside the window, the buttons below it, side by
                // side, none over another.
                const Box text = alert.textBounds();
                EXPECT_GE(text.left, 10);
                EXPECT_LE(text.right, w - 10);
                EXPECT_GE(text.top, 10);
                std::vector<Box> buttons;
                for (AlertButton b : {AlertButton::Cancel, AlertButton::Default}) {
                    const Box r = alert.buttonBounds(b);
                    if (r.right > r.left) buttons.push_back(r);
                }
                ASSERT_EQ(static_cast<int>(buttons.size()), c.buttons);
                for (const Box& r : buttons) {
                    EXPECT_GE(r.top, text.bottom + 10);
                    EXPECT_LE(r.bottom, h - 10);
                    EXPECT_GE(r.left, 10);
                    EXPECT_LE(r.right, w - 10);
                    EXPECT_GE(r.bottom - r.top, 20);
                }
                if (buttons.size() == 2) {
                    EXPECT_LE(buttons[0].right, buttons[1].left) << "the default button is right";
                }

                // What the screen shows is what was drawn, and it holds text.
                const std::vector<uint32_t> screen = onScreen(alert);
                ASSERT_EQ(screen.size(), static_cast<size_t>(w) * h);
                writePng(screen, w, h);
                const platform::PixelBuffer& drawn = alert.pixels();
                int differing = 0;
                for (int py = 0; py < h; ++py)
                    for (int px = 0; px < w; ++px)
                        differing += (drawn.row(py)[px] | 0xFF000000u) !=
                                     screen[static_cast<size_t>(py) * w + px];
                EXPECT_EQ(differing, 0) << "pixels on screen that were not drawn so";
                const int lines =
                    std::max(1, (text.bottom - text.top) / 16); // at least a line each
                EXPECT_GT(inkIn(screen, w, text), 60 * lines) << "too little text";
                EXPECT_EQ(inkIn(screen, w, Box{0, 0, w, text.top}), 0) << "ink above the text";
                for (const Box& r : buttons)
                    EXPECT_GT(markedIn(screen, w, r), 20) << "a button without its label";
            },
            [](const AlertWindow& alert) {
                return std::vector<SDL_Event>{key(alert, SDLK_RETURN)};
            });
        EXPECT_TRUE(shown.watched);
        EXPECT_FALSE(shown.timedOut);
        EXPECT_EQ(shown.answer, AlertButton::Default);
    }
}

// What the program asks an alert to say it says whole, its caption too,
// which is also the window's title; only a text too long for the screen
// is shortened, in the middle of its path, with an ellipsis where the
// characters left out were: the path's start and its end, the file's name
// the player looks for, stay, and the alert fits the screen.
TEST_F(AlertWindowTest, SaysTheWholeTextAndShortensOnlyWhatTheScreenCannotHold) {
    const std::string words = "Your saved settings and puzzles could not be read, so the game "
                              "starts with its default settings. The damaged file is kept as ";
    const std::string fileName = "/tallowick.Jigsaw.plist.corrupt-2026-12-15T19-45-40.plist.";
    std::string longPath = "/home";
    for (int i = 0; longPath.size() < 4000 - fileName.size(); ++i)
        longPath += "/folder " + std::to_string(i) + " of the pictures from the attic";
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* name;
        AlertRequest request;
        bool shortened;
    };
    const Case cases[] = {
        {"a message of 300 characters",
         {"Pelmaroo",
          words +
              "/home/margaretha-vandenberghe-lindqvist/Shared with the whole family/Settings kept "
              "from the old computer/.config/pelmaroo" +
              fileName,
          AlertButtons::Ok},
         false},
        {"a caption of 300 characters",
         {"The puzzle " + std::string(280, 'W') + " is saved", "Quit anyway?", AlertButtons::Ok},
         false},
        {"a path of 4,000 characters",
         {"Pelmaroo", words + longPath + fileName, AlertButtons::Ok},
         true},
    };
    // Through the program's way to the alert, as every alert of the game.
    const ShowAlert throughTheProgram = [](const AlertRequest& r) {
        return std::optional<AlertButton>(platform::Alert::show(
            r.caption.c_str(), r.text.c_str(), r.buttons, platform::AlertEncoding::Utf8));
    };
    // Lines are broken at spaces, which they leave out, or inside a word.
    const auto withoutSpaces = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    const Box usable = platform::Window::usableScreenBounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(std::max(c.request.caption.size(), c.request.text.size()), 300u);
        const Shown shown = showAlert(
            c.request,
            [&](const AlertWindow& alert) {
                SDL_Window* sdl = SDL_GetWindowFromID(alert.sdlId());
                ASSERT_NE(sdl, nullptr);
                EXPECT_EQ(SDL_GetWindowTitle(sdl), c.request.caption);
                int x = 0;
                int y = 0;
                SDL_GetWindowPosition(sdl, &x, &y);
                EXPECT_GE(y, usable.top);
                EXPECT_LE(y + alert.height(), usable.bottom);
                EXPECT_GE(x, usable.left);
                EXPECT_LE(x + alert.width(), usable.right);
                std::string drawn;
                for (const std::string& line : alert.lines())
                    drawn += line;
                drawn = withoutSpaces(drawn);
                const std::string asked = withoutSpaces(c.request.caption + c.request.text);
                if (!c.shortened) {
                    EXPECT_EQ(drawn, asked);
                    return;
                }
                EXPECT_LT(drawn.size(), asked.size());
                const std::string start = withoutSpaces(c.request.caption + words) + "/home/";
                EXPECT_EQ(drawn.substr(0, start.size()), start) << drawn;
                const size_t mark = drawn.find(ellipsis);
                ASSERT_NE(mark, std::string::npos) << drawn;
                const std::string end = drawn.substr(mark + ellipsis.size());
                ASSERT_GE(end.size(), fileName.size()) << drawn;
                EXPECT_EQ(end.substr(end.size() - fileName.size()), fileName) << drawn;
                // What stands either side of the mark is the path's, as it
                // was asked.
                EXPECT_NE(asked.find(drawn.substr(0, mark)), std::string::npos);
                EXPECT_NE(asked.find(end), std::string::npos);
            },
            [](const AlertWindow& alert) {
                return std::vector<SDL_Event>{key(alert, SDLK_RETURN)};
            },
            throughTheProgram);
        EXPECT_TRUE(shown.watched);
        EXPECT_FALSE(shown.timedOut);
    }
}

TEST_F(AlertWindowTest, KeysClicksAndTheCloseBoxAnswer) {
    using Act = std::function<std::vector<SDL_Event>(const AlertWindow&)>;
    struct Case {
        const char* name;
        AlertButtons buttons;
        Act act;
        AlertButton expected;
    };
    const auto keys = [](std::vector<SDL_Keycode> syms) {
        return [syms](const AlertWindow& a) {
            std::vector<SDL_Event> events;
            for (SDL_Keycode k : syms)
                events.push_back(key(a, k));
            return events;
        };
    };
    const auto clicking = [](AlertButton b) {
        return [b](const AlertWindow& a) { return click(a, b); };
    };
    const Act closing = [](const AlertWindow& a) { return std::vector<SDL_Event>{closeBox(a)}; };
    const Act destroying = [](const AlertWindow& a) {
        destroyFromOutside(a);
        return std::vector<SDL_Event>{};
    };
    const Case cases[] = {
        {"Return on OK alone", AlertButtons::Ok, keys({SDLK_RETURN}), AlertButton::Default},
        {"Escape on OK alone", AlertButtons::Ok, keys({SDLK_ESCAPE}), AlertButton::Default},
        {"closing OK alone", AlertButtons::Ok, closing, AlertButton::Default},
        {"a click on OK alone", AlertButtons::Ok, clicking(AlertButton::Default),
         AlertButton::Default},
        {"keypad Enter", AlertButtons::OkCancel, keys({SDLK_KP_ENTER}), AlertButton::Default},
        {"Escape cancels", AlertButtons::OkCancel, keys({SDLK_ESCAPE}), AlertButton::Cancel},
        {"other keys do nothing", AlertButtons::OkCancel, keys({SDLK_a, SDLK_SPACE, SDLK_ESCAPE}),
         AlertButton::Cancel},
        {"a click on Cancel", AlertButtons::OkCancel, clicking(AlertButton::Cancel),
         AlertButton::Cancel},
        {"a click on OK", AlertButtons::OkCancel, clicking(AlertButton::Default),
         AlertButton::Default},
        {"a click on Yes", AlertButtons::YesNo, clicking(AlertButton::Default),
         AlertButton::Default},
        {"a click on No", AlertButtons::YesNo, clicking(AlertButton::Cancel), AlertButton::Cancel},
        {"closing is No", AlertButtons::YesNo, closing, AlertButton::Cancel},
        {"another program destroying it is No", AlertButtons::YesNo, destroying,
         AlertButton::Cancel},
        {"Return keeps from quitting", AlertButtons::QuitCancel, keys({SDLK_RETURN}),
         AlertButton::Cancel},
        {"Escape keeps from quitting", AlertButtons::QuitCancel, keys({SDLK_ESCAPE}),
         AlertButton::Cancel},
        {"a click on Quit", AlertButtons::QuitCancel, clicking(AlertButton::Default),
         AlertButton::Default},
        {"a Return held from before repeats, then Escape", AlertButtons::YesNo,
         [](const AlertWindow& a) {
             return std::vector<SDL_Event>{key(a, SDLK_RETURN, true), key(a, SDLK_ESCAPE)};
         },
         AlertButton::Cancel},
        {"a press taken off its button, then Return", AlertButtons::OkCancel,
         [](const AlertWindow& a) {
             const Box b = a.buttonBounds(AlertButton::Cancel);
             const int y = (b.top + b.bottom) / 2;
             return std::vector<SDL_Event>{mouse(a, SDL_MOUSEBUTTONDOWN, b.left + 5, y),
                                           mouse(a, SDL_MOUSEMOTION, 2, 2),
                                           mouse(a, SDL_MOUSEBUTTONUP, 2, 2), key(a, SDLK_RETURN)};
         },
         AlertButton::Default},
        {"a click beside the buttons, then Escape", AlertButtons::OkCancel,
         [](const AlertWindow& a) {
             return std::vector<SDL_Event>{mouse(a, SDL_MOUSEBUTTONDOWN, 3, 3),
                                           mouse(a, SDL_MOUSEBUTTONUP, 3, 3), key(a, SDLK_ESCAPE)};
         },
         AlertButton::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = showAlert(
            {"Pelmaroo", "Quit anyway?", c.buttons}, [](const AlertWindow&) {}, c.act);
        EXPECT_TRUE(shown.watched);
        EXPECT_FALSE(shown.timedOut);
        EXPECT_EQ(shown.answer, c.expected);
    }
}

// Nothing of the program runs while the question is open: its own events
// wait for the answer, in order, and input meant for its other windows is
// dropped.
TEST_F(AlertWindowTest, TheProgramsEventsWaitAndItsInputIsDropped) {
    const Uint32 programEvent = SDL_RegisterEvents(1);
    ASSERT_NE(programEvent, static_cast<Uint32>(-1));
    const uint32_t otherWindow = 4242;
    const Shown shown = showAlert(
        {"Pelmaroo", "A question", AlertButtons::OkCancel}, [](const AlertWindow&) {},
        [&](const AlertWindow& a) {
            std::vector<SDL_Event> events;
            for (int i = 1; i <= 2; ++i) {
                SDL_Event e{};
                e.type = programEvent;
                e.user.code = i;
                events.push_back(e);
            }
            SDL_Event typed{};
            typed.type = SDL_KEYDOWN;
            typed.key.windowID = otherWindow;
            typed.key.keysym.sym = SDLK_RETURN;
            events.push_back(typed);
            SDL_Event press{};
            press.type = SDL_MOUSEBUTTONDOWN;
            press.button.windowID = otherWindow;
            press.button.button = SDL_BUTTON_LEFT;
            events.push_back(press);
            events.push_back(key(a, SDLK_ESCAPE));
            return events;
        });
    EXPECT_FALSE(shown.timedOut);
    // The Return meant for the other window did not answer the alert.
    EXPECT_EQ(shown.answer, AlertButton::Cancel);

    SDL_PumpEvents();
    std::vector<int> codes;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, programEvent, programEvent) == 1)
        codes.push_back(e.user.code);
    EXPECT_EQ(codes, (std::vector<int>{1, 2}));
    int droppedInput = 0;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) == 1)
        droppedInput += (e.type == SDL_KEYDOWN && e.key.windowID == otherWindow) ||
                        (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == otherWindow);
    EXPECT_EQ(droppedInput, 0);
}

// A quit that the desktop asks of the program (a signal, the session
// closing, the close box of the program's window) is not kept waiting by an
// open question: the alert is put away as Escape would, or answered Quit
// where it asks whether to quit, and the request stays for the program.
TEST_F(AlertWindowTest, AQuitFromTheDesktopPutsTheQuestionAwayAndStaysForTheProgram) {
    const uint32_t programsWindow = 4242;
    const auto systemQuit = [](const AlertWindow&) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        return std::vector<SDL_Event>{quit};
    };
    const auto closeBox = [&](const AlertWindow&) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.windowID = programsWindow;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        return std::vector<SDL_Event>{close};
    };
    struct Case {
        const char* name;
        AlertButtons buttons;
        bool closeBoxOfTheProgram;
        AlertButton expected;
    };
    const Case cases[] = {
        {"a signal, a question", AlertButtons::YesNo, false, AlertButton::Cancel},
        {"a signal, OK alone", AlertButtons::Ok, false, AlertButton::Default},
        {"a signal, whether to quit", AlertButtons::QuitCancel, false, AlertButton::Default},
        {"the close box, a question", AlertButtons::OkCancel, true, AlertButton::Cancel},
        {"the close box, OK alone", AlertButtons::Ok, true, AlertButton::Default},
        {"the close box, whether to quit", AlertButtons::QuitCancel, true, AlertButton::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown =
            c.closeBoxOfTheProgram
                ? showAlert({"Pelmaroo", "Quit anyway?", c.buttons}, [](const AlertWindow&) {},
                            closeBox)
                : showAlert({"Pelmaroo", "Quit anyway?", c.buttons}, [](const AlertWindow&) {},
                            systemQuit);
        EXPECT_FALSE(shown.timedOut);
        EXPECT_EQ(shown.answer, c.expected);
        SDL_PumpEvents();
        SDL_Event e;
        if (c.closeBoxOfTheProgram) {
            int closes = 0;
            while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1)
                closes += e.window.windowID == programsWindow &&
                          e.window.event == SDL_WINDOWEVENT_CLOSE;
            EXPECT_EQ(closes, 1) << "the close request stays for the program";
        } else {
            EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

// The desktop asks once to quit: the quit that put an alert away goes on to
// the program, and the question whether to quit that the program asks as it
// takes that quit is answered Quit, unshown. A later quit of the desktop,
// one that put no alert away, is asked as ever, and Escape answers Cancel.
TEST_F(AlertWindowTest, TheQuitThatPutAnAlertAwayAnswersTheQuestionItRaises) {
    const uint32_t programsWindow = 4242;
    const auto quitEvent = [&](bool closeBox) {
        SDL_Event e{};
        if (closeBox) {
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = programsWindow;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
        } else {
            e.type = SDL_QUIT;
        }
        return e;
    };
    // The program asks whether to quit at each quit it takes; the question,
    // where it comes on screen, is answered with Escape.
    std::vector<AlertButton> answers;
    int questionsShown = 0;
    const auto handler = [&](const SDL_Event& e) {
        if (e.type != SDL_QUIT &&
            !(e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            return;
        AlertWindow::setWatcher([&](AlertWindow& alert) {
            ++questionsShown;
            SDL_Event escape = key(alert, SDLK_ESCAPE);
            SDL_PushEvent(&escape);
        });
        const std::optional<AlertButton> answer = AlertWindow::show(
            {"Quit without saving the puzzle?", "It is lost.", AlertButtons::QuitCancel});
        AlertWindow::setWatcher(nullptr);
        if (answer) answers.push_back(*answer);
    };
    const platform::EventLoop::SdlEventHandler before =
        platform::EventLoop::setSdlEventHandler(handler);
    const auto takeTheQuit = [&] {
        const size_t asked = answers.size();
        for (int i = 0; i < 1000 && answers.size() == asked; ++i)
            platform::EventLoop::dispatchOne(0.01);
    };
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "a signal");
        answers.clear();
        questionsShown = 0;
        const Shown shown = showAlert(
            {"Pelmaroo", "The puzzle could not be saved.", AlertButtons::Ok},
            [](const AlertWindow&) {},
            [&](const AlertWindow&) { return std::vector<SDL_Event>{quitEvent(closeBox)}; });
        EXPECT_FALSE(shown.timedOut);
        takeTheQuit();
        EXPECT_EQ(answers, std::vector<AlertButton>{AlertButton::Default}) << "answered Quit";
        EXPECT_EQ(questionsShown, 0) << "without coming on screen";

        // Another request, of a later moment: SDL times events in
        // milliseconds.
        SDL_Delay(2);
        SDL_Event again = quitEvent(closeBox);
        SDL_PushEvent(&again);
        takeTheQuit();
        EXPECT_EQ(answers, (std::vector<AlertButton>{AlertButton::Default, AlertButton::Cancel}))
            << "a later quit is asked";
        EXPECT_EQ(questionsShown, 1);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    platform::EventLoop::setSdlEventHandler(before);
}

// Where a display can be seen, an alert that the desktop cannot show comes
// up in the program's own window; where none can (the unit tests' dummy
// video), it is not opened at all, and the alert is answered on standard
// error instead.
TEST(AlertWindow, OpensOnlyWhereThePlayerSeesIt) {
    if (haveDisplay()) GTEST_SKIP() << "a display the player sees";
    EXPECT_FALSE(AlertWindow::show({"Pelmaroo", "No puzzles installed", AlertButtons::Ok}));
}
