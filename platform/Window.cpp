// SPDX-License-Identifier: MIT
#include "platform/Window.h"

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/EventTranslator.h"
#include "platform/FirstFit.h"
#include "platform/GoneWindows.h"
#include "platform/MainTask.h"
#include "platform/ScreenFit.h"
#include "platform/WindowManagerHints.h"
#include "platform/Windows1252.h"
#include "platform/XErrors.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Work posted to the main task for windows: 'Pwnd'.
constexpr uint32_t kWindowWorkClass = 0x50776E64;
constexpr uint32_t kKindRequest = 1;
constexpr uint32_t kKindUpdate = 2;
constexpr uint32_t kKindDispose = 3;

// Main task only: the windows in the order they were made, the state of the
// SDL video subsystem, the handler ours replaced, and the one translator of
// input events (SDL's keyboard is one for all windows). Never destroyed: the
// main task may still be at work when another thread ends the program.
std::vector<std::weak_ptr<Window>>& gWindows = *new std::vector<std::weak_ptr<Window>>;
bool gVideoTried = false;
bool gVideoReady = false;
EventLoop::SdlEventHandler& gPreviousHandler = *new EventLoop::SdlEventHandler;
EventTranslator gTranslator;

std::atomic<Window::ScreenBoundsSource> gScreenSource{nullptr};
std::atomic<Window::ScreenUpdate> gScreenUpdate{nullptr};

int32_t clampSide(int32_t v) { return std::clamp(v, int32_t{1}, Window::kMaxSide); }

uint32_t buttonBit(MouseButton button) { return 1u << static_cast<unsigned>(button); }

void forget(uint32_t sdlId) {
    std::erase_if(gWindows, [sdlId](const std::weak_ptr<Window>& weak) {
        const std::shared_ptr<Window> w = weak.lock();
        return !w || w->sdlId() == sdlId;
    });
}

struct CreateRequest {
    int32_t width;
    int32_t height;
    std::shared_ptr<Window> result;
};

struct MouseRequest {
    Window* window;
    int32_t x = 0;
    int32_t y = 0;
};

void* usableBoundsOnMainTask(void* box) {
    *static_cast<Box*>(box) = Window::usableScreenBounds();
    return nullptr;
}

void* displayOnMainTask(void* display) {
    *static_cast<Window::Display*>(display) = Window::display();
    return nullptr;
}

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// SDL's video drivers that show nothing to anybody.
bool showsNothing(std::string_view driver) {
    const auto is = [driver](std::string_view name) {
        return driver.size() == name.size() &&
               SDL_strncasecmp(driver.data(), name.data(), name.size()) == 0;
    };
    return is("offscreen") || is("dummy");
}

// The drivers SDL_VIDEODRIVER names, as SDL reads it: a list separated by
// commas.
std::vector<std::string_view> chosenDrivers() {
    std::vector<std::string_view> names;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen) return names;
    std::string_view rest(chosen);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (!name.empty()) names.push_back(name);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return names;
}

} // namespace

// --- The display --------------------------------------------------------------

Window::Display Window::display() {
    if (!isMainThread()) {
        Display display = Display::None;
        callOnMainTask(&displayOnMainTask, &display);
        return display;
    }
    const std::vector<std::string_view> chosen = chosenDrivers();
    if (chosen.empty()) {
        // No desktop to show a window on: SDL would settle on its
        // offscreen video by itself.
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return Display::None;
    } else if (std::all_of(chosen.begin(), chosen.end(), showsNothing)) {
        // Asked for by name: windows that nobody sees are what is wanted.
        return Display::Unseen;
    }
    ensureVideo();
    const char* current = gVideoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!current) return Display::None;
    if (!showsNothing(current)) return Display::Seen;
    const bool asked = std::any_of(chosen.begin(), chosen.end(), [current](std::string_view name) {
        return name.size() == std::strlen(current) &&
               SDL_strncasecmp(name.data(), current, name.size()) == 0;
    });
    return asked ? Display::Unseen : Display::None;
}

// --- The screen ---------------------------------------------------------------

