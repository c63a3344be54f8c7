// SPDX-License-Identifier: MIT
// The program under a real window manager (openbox) on the virtual display,
// its window sized by the desktop as a player would: maximised, restored,
// moved and sized in one go, sized keeping its top left. After each, the
// table is laid out for the size the desktop gave, and the window as the X
// server shows it is the game's picture out to its far corner. The window
// manager and the tools that drive it (wmctrl, xdotool) are run from here
// (the GameOnXvfb.WindowManager test).
#include "GameDriver.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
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

// openbox on the test's display for as long as this lives, keeping its log
// and settings in folder; a window manager the display already has serves
// as well.
class WindowManager {
public:
    explicit WindowManager(const fs::path& folder) {
        if ((m_ready = run("wmctrl -m"))) return;
        std::vector<std::string> environment = {"XDG_CACHE_HOME=" + (folder / "cache").string(),
                                                "XDG_CONFIG_HOME=" + (folder / "config").string()};
        for (char** v = environ; *v; ++v) {
            const std::string_view entry(*v);
            if (!entry.starts_with("XDG_CACHE_HOME=") && !entry.starts_with("XDG_CONFIG_HOME="))
                environment.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& v : environment)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = "openbox";
        std::string noSession = "--sm-disable";
        char* argv[] = {program.data(), noSession.data(), nullptr};
        // It manages the display once it answers the desktop's questions. On
        // a busy machine it has been seen to give up at once on a display
        // that served everyone else ("Failed to open the display"): one that
        // ended is started again.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(Game::kBound);
        while (!(m_ready = run("wmctrl -m")) && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = 0;
            if (m_pid <= 0 &&
                posix_spawnp(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
                m_pid = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~WindowManager() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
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
    explicit Seen(platform::Window& window) : m_x(XOpenDisplay(nullptr)) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(window.sdlId()), &info) &&
            info.subsystem == SDL_SYSWM_X11)
            m_window = info.info.x11.window;
    }
    ~Seen() {
        if (m_x) XCloseDisplay(m_x);
    }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    bool found() const { return m_x && m_window; }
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
    ::Display* m_x;
    ::Window m_window = 0;
};

TEST(WindowManagerRun, TheTableFollowsEverySizeTheDesktopGives) {
    for (const char* tool : {"openbox", "wmctrl", "xdotool"})
        ASSERT_TRUE(onPath(tool)) << tool << " is not installed; scripts/install-deps installs it";
    Surroundings place;
    WindowManager manager(place.root / "openbox");
    ASSERT_TRUE(manager.ready()) << "openbox does not manage the display";
    place.addPuzzle("Animals", "cat.jig", "Cat");

    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        platform::Window& window = *game.window();
        Seen seen(window);
        if (!check.that(seen.found(), "the window is on the X server")) return 1;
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
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace game_test
