// SPDX-License-Identifier: MIT
// The program under a real window manager (openbox) on the virtual display,
// its window sized by the desktop as a player would: maximised, restored,
// moved and sized in one go, sized keeping its top left. After each, the
// table is laid out for the size the desktop gave, and the window as the X
// server shows it is the game's picture out to its far corner. The window
// manager and the tools that drive it (wmctrl, xdotool) are run from here
// (the GameOnXvfb.WindowManager test). The first window on small screens,
// under openbox and window managers that frame it otherwise, and moved as it
// comes (the GameOnXvfb.FirstWindow tests).
#include "GameDriver.h"
#include "XDesktop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <optional>
#include <thread>
#include <vector>

// Xlib's names (Window, Display, None...) would clash with the program's:
// it comes after everything of the program's own.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace game_test {
namespace {

// Runs a command line quietly; answers whether it succeeded.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

using xdesktop::managerName;
using xdesktop::WindowManager;

// The game's window as a connection of the test's own sees it on the X
// server.
class Seen {
public:
    explicit Seen(platform::Window& window) : m_x(m_desktop.display()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(window.sdlId()), &info) &&
            info.subsystem == SDL_SYSWM_X11)
            m_window = info.info.x11.window;
    }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    bool found() const { return m_x && m_window; }
    ::Display* display() const { return m_x; }

    // Where the window's frame (its ancestor just below the root) lies.
    struct Place {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    Place frame() const {
        ::Window w = m_window;
        for (;;) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_x, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == 0 || parent == root) break;
            w = parent;
        }
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_x, w, &a)) return {};
        return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    }

    // Where a point of the window is on the screen.
    std::pair<int, int> onScreen(int x, int y) const {
        int sx = 0;
        int sy = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_x, m_window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
        return {sx, sy};
    }
    std::string id() const { return std::to_string(m_window); }

    platform::Window::Size size() const {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_x, m_window, &a)) return {0, 0};
        return {a.width, a.height};
    }

    // Whether the X server shows a block of the window's far corner as the
    // game drew it, and drew something there: a table not laid out for the
    // window leaves the corner's pixels black or to chance.
    bool farCornerShowsTheGame(platform::Window& window) const {
        constexpr int kSide = 24;
        const platform::Window::Size s = size();
        platform::PixelBuffer drawn = window.pixels();
        if (s.width < kSide || s.height < kSide || drawn.width != s.width ||
            drawn.height != s.height)
            return false;
        XImage* image = XGetImage(m_x, m_window, s.width - kSide, s.height - kSide, kSide, kSide,
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        bool same = true;
        bool painted = false;
        for (int y = 0; y < kSide && same; ++y)
            for (int x = 0; x < kSide && same; ++x) {
                const uint32_t game =
                    drawn.row(s.height - kSide + y)[s.width - kSide + x] & 0xFFFFFF;
                const uint32_t shown = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
                same = game == shown;
                painted = painted || game != 0;
            }
        XDestroyImage(image);
        return same && painted;
    }

private:
    xdesktop::Desktop m_desktop;
    ::Display* m_x;
    ::Window m_window = 0;
};

// A run of the game under the window manager, which is started for it,
// with a puzzle in the gallery: body has the gallery up and the window found
// on the X server; the run then quits. Answers the run's exit code.
using ManagedRun = std::function<void(Checks&, Game&, platform::Window&, Seen&)>;
int runUnderManager(const std::string& name, const ManagedRun& body,
                    const std::vector<SplashStep>& duringSplash = {}) {
    Surroundings place;
    WindowManager manager(name);
    if (!manager.ready()) {
        ADD_FAILURE() << name << " does not manage the display";
        return 1;
    }
    place.addPuzzle("Animals", "cat.jig", "Cat");
    return runAsProgram([&] {
        place.enter();
        Checks check;
        Game game(duringSplash);
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        platform::Window& window = *game.window();
        Seen seen(window);
        if (!check.that(seen.display() != nullptr, xdesktop::Desktop::notOpened())) return 1;
        if (!check.that(seen.found(), "the window is on the X server")) return 1;
        body(check, game, window, seen);
        return check.failures + game.quit();
    });
}