Box Window::usableScreenBounds() {
    if (ScreenBoundsSource source = gScreenSource.load(std::memory_order_acquire))
        return source();
    if (!isMainThread()) {
        Box box{};
        callOnMainTask(&usableBoundsOnMainTask, &box);
        return box;
    }
    ensureVideo();
    SDL_Rect r;
    if (gVideoReady && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0)
        return Box{r.x, r.y, r.x + r.w, r.y + r.h};
    return Box{0, 0, 1024, 768};
}

Window::ScreenBoundsSource Window::setScreenBoundsSource(ScreenBoundsSource source) {
    return gScreenSource.exchange(source, std::memory_order_acq_rel);
}

// --- Making and disposing -------------------------------------------------------

Window::Window() : m_controls(this) {}

void Window::ensureVideo() {
    if (gVideoTried)
        return;
    gVideoTried = true;
    // Closing the window is the program's business (it saves first); SDL
    // must not turn it into a quit request of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Window: no display: %s\n", SDL_GetError());
        return;
    }
    gVideoReady = true;
    XErrors::watch();
    // The program composes every frame in software and hands over only the
    // changed rectangles. On X11, SDL would by default carry the window's
    // pixels through an OpenGL texture instead, which uploads the whole
    // window at every update and, on a machine without a GPU, loads a
    // software OpenGL stack. Measured on Xvfb with a 1024 x 768 window:
    // through OpenGL 160-240 ms to the first frame, 110 MB resident, 4.3 ms
    // to show a 100 x 100 area and 5-8 ms for the whole window; straight to
    // X (shared memory) 17-31 ms, 14 MB, 0.02 ms and 0.5-0.9 ms. Other
    // drivers keep SDL's choice: some have no framebuffer of their own, and
    // a user's own setting of the variable still wins over this one.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Typed characters come as text events, composed by the desktop's
    // keyboard layout.
    SDL_StartTextInput();
    gPreviousHandler = EventLoop::setSdlEventHandler(&Window::dispatchSdl);
}

void* Window::createOnMainTask(void* p) {
    auto& request = *static_cast<CreateRequest*>(p);
    if (display() == Display::None) {
        std::fprintf(stderr, "Window: no display to open a window on\n");
        return nullptr;
    }
    ensureVideo();
    if (!gVideoReady)
        return nullptr;
    const int32_t w = clampSide(request.width);
    const int32_t h = clampSide(request.height);
    const Box at = ScreenFit::centredBounds(w, h, usableScreenBounds(), Box{0, 0, 0, 0});
    SDL_Window* sdl =
        SDL_CreateWindow("", at.left, at.top, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!sdl) {
        std::fprintf(stderr, "Window: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMaximumSize(sdl, kMaxSide, kMaxSide);
    std::shared_ptr<Window> window(new Window());
    window->m_sdl = sdl;
    window->m_sdlId = SDL_GetWindowID(sdl);
    window->m_askedPlace = Point{at.left, at.top};
    window->refreshBounds();
    window->m_toldSize = window->size();
    gWindows.push_back(window);
    request.result = std::move(window);
    return nullptr;
}

std::shared_ptr<Window> Window::create(int32_t width, int32_t height) {
    CreateRequest request{width, height, nullptr};
    callOnMainTask(&Window::createOnMainTask, &request);
    return std::move(request.result);
}

Window::~Window() {
    m_closed.store(true, std::memory_order_release);
    if (!m_sdl)
        return;
    if (isMainThread()) {
        destroyNative();
        return;
    }
    // Nobody else can reach the window any more, but SDL's windows are the
    // main task's: hand it the bare resources.
    SDL_Window* sdl = m_sdl;
    SDL_Surface* shadow = m_shadow;
    const uint32_t id = m_sdlId;
    EventLoop::post(PostedEvent{kWindowWorkClass, kKindDispose,
                                [sdl, shadow, id] {
                                    forget(id);
                                    SDL_FreeSurface(shadow);
                                    GoneWindows::destroy(sdl);
                                }},
                    EventPriority::High);
}

void Window::dispose() {
    if (m_closed.exchange(true, std::memory_order_acq_rel))
        return;
    if (isMainThread()) {
        destroyNative();
        return;
    }
    std::weak_ptr<Window> weak = weak_from_this();
    EventLoop::post(PostedEvent{kWindowWorkClass, kKindDispose,
                                [weak] {
                                    if (std::shared_ptr<Window> w = weak.lock())
                                        w->destroyNative();
                                }},
                    EventPriority::High);
}

void Window::destroyNative() {
    if (!m_sdl)
        return;
    if (m_resize.active)
        SDL_CaptureMouse(SDL_FALSE);
    m_resize.active = false;
    m_controls.clear();
    m_handler = nullptr;
    forget(m_sdlId);
    SDL_FreeSurface(m_shadow);
    m_shadow = nullptr;
    GoneWindows::destroy(m_sdl);
    m_sdl = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visible = false;
    m_active = false;
    m_invalid = Region();
}

void Window::setHandler(WindowEventHandler* handler) { m_handler = handler; }

std::shared_ptr<Window> Window::find(uint32_t sdlId) {
    for (const std::weak_ptr<Window>& weak : gWindows) {
        std::shared_ptr<Window> w = weak.lock();
        if (w && w->m_sdlId == sdlId && !w->isDisposed())
            return w;
    }
    return nullptr;
}

uint32_t Window::frontSdlId() {
    uint32_t front = 0;
    SDL_Window* keyboard = SDL_GetKeyboardFocus();
    for (const std::weak_ptr<Window>& weak : gWindows) {
        std::shared_ptr<Window> w = weak.lock();
        if (!w || w->isDisposed() || !w->m_sdl)
            continue;
        if (w->m_sdl == keyboard)
            return w->m_sdlId;
        const uint32_t flags = SDL_GetWindowFlags(w->m_sdl);
        if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED))
            front = w->m_sdlId;
    }
    return front;
}

