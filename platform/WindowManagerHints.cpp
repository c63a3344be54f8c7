// SPDX-License-Identifier: MIT
#include "platform/WindowManagerHints.h"

#include "platform/XWindow.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The window manager answers the question about the frame at once; a bound
// on one that never does.
constexpr int kFrameAsks = 50;
constexpr auto kFrameAskPause = std::chrono::milliseconds(10);

Atom atom(::Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The 32-bit items of a property (atoms, windows, numbers); empty where
// the window has none or is gone, which X answers with an error that must
// not end the program.
std::vector<unsigned long> itemsOf(::Display* display, ::Window window, Atom property, Atom type) {
    std::vector<unsigned long> items;
    XWindow::ignoringErrors(display, [&] {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            items.assign(longs, longs + count);
        }
        if (data) XFree(data);
    });
    return items;
}

// Asks the window manager something of a window, with up to five numbers,
// as the desktop's rules want it: a message to the root window.
void askWindowManager(::Display* display, ::Window window, const char* type,
                      const std::array<long, 5>& numbers = {}) {
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = window;
    ask.xclient.message_type = atom(display, type);
    ask.xclient.format = 32;
    for (size_t i = 0; i < numbers.size(); ++i)
        ask.xclient.data.l[i] = numbers[i];
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureNotifyMask | SubstructureRedirectMask, &ask);
    XFlush(display);
}

// A window manager runs that says it does what the atom of that name
// stands for. Its mark on the root window names a window of its own that
// bears the same mark; a mark left by one that has gone names nothing.
bool managerSupports(::Display* display, const char* name) {
    const ::Window root = DefaultRootWindow(display);
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<unsigned long> own = itemsOf(display, root, check, XA_WINDOW);
    if (own.size() != 1) return false;
    const std::vector<unsigned long> again = itemsOf(display, own[0], check, XA_WINDOW);
    if (again.size() != 1 || again[0] != own[0]) return false;
    const Atom wanted = atom(display, name);
    for (unsigned long supported : itemsOf(display, root, atom(display, "_NET_SUPPORTED"), XA_ATOM))
        if (supported == wanted) return true;
    return false;
}

// The frame's thickness on each side that the window manager tells, in
// Box's four fields; nothing where it tells none.
std::optional<Box> toldFrame(::Display* display, ::Window window) {
    // Left, right, top, bottom.
    const std::vector<unsigned long> sides =
        itemsOf(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (sides.size() != 4) return std::nullopt;
    return Box{static_cast<int32_t>(sides[0]), static_cast<int32_t>(sides[2]),
               static_cast<int32_t>(sides[1]), static_cast<int32_t>(sides[3])};
}

} // namespace

void WindowManagerHints::markAsModalDialog(SDL_Window* dialog, SDL_Window* owner) {
    const XWindow x = XWindow::of(dialog);
    if (!x) return;
    const Atom type = atom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(x.display, x.window, atom(x.display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    if (owner) {
        // Modal for its owner only, which SDL names as the window it is
        // transient for.
        SDL_SetWindowModalFor(dialog, owner);
        const Atom modal = atom(x.display, "_NET_WM_STATE_MODAL");
        XChangeProperty(x.display, x.window, atom(x.display, "_NET_WM_STATE"), XA_ATOM, 32,
                        PropModeAppend, reinterpret_cast<const unsigned char*>(&modal), 1);
    }
    XFlush(x.display);
}

void WindowManagerHints::endModal(SDL_Window* dialog) {
    const XWindow x = XWindow::of(dialog);
    if (!x) return;
    // A shown window's state is the window manager's to change.
    constexpr long kRemove = 0;
    constexpr long kFromAnApplication = 1;
    askWindowManager(x.display, x.window, "_NET_WM_STATE",
                     {kRemove, static_cast<long>(atom(x.display, "_NET_WM_STATE_MODAL")), 0,
                      kFromAnApplication, 0});
}

bool WindowManagerHints::activatesOnRequest(SDL_Window* sdl) {
    const XWindow x = XWindow::of(sdl);
    return x && managerSupports(x.display, "_NET_ACTIVE_WINDOW");
}

std::optional<Box> WindowManagerHints::frameToCome(SDL_Window* sdl) {
    const XWindow x = XWindow::of(sdl);
    if (!x || !managerSupports(x.display, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    askWindowManager(x.display, x.window, "_NET_REQUEST_FRAME_EXTENTS");
    for (int i = 0; i < kFrameAsks; ++i) {
        if (const std::optional<Box> frame = toldFrame(x.display, x.window)) return frame;
        std::this_thread::sleep_for(kFrameAskPause);
    }
    return std::nullopt;
}

std::optional<WindowManagerHints::Framed> WindowManagerHints::framed(SDL_Window* sdl, Told told) {
    const XWindow x = XWindow::of(sdl);
    if (!x) return std::nullopt;
    std::optional<Framed> framed;
    XWindowAttributes content{};
    XWindowAttributes top{};
    int left = 0;
    int upper = 0;
    ::Window ancestor = x.window;
    XWindow::ignoringErrors(x.display, [&] {
        ::Window child = 0;
        if (!XGetWindowAttributes(x.display, x.window, &content) ||
            content.map_state != IsViewable ||
            !XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, &left,
                                   &upper, &child))
            return;
        for (;;) {
            ::Window root = 0;
            ::Window parent = 0;
            ::Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x.display, ancestor, &root, &parent, &children, &count)) return;
            if (children) XFree(children);
            if (parent == 0 || parent == root) break;
            ancestor = parent;
        }
        if (!XGetWindowAttributes(x.display, ancestor, &top)) return;
        framed = Framed{Box{left, upper, left + content.width, upper + content.height},
                        Box{top.x, top.y, top.x + top.width + 2 * top.border_width,
                            top.y + top.height + 2 * top.border_width}};
    });
    if (!framed) return std::nullopt;
    if (const std::optional<Box> sides = toldFrame(x.display, x.window)) {
        const Box& c = framed->content;
        framed->frame = Box{c.left - sides->left, c.top - sides->top, c.right + sides->right,
                            c.bottom + sides->bottom};
    } else if (told == Told::Await && managerSupports(x.display, "_NET_FRAME_EXTENTS")) {
        return std::nullopt;
    }
    return framed;
}

} // namespace platform
