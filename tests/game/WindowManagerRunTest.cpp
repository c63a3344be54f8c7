// SPDX-License-Identifier: MIT
// The program under a real window manager (openbox) on the virtual display,
// its window sized by the desktop as a player would: maximised, restored,
// moved and sized in one go, sized keeping its top left. After each, the
// table is laid out for the size the desktop gave, and the window as the X
// server shows it is the game's picture out to its far corner. The window
// manager and the tools that drive it (wmctrl, xdotool) are run from here
// (the GameOnXvfb.WindowManager test). The first window on small screens,
// under openbox and window managers that frame it otherwise (the
// GameOnXvfb.FirstWindow tests).
#include "GameDriver.h"
#include "XDesktop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <optional>
#include <thread>
#include <vector>

// Xlib's names (Window, Display, None...) would clash with the program's:
// it comes after everything of the program's own.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace game_test {
namespace {

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a command line quietly; answers whether it succeeded.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether a window manager frames what is shown on the test's display: a
// window of the test's own comes on screen inside a frame. (openbox marks
// the root window before it has started, and twm marks nothing at all.)
bool framesWindows() {
    ::Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    const ::Window root = DefaultRootWindow(x);
    const ::Window probe = XCreateSimpleWindow(x, root, 0, 0, 4, 4, 0, 0, 0);
    // Placed by the user, as twm has it: twm would hold the server until
    // the player placed a window of no place by hand.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = 4;
    hints.height = 4;
    XSetWMNormalHints(x, probe, &hints);
    XMapWindow(x, probe);
    bool framed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!framed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::Window rootAgain = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XWindowAttributes a;
        framed = XQueryTree(x, probe, &rootAgain, &parent, &children, &count) && parent != root &&
                 XGetWindowAttributes(x, probe, &a) && a.map_state == IsViewable;
        if (children) XFree(children);
    }
    XDestroyWindow(x, probe);
    XCloseDisplay(x);
    return framed;
}

// The window manager the runs are under: PELMAROO_WINDOW_MANAGER names it,
// openbox where it is not set.
std::string managerName() {
    const char* name = std::getenv("PELMAROO_WINDOW_MANAGER");
    return name && *name ? name : "openbox";
}

// That window manager on the test's display for as long as this lives,
// keeping its log and settings in folder; a window manager the display
// already has serves as well.
class WindowManager {
public:
    WindowManager(const std::string& name, const fs::path& folder) {
        if ((m_ready = framesWindows())) return;
        fs::create_directories(folder / ".fluxbox");
        // No wallpaper of fluxbox's style: setting one that nothing on the
        // machine can show brings up a message window.
        writeFile(folder / ".fluxbox" / "overlay", "background: none\n");
        std::vector<std::string> environment = {"HOME=" + folder.string(),
                                                "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                                "XDG_CONFIG_HOME=" + (folder / "config").string()};
        for (char** v = environ; *v; ++v) {
            const std::string_view entry(*v);
            if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CACHE_HOME=") &&
                !entry.starts_with("XDG_CONFIG_HOME="))
                environment.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& v : environment)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = name;
        std::string noSession = "--sm-disable";
        char* argv[] = {program.data(), name == "openbox" ? noSession.data() : nullptr, nullptr};
        const std::string log = (folder / "log").string();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // It manages the display once it frames a window. On a busy machine
        // openbox has been seen to give up at once on a display that served
        // everyone else ("Failed to open the display"): one that ended is
        // started again.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(Game::kBound);
        while (!(m_ready = framesWindows()) && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = 0;
            if (m_pid <= 0 &&
                posix_spawnp(&m_pid, program.c_str(), &files, nullptr, argv, envp.data()) != 0)
                m_pid = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~WindowManager() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        // fluxbox has been seen to hang in its handler of the signal, which
        // calls Xlib while Xlib was busy: one that has not ended by then is
        // killed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool ready() const { return m_ready; }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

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
int runUnderManager(const std::string& name, const ManagedRun& body) {
    Surroundings place;
    WindowManager manager(name, place.root / name);
    if (!manager.ready()) {
        ADD_FAILURE() << name << " does not manage the display";
        return 1;
    }
    place.addPuzzle("Animals", "cat.jig", "Cat");
    return runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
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
        ASSERT_TRUE(onPath(tool)) << tool << " is not installed; scripts/install-deps installs it";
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
    ASSERT_TRUE(onPath(manager)) << manager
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

} // namespace
} // namespace game_test