void Window::request(std::function<void(Window&)> fn) {
    if (isMainThread()) {
        if (!isDisposed())
            fn(*this);
        return;
    }
    std::weak_ptr<Window> weak = weak_from_this();
    EventLoop::post(PostedEvent{kWindowWorkClass, kKindRequest,
                                [weak, fn = std::move(fn)] {
                                    std::shared_ptr<Window> w = weak.lock();
                                    if (w && !w->isDisposed())
                                        fn(*w);
                                }},
                    EventPriority::High);
}

// --- Requests --------------------------------------------------------------------

void Window::show() {
    request([](Window& w) {
        const bool first = !w.m_shownOnce;
        w.m_shownOnce = true;
        SDL_ShowWindow(w.m_sdl);
        // A window comes up in front of the others, the one the player
        // works in.
        SDL_RaiseWindow(w.m_sdl);
        {
            std::lock_guard<std::mutex> lock(w.m_mutex);
            w.m_visible = true;
        }
        w.invalidateAll();
        if (first)
            FirstFit::watch(w.shared_from_this());
    });
}

void Window::hide() {
    request([](Window& w) {
        SDL_HideWindow(w.m_sdl);
        std::lock_guard<std::mutex> lock(w.m_mutex);
        w.m_visible = false;
    });
}

void Window::bringToFront() {
    request([](Window& w) { SDL_RaiseWindow(w.m_sdl); });
}

void Window::setTitle(std::string_view title) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_title = std::string(title);
    }
    request([utf8 = windows1252ToUtf8(title)](Window& w) {
        SDL_SetWindowTitle(w.m_sdl, utf8.c_str());
    });
}

void Window::setZoomed(bool zoomed) {
    request([zoomed](Window& w) {
        if (zoomed)
            SDL_MaximizeWindow(w.m_sdl);
        else
            SDL_RestoreWindow(w.m_sdl);
    });
}

void Window::setCollapsed(bool collapsed) {
    request([collapsed](Window& w) {
        if (collapsed)
            SDL_MinimizeWindow(w.m_sdl);
        else
            SDL_RestoreWindow(w.m_sdl);
    });
}

