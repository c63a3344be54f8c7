// SPDX-License-Identifier: MIT
// The X desktop as the player meets it, seen and driven from outside the
// program through a connection of the test's own: windows found by their
// title or process, where they lie on the screen, which one has the
// keyboard, keys and clicks that the X server delivers as it delivers the
// player's (XTest), and window managers to run under besides a bare
// display.
#pragma once

#include <png.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's macros of these names would stand for names of the test framework.
#undef None
#undef Bool
#undef Status
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xdesktop {

inline bool found(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Waits for done, polling; false once seconds have passed. The bound only
// ends a run that went wrong.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Where a window lies on the screen, its frame (when a window manager drew
// one) included.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Xlib has one error handler for the whole process, and a process that
// runs the game must meet X errors as the program does: the program's
// handler, SDL's, and last Xlib's own, which names the failed request on
// standard error and ends the process with 1. The test's own connections
// are the one exception: a window the test asks about may go meanwhile,
// and what the server answers on them concerns nobody else. The handler
// that tells the two apart goes in before anything of the test's or the
// program's runs, so that whatever the program and SDL put in place later
// hands it what they do not handle themselves, and it hands the
// program's errors on to Xlib's.
class OwnConnections {
public:
    static void add(::Display* x) {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.displays.push_back(x);
    }
    static void remove(::Display* x) {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.displays.erase(std::remove(s.displays.begin(), s.displays.end(), x), s.displays.end());
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<::Display*> displays;
        XErrorHandler next = nullptr;
    };
    // Never destroyed: an error may come in while the process ends.
    static State& state() {
        static State& s = *new State;
        return s;
    }
    static int onError(::Display* x, XErrorEvent* error) {
        State& s = state();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (std::find(s.displays.begin(), s.displays.end(), x) != s.displays.end()) return 0;
        }
        return s.next(x, error);
    }
    static bool installed() {
        state().next = XSetErrorHandler(&onError);
        return true;
    }
    static inline const bool s_installed = installed();
};

class Desktop {
public:
    // A loaded Xvfb may be slow to take a client: the connection is tried
    // for a while before the test gives up on it.
    static constexpr double kOpenPatience = 10;

    Desktop() : m_x(connect()) {
        if (m_x) OwnConnections::add(m_x);
    }
    ~Desktop() {
        if (!m_x) return;
        XCloseDisplay(m_x);
        OwnConnections::remove(m_x);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    ::Display* display() const { return m_x; }
    bool open() const { return m_x != nullptr; }
    // What a test says when open() is false.
    static std::string notOpened() {
        const char* name = std::getenv("DISPLAY");
        return std::string("the test's own connection to the X display ") +
               (name && *name ? name : "(DISPLAY is not set)") + " could not be opened";
    }
    ::Window root() const { return DefaultRootWindow(m_x); }
    int screenWidth() const { return DisplayWidth(m_x, DefaultScreen(m_x)); }
    int screenHeight() const { return DisplayHeight(m_x, DefaultScreen(m_x)); }

    std::string titleOf(::Window w) {
        const Atom netName = XInternAtom(m_x, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_x, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_x, w, netName, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
            return title;
        }
        char* name = nullptr;
        if (XFetchName(m_x, w, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    long pidOf(::Window w) {
        const Atom pidAtom = XInternAtom(m_x, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_x, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    // The first viewable window, searched through the whole tree (a window
    // manager puts the program's windows inside frames of its own), that
    // matches.
    std::optional<::Window> find(const std::function<bool(::Window)>& matches) {
        XSync(m_x, False);
        return findFrom(root(), matches);
    }
    std::optional<::Window> findTitled(const std::string& title) {
        return find([&](::Window w) { return titleOf(w) == title; });
    }
    // The program's window of that title, or with title empty, any window
    // of process pid but those titled otherwise.
    std::optional<::Window> findOf(long pid, const std::string& title = "") {
        return find(
            [&](::Window w) { return pidOf(w) == pid && (title.empty() || titleOf(w) == title); });
    }

    // The window's frame: its ancestor just below the root.
    ::Window topOf(::Window w) {
        for (;;) {
            ::Window rootAgain = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_x, w, &rootAgain, &parent, &children, &count)) return w;
            if (children) XFree(children);
            if (parent == 0 || parent == rootAgain) return w;
            w = parent;
        }
    }

    // Where the window and its frame lie, in screen coordinates.
    Place placeOf(::Window w) {
        const ::Window top = topOf(w);
        XWindowAttributes a{};
        Place p;
        if (!XGetWindowAttributes(m_x, top, &a)) return p;
        p.x = a.x;
        p.y = a.y;
        p.width = a.width + 2 * a.border_width;
        p.height = a.height + 2 * a.border_width;
        return p;
    }

    // Where a point of the window is on the screen.
    std::pair<int, int> onScreen(::Window w, int x, int y) {
        int sx = 0;
        int sy = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_x, w, root(), x, y, &sx, &sy, &child);
        return {sx, sy};
    }

    // The window that has the keyboard: 0 for none, 1 for the pointer's.
    ::Window focus() {
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus(m_x, &w, &revert);
        return w;
    }
    // Whether the keyboard goes to w: the focus is w, or a window inside
    // it, or one of its frames holding it.
    bool hasFocus(::Window w) {
        const ::Window f = focus();
        if (f == 0 || f == PointerRoot) return false;
        return f == w || topOf(f) == topOf(w);
    }

    // A key pressed and let go, delivered to whichever window has the
    // keyboard.
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(m_x, sym);
        XTestFakeKeyEvent(m_x, code, True, CurrentTime);
        XTestFakeKeyEvent(m_x, code, False, CurrentTime);
        XSync(m_x, False);
    }
    // The pointer moved to a point of the screen and clicked there.
    void click(int x, int y) {
        XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
        XSync(m_x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
        XSync(m_x, False);
    }

    // With PELMAROO_SCREENSHOTS naming a folder, the whole screen as the
    // player sees it goes there as <name>.png, for people to look at.
    void screenshotIfAsked(const std::string& name) {
        const char* folder = std::getenv("PELMAROO_SCREENSHOTS");
        if (!folder || !*folder) return;
        const int w = screenWidth();
        const int h = screenHeight();
        XImage* image = XGetImage(m_x, root(), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!image) return;
        const auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
            if (mask == 0) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
        };
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(w) * h);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const unsigned long p = XGetPixel(image, px, py);
                pixels.push_back(0xFF000000u | channel(p, image->red_mask) << 16 |
                                 channel(p, image->green_mask) << 8 | channel(p, image->blue_mask));
            }
        XDestroyImage(image);
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '-');
        const std::filesystem::path path = std::filesystem::path(folder) / (file + ".png");
        std::filesystem::create_directories(path.parent_path());
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(w);
        png.height = static_cast<png_uint_32>(h);
        png.format = PNG_FORMAT_BGRA;
        png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr);
    }

    // A window manager runs on the display (as openbox sets its mark on the
    // root window).
    bool managed() {
        const Atom check = XInternAtom(m_x, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool there = XGetWindowProperty(m_x, root(), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &items, &after, &data) == Success &&
                           data && items == 1;
        if (data) XFree(data);
        return there;
    }

    // A window manager runs and maps what is shown: its mark is on the root
    // window, and a window of the test's own comes on screen. (openbox
    // marks the root before it has started, and a window shown meanwhile
    // may never be mapped.)
    bool managing() {
        if (!managed()) return false;
        const ::Window probe = XCreateSimpleWindow(m_x, root(), 0, 0, 4, 4, 0, 0, 0);
        XSelectInput(m_x, probe, StructureNotifyMask);
        XMapWindow(m_x, probe);
        XSync(m_x, False);
        bool mapped = false;
        waitUntil(
            [&] {
                XEvent e;
                while (XCheckTypedWindowEvent(m_x, probe, MapNotify, &e))
                    mapped = true;
                return mapped;
            },
            2);
        XDestroyWindow(m_x, probe);
        XSync(m_x, False);
        return mapped;
    }

private:
    static ::Display* connect() {
        ::Display* x = nullptr;
        if (!std::getenv("DISPLAY")) return x;
        waitUntil([&] { return (x = XOpenDisplay(nullptr)) != nullptr; }, kOpenPatience);
        return x;
    }

    std::optional<::Window> findFrom(::Window from, const std::function<bool(::Window)>& matches) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(m_x, from, &a) && a.map_state == IsViewable &&
            a.c_class == InputOutput && from != root() && matches(from))
            return from;
        ::Window rootAgain = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_x, from, &rootAgain, &parent, &children, &count)) return std::nullopt;
        std::optional<::Window> out;
        for (unsigned i = 0; i < count && !out; ++i)
            out = findFrom(children[i], matches);
        if (children) XFree(children);
        return out;
    }

    ::Display* m_x;
};