TEST(WindowManagerRun, TheTableFollowsEverySizeTheDesktopGives) {
    for (const char* tool : {"openbox", "wmctrl", "xdotool"})
        ASSERT_TRUE(xdesktop::found(tool)) << tool << " is not installed; scripts/install-deps installs it";
    const int code = runUnderManager("openbox", [&](Checks& check, Game& game,
                                                    platform::Window& window, Seen& seen) {
        const platform::Window::Size first = seen.size();

        // What the desktop does, and whether the window has taken the size
        // it gives.
        struct Change {
            std::string what;
            std::string command;
            std::function<bool(platform::Window::Size)> given;
        };
        const std::string wmctrl = "wmctrl -i -r " + seen.id() + " ";
        const std::vector<Change> changes = {
            {"maximised", wmctrl + "-b add,maximized_vert,maximized_horz",
             [&](platform::Window::Size s) {
                 return s.width > first.width && s.height > first.height;
             }},
            {"restored", wmctrl + "-b remove,maximized_vert,maximized_horz",
             [&](platform::Window::Size s) { return s == first; }},
            {"moved and sized at once", wmctrl + "-e 0,40,30,900,650",
             [](platform::Window::Size s) {
                 return s == platform::Window::Size{900, 650};
             }},
            {"sized keeping its top left", "xdotool windowsize " + seen.id() + " 800 600",
             [](platform::Window::Size s) {
                 return s == platform::Window::Size{800, 600};
             }},
        };
        // Each change starts from where the one before left the window: the
        // first that goes wrong ends the run.
        for (const Change& change : changes) {
            if (!check.that(run(change.command), change.what + ": " + change.command + " fails"))
                break;
            if (!check.that(Game::waitFor([&] { return change.given(seen.size()); }),
                            change.what + ": the desktop does not size the window"))
                break;
            const platform::Window::Size given = seen.size();
            const bool laidOut = game.pumpUntil([&] {
                const util::Dimension table = game.canvas()->getSize();
                return table.width == given.width && table.height == given.height;
            });
            const util::Dimension table = game.read([&] { return game.canvas()->getSize(); });
            if (!check.that(laidOut, change.what + ": the table is " + std::to_string(table.width) +
                                         " x " + std::to_string(table.height) + " in a window of " +
                                         std::to_string(given.width) + " x " +
                                         std::to_string(given.height)))
                break;
            game.settle();
            if (!check.that(Game::waitFor([&] { return seen.farCornerShowsTheGame(window); }),
                            change.what + ": the window's far corner does not show the game"))
                break;
        }
    });
    EXPECT_EQ(code, 0);
}

// The part of the screen the window manager leaves to windows: its work
// area where it names one, else the whole screen.
Seen::Place workArea(::Display* x) {
    const ::Window root = DefaultRootWindow(x);
    Seen::Place area{0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
    const auto items = [&](const char* name, Atom type) {
        std::vector<long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, root, XInternAtom(x, name, False), 0, 1024, False, type, &actual,
                               &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* longs = reinterpret_cast<const long*>(data);
            out.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return out;
    };
    const std::vector<long> desktop = items("_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const size_t at = 4 * static_cast<size_t>(desktop.size() == 1 ? desktop[0] : 0);
    const std::vector<long> areas = items("_NET_WORKAREA", XA_CARDINAL);
    if (areas.size() >= at + 4)
        area = {static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
                static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3])};
    return area;
}

bool within(const Seen::Place& p, const Seen::Place& area) {
    return p.width > 0 && p.x >= area.x && p.y >= area.y && p.x + p.width <= area.x + area.width &&
           p.y + p.height <= area.y + area.height;
}

std::string describe(const Seen::Place& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + ", " + std::to_string(p.width) +
           " x " + std::to_string(p.height);
}