void Window::setSize(int32_t width, int32_t height) {
    request([width = clampSide(width), height = clampSide(height)](Window& w) {
        // SDL holds every size to the minimum; the program's own sizes may
        // go below it, and the player's drag then stops at them.
        w.applyMinimum(Size{width, height});
        SDL_SetWindowSize(w.m_sdl, width, height);
        w.refreshBounds();
        w.m_toldSize = w.size();
        w.invalidateAll();
    });
}

void Window::setPosition(int32_t x, int32_t y) {
    request([x, y](Window& w) {
        w.moveTo(x, y);
        w.refreshBounds();
    });
}

void Window::moveTo(int32_t x, int32_t y) {
    const Point corner = frameCornerKnownToSdl();
    askPlace(Point{x - corner.x, y - corner.y});
}

void Window::askPlace(Point place) {
    const Point corner = frameCornerKnownToSdl();
    SDL_SetWindowPosition(m_sdl, place.x + corner.x, place.y + corner.y);
    m_askedPlace = place;
}

Point Window::frameCornerKnownToSdl() const {
    // SDL asks X for a place less the frame it knows of (the one the window
    // manager tells, if any).
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(m_sdl, &top, &left, &bottom, &right) != 0)
        return Point{0, 0};
    return Point{left, top};
}

void Window::centre() {
    request([](Window& w) {
        const Size s = w.size();
        const Box frame = w.askFrameWidths();
        const Box at = ScreenFit::centredBounds(s.width, s.height, usableScreenBounds(), frame);
        if (w.m_shownOnce) {
            w.moveTo(at.left, at.top);
            w.refreshBounds();
            return;
        }
        // Before the window manager frames a window it takes the place
        // asked for as the frame's, and SDL, knowing no frame yet, asks for
        // the content's.
        w.moveTo(at.left - frame.left, at.top - frame.top);
        std::lock_guard<std::mutex> lock(w.m_mutex);
        w.m_bounds = at;
    });
}

void Window::setMinimumSize(int32_t width, int32_t height) {
    request([width = clampSide(width), height = clampSide(height)](Window& w) {
        w.m_minimum = Size{width, height};
        w.applyMinimum(w.size());
    });
}

void Window::applyMinimum(const Size& programSize) {
    const int width = std::min(m_minimum.width, programSize.width);
    const int height = std::min(m_minimum.height, programSize.height);
    // SDL asks the desktop again for the size the window has whenever the
    // minimum is set, and a window manager may take that request for the
    // last word over a size asked right after it.
    int oldWidth = 0;
    int oldHeight = 0;
    SDL_GetWindowMinimumSize(m_sdl, &oldWidth, &oldHeight);
    if (oldWidth == width && oldHeight == height)
        return;
    SDL_SetWindowMinimumSize(m_sdl, width, height);
}

void Window::startUserResize(int32_t x, int32_t y, int32_t minWidth, int32_t minHeight) {
    request([x, y, minWidth = clampSide(minWidth), minHeight = clampSide(minHeight)](Window& w) {
        w.m_resize.active = true;
        w.m_resize.startX = x;
        w.m_resize.startY = y;
        w.m_resize.startSize = w.size();
        w.m_resize.minimum = Size{minWidth, minHeight};
        if (w.m_buttonsHeld == 0) {
            w.finishResize();
            return;
        }
        // Keeps the pointer's events coming while it is outside the window.
        SDL_CaptureMouse(SDL_TRUE);
    });
}

void Window::trackResize(const WindowEvent& event) {
    switch (event.kind) {
    case WindowEventKind::MouseDrag: {
        const auto side = [](int64_t v, int32_t minimum) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, minimum, kMaxSide));
        };
        const Size wanted{side(int64_t{m_resize.startSize.width} + event.x - m_resize.startX,
                               m_resize.minimum.width),
                          side(int64_t{m_resize.startSize.height} + event.y - m_resize.startY,
                               m_resize.minimum.height)};
        if (wanted == size())
            return;
        SDL_SetWindowSize(m_sdl, wanted.width, wanted.height);
        refreshBounds();
        invalidateAll();
        return;
    }
    case WindowEventKind::MouseMove:
        // The button went up where no event of ours saw it.
        finishResize();
        return;
    case WindowEventKind::MouseUp:
        if (m_buttonsHeld == 0)
            finishResize();
        return;
    default:
        return;
    }
}