// Whether a window manager frames what is shown on the test's display: a
// window of the test's own comes on screen inside a frame. (openbox marks
// the root window before it has started, and twm marks nothing at all.)
inline bool framesWindows() {
    Desktop desktop;
    ::Display* x = desktop.display();
    if (!x) return false;
    const ::Window probe = XCreateSimpleWindow(x, desktop.root(), 0, 0, 4, 4, 0, 0, 0);
    // Placed by the user, as twm has it: twm would hold the server until
    // the player placed a window of no place by hand.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.width = 4;
    hints.height = 4;
    XSetWMNormalHints(x, probe, &hints);
    XMapWindow(x, probe);
    const bool framed = waitUntil(
        [&] {
            ::Window rootAgain = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            XWindowAttributes a;
            const bool inFrame = XQueryTree(x, probe, &rootAgain, &parent, &children, &count) &&
                                 parent != rootAgain && XGetWindowAttributes(x, probe, &a) &&
                                 a.map_state == IsViewable;
            if (children) XFree(children);
            return inFrame;
        },
        2);
    XDestroyWindow(x, probe);
    XSync(x, False);
    return framed;
}

// The window manager that runs under a test: PELMAROO_WINDOW_MANAGER names
// it, openbox where it is not set.
inline std::string managerName() {
    const char* name = std::getenv("PELMAROO_WINDOW_MANAGER");
    return name && *name ? name : "openbox";
}