// The window the game opens on a small screen under a window manager (the
// GameOnXvfb.FirstWindow tests: 1024 x 768, 1366 x 768 and 800 x 600,
// under openbox, which says the frame before the window is shown, and
// 1024 x 768 and 1366 x 768 under twm, which says nothing, and fluxbox,
// which says it only once the window is shown): its frame, title bar and
// all, lies wholly in the part of the screen the window manager leaves to
// windows, and so do the gallery's buttons at the bottom of the window.
TEST(WindowManagerRun, TheFirstWindowAndItsFrameLieWhollyOnTheScreen) {
    const std::string manager = managerName();
    ASSERT_TRUE(xdesktop::found(manager.c_str())) << manager
                                 << " is not installed; scripts/install-deps installs it";
    const int code = runUnderManager(manager, [&](Checks& check, Game& game, platform::Window&,
                                                  Seen& seen) {
        ::Display* x = seen.display();
        const int screenW = DisplayWidth(x, DefaultScreen(x));
        const int screenH = DisplayHeight(x, DefaultScreen(x));
        const std::string screen = std::to_string(screenW) + " x " + std::to_string(screenH);
        const Seen::Place area = workArea(x);
        // Where the window manager tells the frame only once the window is
        // shown, the window is put right after that.
        const bool fits = Game::waitFor([&] { return within(seen.frame(), area); });
        check.that(fits, "the frame lies at " + describe(seen.frame()) + ", outside the area " +
                             describe(area) + " of a screen of " + screen + " under " + manager);
        const platform::Window::Size size = seen.size();
        check.that(size.width >= 640 && size.height >= 480,
                   "the window is " + std::to_string(size.width) + " x " +
                       std::to_string(size.height) + ", no smaller than the game's 640 x 480");
        // The table is laid out for the size the window has now.
        check.that(game.pumpUntil([&] {
            const util::Dimension table = game.canvas()->getSize();
            return table.width == size.width && table.height == size.height;
        }),
                   "the table is laid out for the window's size");
        game.settle();
        jigsaw::GallerySprite* gallery = game.canvas()->gallery();
        using Button = jigsaw::GallerySprite::Button;
        for (Button b : {Button::Link1, Button::Link2, Button::Link3, Button::MorePuzzles,
                         Button::Quit}) {
            const std::optional<util::RectangleNM> at = game.read([&] {
                sprite::ButtonSprite* button = gallery->getButton(b);
                std::optional<util::RectangleNM> r;
                if (button && button->visible()) {
                    r = *button->getBounding();
                    r->x += gallery->getX();
                    r->y += gallery->getY();
                }
                return r;
            });
            if (!at) continue;
            const auto [left, top] = seen.onScreen(at->x, at->y);
            const Seen::Place onScreen{left, top, at->width, at->height};
            const std::string where = "a gallery button lies at " + describe(onScreen);
            check.that(at->x >= 0 && at->y >= 0 && at->x + at->width <= size.width &&
                           at->y + at->height <= size.height,
                       where + ", outside the window of " + std::to_string(size.width) + " x " +
                           std::to_string(size.height));
            check.that(within(onScreen, area), where + ", outside the area " + describe(area) +
                                                   " of a screen of " + screen);
        }
        xdesktop::Desktop desktop;
        if (!check.that(desktop.open(), xdesktop::Desktop::notOpened())) return;
        const std::string folder = "managed-" + std::to_string(screenW) + "x" +
                                   std::to_string(screenH) +
                                   (manager == "openbox" ? "" : "-" + manager);
        desktop.screenshotIfAsked(folder + "/gallery");
    });
    EXPECT_EQ(code, 0);
}

// The player, or a window rule, moves the first window as it comes on
// screen: at once, and a tenth of a second later, while the fit to its frame
// may be at work (the GameOnXvfb.FirstWindow tests). The window stays where
// it was put: its content within the frame's sides of the place given (a
// window manager takes a place for the frame's corner or the content's),
// its frame's corner on the screen.
TEST(WindowManagerRun, TheFirstWindowMovedAsItComesStaysWhereItWasPut) {
    const std::string manager = managerName();
    for (const char* tool : {manager.c_str(), "xdotool"})
        ASSERT_TRUE(xdesktop::found(tool)) << tool
                                           << " is not installed; scripts/install-deps installs it";
    constexpr int kX = 100;
    constexpr int kY = 60;
    for (const double after : {0.0, 0.1}) {
        SCOPED_TRACE("moved " + std::to_string(after) + " s after the window came on screen");
        const auto move = [](platform::Window& w) {
            Seen window(w);
            if (!window.found()) return;
            const std::pair<int, int> before = window.onScreen(0, 0);
            run("xdotool windowmove " + window.id() + " " + std::to_string(kX) + " " +
                std::to_string(kY));
            // The move is the window manager's to carry out, and no program
            // learns of it before it is done: until then the fit may ask
            // for its own place, and the manager takes the last ask. The
            // player is another program, so the game's loop, held while
            // this step runs, goes on only once the window has moved.
            xdesktop::waitUntil([&] { return window.onScreen(0, 0) != before; }, 10);
        };
        const int code = runUnderManager(
            manager,
            [&](Checks& check, Game& game, platform::Window&, Seen& seen) {
                // Longer than the fit looks.
                game.pump(2);
                const Seen::Place frame = seen.frame();
                const auto [left, top] = seen.onScreen(0, 0);
                check.that(left - kX >= 0 && left - kX <= left - frame.x && top - kY >= 0 &&
                               top - kY <= top - frame.y,
                           "the window moved to " + std::to_string(kX) + "," + std::to_string(kY) +
                               " under " + manager + " lies at " + std::to_string(left) + "," +
                               std::to_string(top) + ", its frame at " + describe(frame));
                check.that(frame.x >= 0 && frame.y >= 0,
                           "the frame's corner lies off the screen, at " + describe(frame));
            },
            {{after, move}});
        EXPECT_EQ(code, 0);
    }
}

} // namespace
} // namespace game_test