void Window::deliverResize() {
    m_toldSize = size();
    WindowEvent event;
    event.kind = WindowEventKind::Resize;
    event.bounds = bounds();
    event.when = clockMillis();
    deliver(event);
}

void Window::finishResize() {
    if (m_sdl)
        SDL_CaptureMouse(SDL_FALSE);
    m_resize.active = false;
    deliverResize();
}

void Window::warpMouse(int32_t x, int32_t y) {
    request([x, y](Window& w) { SDL_WarpMouseInWindow(w.m_sdl, x, y); });
}

void Window::mousePosition(int32_t& x, int32_t& y) {
    MouseRequest request{this};
    callOnMainTask(
        [](void* p) -> void* {
            auto& r = *static_cast<MouseRequest*>(p);
            if (r.window->isDisposed())
                return nullptr;
            int gx = 0;
            int gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            int wx = 0;
            int wy = 0;
            SDL_GetWindowPosition(r.window->m_sdl, &wx, &wy);
            r.x = gx - wx;
            r.y = gy - wy;
            return nullptr;
        },
        &request);
    x = request.x;
    y = request.y;
}

// --- State -------------------------------------------------------------------------

void Window::refreshBounds() {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(m_sdl, &x, &y);
    SDL_GetWindowSize(m_sdl, &w, &h);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bounds = Box{x, y, x + w, y + h};
}

Box Window::bounds() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bounds;
}

Window::Size Window::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Size{m_bounds.right - m_bounds.left, m_bounds.bottom - m_bounds.top};
}

bool Window::isVisible() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_visible;
}

bool Window::isActive() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

bool Window::isZoomed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoomed;
}

bool Window::isCollapsed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_collapsed;
}

std::string Window::title() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_title;
}

Box Window::askFrameWidths() const {
    if (isMainThread() && m_sdl && !m_shownOnce) {
        if (!m_frameAsked) {
            m_frameAsked = true;
            m_frameToCome = WindowManagerHints::frameToCome(m_sdl);
        }
        const Box frame = m_frameToCome.value_or(Box{0, 0, 0, 0});
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = frame;
        return frame;
    }
    if (isMainThread() && m_sdl) {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        Box frame{0, 0, 0, 0};
        if (SDL_GetWindowBordersSize(m_sdl, &top, &left, &bottom, &right) == 0)
            frame =
                Box{std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0)};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = frame;
        return frame;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

// --- Drawing --------------------------------------------------------------------------

void Window::invalidate(const Region& area) {
    if (isDisposed() || area.isEmpty())
        return;
    bool post;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_invalid.unite(area);
        post = !m_updatePosted;
        m_updatePosted = true;
    }
    if (!post)
        return;
    // Drawing waits until the input already queued has been seen, as
    // update events always have.
    std::weak_ptr<Window> weak = weak_from_this();
    EventLoop::post(PostedEvent{kWindowWorkClass, kKindUpdate,
                                [weak] {
                                    std::shared_ptr<Window> w = weak.lock();
                                    if (!w)
                                        return;
                                    {
                                        std::lock_guard<std::mutex> lock(w->m_mutex);
                                        w->m_updatePosted = false;
                                    }
                                    w->update();
                                }},
                    EventPriority::Low);
}

void Window::invalidateRect(const Box& r) { invalidate(Region(r.left, r.top, r.right, r.bottom)); }

void Window::invalidateAll() { invalidateRect(Box{0, 0, kMaxSide, kMaxSide}); }

void Window::update() {
    if (!isMainThread()) {
        request([](Window& w) { w.update(); });
        return;
    }
    if (isDisposed())
        return;
    Region area;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        area = m_invalid;
        m_invalid = Region();
    }
    const Size s = size();
    area.intersectRect(0, 0, s.width, s.height);
    if (area.isEmpty())
        return;

    WindowEvent draw;
    draw.kind = WindowEventKind::Draw;
    draw.area = &area;
    draw.bounds = Box{0, 0, s.width, s.height};
    deliver(draw);
    for (const ControlList::Entry& entry : m_controls.visibleEntries()) {
        if (isDisposed())
            return;
        Region part(area);
        part.intersectRect(entry.bounds.left, entry.bounds.top, entry.bounds.right,
                           entry.bounds.bottom);
        // A control removed or hidden by an earlier handler draws no more.
        if (part.isEmpty() || !m_controls.isVisible(entry.id))
            continue;
        if (WindowEventHandler* handler = m_controls.handler(entry.id)) {
            WindowEvent e = draw;
            e.area = &part;
            e.bounds = entry.bounds;
            handler->handleWindowEvent(e);
        }
    }
    if (!isDisposed())
        screenUpdate(area);
}