// A window manager (openbox, twm, fluxbox, fvwm...) on the test's display
// for as long as this lives, with a home folder of its own for its
// settings and its log; a window manager the display already has serves
// as well. ready() is false where it is not installed or did not come to
// manage the display.
class WindowManager {
public:
    explicit WindowManager(const std::string& name = managerName()) {
        if ((m_ready = framesWindows())) return;
        if (!found(name.c_str())) return;
        char folder[] = "/tmp/pelmaroo-wm-XXXXXX";
        if (!::mkdtemp(folder)) return;
        m_home = folder;
        std::filesystem::create_directories(m_home / ".fluxbox");
        // No wallpaper of fluxbox's style: setting one that nothing on the
        // machine can show brings up a message window.
        {
            std::FILE* overlay = std::fopen((m_home / ".fluxbox" / "overlay").c_str(), "w");
            if (overlay) {
                std::fputs("background: none\n", overlay);
                std::fclose(overlay);
            }
        }
        std::vector<std::string> environment = {"HOME=" + m_home.string(),
                                                "XDG_CACHE_HOME=" + (m_home / "cache").string(),
                                                "XDG_CONFIG_HOME=" + (m_home / "config").string()};
        for (char** v = environ; *v; ++v) {
            const std::string entry(*v);
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CACHE_HOME=", 0) != 0 &&
                entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
                environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& v : environment)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = name;
        std::string noSession = "--sm-disable";
        char* argv[] = {program.data(), name == "openbox" ? noSession.data() : nullptr, nullptr};
        const std::string log = (m_home / "log").string();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // It manages the display once it frames a window. On a busy machine
        // openbox has been seen to give up at once on a display that served
        // everyone else ("Failed to open the display"): one that ended is
        // started again.
        m_ready = waitUntil(
            [&] {
                int status = 0;
                if (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = 0;
                if (m_pid <= 0 &&
                    posix_spawnp(&m_pid, program.c_str(), &files, nullptr, argv, envp.data()) != 0)
                    m_pid = 0;
                return m_pid > 0 && framesWindows();
            },
            300);
        posix_spawn_file_actions_destroy(&files);
    }
    ~WindowManager() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            // fluxbox has been seen to hang in its handler of the signal,
            // which calls Xlib while Xlib was busy: one that has not ended by
            // then is killed.
            int status = 0;
            if (!waitUntil([&] { return ::waitpid(m_pid, &status, WNOHANG) != 0; }, 10)) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
            // Its mark stays on the root window until the server resets:
            // gone now, it manages nothing.
            Desktop desktop;
            if (desktop.open()) {
                XDeleteProperty(desktop.display(), desktop.root(),
                                XInternAtom(desktop.display(), "_NET_SUPPORTING_WM_CHECK", False));
                XSync(desktop.display(), False);
            }
        }
        if (!m_home.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_home, ignored);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool ready() const { return m_ready; }
    // What it wrote on its way, for a test that fails under it.
    std::string log() const {
        std::ifstream in(m_home / "log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
    std::filesystem::path m_home;
};

} // namespace xdesktop