void Window::present(const Region& area) {
    if (!isMainThread()) {
        request([area](Window& w) { w.screenUpdate(area); });
        return;
    }
    if (!isDisposed())
        screenUpdate(area);
}

Window::ScreenUpdate Window::setScreenUpdate(ScreenUpdate update) {
    return gScreenUpdate.exchange(update, std::memory_order_acq_rel);
}

SDL_Surface* Window::windowSurface() {
    if (!m_sdl)
        return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(m_sdl);
    if (!surface) {
        std::fprintf(stderr, "Window: no pixels for the window: %s\n", SDL_GetError());
        return nullptr;
    }
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        if (m_shadow) {
            SDL_FreeSurface(m_shadow);
            m_shadow = nullptr;
        }
        return surface;
    }
    // A desktop of another depth: the program draws into words of its own
    // layout, converted when they go to the screen.
    if (!m_shadow || m_shadow->w != surface->w || m_shadow->h != surface->h) {
        SDL_FreeSurface(m_shadow);
        m_shadow =
            SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
        if (!m_shadow) {
            std::fprintf(stderr, "Window: no memory for the window's pixels: %s\n", SDL_GetError());
            return nullptr;
        }
    }
    return surface;
}

PixelBuffer Window::pixels() {
    if (!isMainThread() || isDisposed())
        return PixelBuffer{};
    SDL_Surface* surface = windowSurface();
    if (!surface)
        return PixelBuffer{};
    SDL_Surface* target = m_shadow ? m_shadow : surface;
    return PixelBuffer{static_cast<uint32_t*>(target->pixels), target->w, target->h,
                       target->pitch / 4};
}

void Window::screenUpdate(const Region& area) {
    SDL_Surface* surface = windowSurface();
    if (!surface)
        return;
    Region clipped(area);
    clipped.intersectRect(0, 0, surface->w, surface->h);
    // Each rectangle goes to the display as a request of its own: the
    // parts of one rectangle that the bands cut apart go as one.
    std::vector<Box> boxes;
    clipped.columns(boxes);
    const int count = static_cast<int>(boxes.size());
    if (count == 0)
        return;
    std::vector<SDL_Rect> rects(count);
    for (int i = 0; i < count; ++i) {
        const Box b = boxes[i];
        rects[i] = SDL_Rect{b.left, b.top, b.right - b.left, b.bottom - b.top};
        if (m_shadow) {
            SDL_Rect from = rects[i];
            SDL_Rect to = rects[i];
            SDL_BlitSurface(m_shadow, &from, surface, &to);
        }
    }
    if (ScreenUpdate update = gScreenUpdate.load(std::memory_order_acquire)) {
        update(*this, boxes.data(), count);
        return;
    }
    if (SDL_UpdateWindowSurfaceRects(m_sdl, rects.data(), count) != 0)
        std::fprintf(stderr, "Window: cannot show the window's pixels: %s\n", SDL_GetError());
}

// --- Events -----------------------------------------------------------------------------

bool Window::deliver(const WindowEvent& event) {
    if (isDisposed() || !m_handler)
        return false;
    return m_handler->handleWindowEvent(event);
}

void Window::deliverMouse(const WindowEvent& event) {
    if (event.kind == WindowEventKind::MouseDown)
        m_buttonsHeld |= buttonBit(event.button);
    else if (event.kind == WindowEventKind::MouseUp)
        m_buttonsHeld &= ~buttonBit(event.button);
    if (m_resize.active) {
        trackResize(event);
        return;
    }
    deliver(event);
}

void Window::deliverKey(const WindowEvent& event) {
    const ControlId focus = m_controls.focus();
    if (focus != kNoControl) {
        if (WindowEventHandler* handler = m_controls.handler(focus)) {
            if (handler->handleWindowEvent(event))
                return;
        }
    }
    deliver(event);
}

void Window::handleSdlWindowEvent(const SDL_Event& sdl) {
    WindowEvent event;
    event.when = clockMillis();
    const Uint32 flags = SDL_GetWindowFlags(m_sdl);
    switch (sdl.window.event) {
    case SDL_WINDOWEVENT_SHOWN: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_visible = true;
        return;
    }
    case SDL_WINDOWEVENT_HIDDEN: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_visible = false;
        return;
    }
    case SDL_WINDOWEVENT_EXPOSED: {
        // The pixels are all still here: the screen only needs them again.
        const Size s = size();
        screenUpdate(Region(0, 0, s.width, s.height));
        return;
    }
    case SDL_WINDOWEVENT_MOVED:
        refreshBounds();
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        refreshBounds();
        // SDL made new pixels for the new size: all must be drawn again.
        invalidateAll();
        // A window manager that moves the window as it sizes it (maximising,
        // a drag from the top left corner) reports the move first, and the
        // bounds already took the new size there.
        if (size() == m_toldSize || m_resize.active)
            return;
        deliverResize();
        return;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_collapsed = true;
        }
        event.kind = WindowEventKind::Collapse;
        deliver(event);
        return;
    }
    case SDL_WINDOWEVENT_MAXIMIZED: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_zoomed = true;
        return;
    }
    case SDL_WINDOWEVENT_RESTORED: {
        bool expanded;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_zoomed = (flags & SDL_WINDOW_MAXIMIZED) != 0;
            expanded = m_collapsed;
            m_collapsed = false;
        }
        if (expanded) {
            event.kind = WindowEventKind::Expand;
            deliver(event);
        }
        return;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_active = true;
        }
        event.kind = WindowEventKind::Activate;
        deliver(event);
        return;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_active = false;
        }
        gTranslator.reset();
        // Buttons released elsewhere are not reported here; a drag that
        // sizes the window ends with the keyboard.
        m_buttonsHeld = 0;
        if (m_resize.active)
            finishResize();
        event.kind = WindowEventKind::Deactivate;
        deliver(event);
        return;
    }
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = WindowEventKind::Close;
        if (!deliver(event))
            dispose();
        return;
    default:
        return;
    }
}

void Window::dispatchSdl(const SDL_Event& sdl) {
    uint32_t windowId;
    switch (sdl.type) {
    case SDL_WINDOWEVENT:
        if (std::shared_ptr<Window> w = find(sdl.window.windowID))
            w->handleSdlWindowEvent(sdl);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        windowId = sdl.key.windowID;
        break;
    case SDL_TEXTINPUT:
        windowId = sdl.text.windowID;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        windowId = sdl.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        windowId = sdl.motion.windowID;
        break;
    case SDL_QUIT: {
        WindowEvent quit;
        quit.kind = WindowEventKind::Quit;
        for (const std::weak_ptr<Window>& weak : std::vector<std::weak_ptr<Window>>(gWindows)) {
            std::shared_ptr<Window> w = weak.lock();
            if (!w || w->isDisposed())
                continue;
            if (!w->deliver(quit))
                EventLoop::quit();
            return;
        }
        EventLoop::quit();
        return;
    }
    default:
        if (gPreviousHandler)
            gPreviousHandler(sdl);
        return;
    }

    std::shared_ptr<Window> w = find(windowId);
    if (!w)
        return;
    std::vector<WindowEvent> events;
    gTranslator.translate(sdl, static_cast<uint16_t>(SDL_GetModState()), events);
    for (const WindowEvent& event : events) {
        if (w->isDisposed())
            return;
        if (sdl.type == SDL_MOUSEBUTTONDOWN || sdl.type == SDL_MOUSEBUTTONUP ||
            sdl.type == SDL_MOUSEMOTION)
            w->deliverMouse(event);
        else
            w->deliverKey(event);
    }
}

} // namespace platform
