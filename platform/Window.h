// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ControlList.h"
#include "platform/Raster.h"
#include "platform/Region.h"
#include "platform/Surface.h"
#include "platform/WindowEventHandler.h"
#include "platform/WindowSize.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform {

// A document window of the desktop: a resizable SDL window whose content is
// a block of 32-bit pixels (0xAARRGGBB words, alpha unused) that the program
// draws into and then hands, changed area by changed area, to the screen.
//
// Geometry: bounds() is the content area in screen coordinates; everything
// else (events, pixels, controls, invalidation) is in window coordinates,
// the content's top left being (0, 0). A side is at most kMaxSide pixels.
//
// Drawing: pixels() is the content as a pixel buffer. A Draw event asks the
// handler (then each control) to draw an area; afterwards the area goes to
// the screen. Pixels drawn outside a Draw event go to the screen with
// present().
//
// Threads: the desktop's windows belong to the main task. Every request
// (show, hide, title, size, invalidate, dispose, ...) may come from any
// thread: on another thread it is posted to the main task at high priority
// and carried out there, in the order posted; a request that reaches a window
// already disposed of does nothing. The state getters (bounds, visible,
// active, zoomed, collapsed, title) answer from the window's record under its
// lock, from any thread. Those marked "main task" must be called there.
// Events reach the handlers on the main task only.
class Window : public std::enable_shared_from_this<Window> {
public:
    static constexpr int32_t kMaxSide = Surface::kMaxSide;

    using Size = WindowSize;

    // --- The display -------------------------------------------------------

    // What the program's windows and alerts would be seen on.
    enum class Display {
        // A desktop the player sees.
        Seen,
        // SDL's offscreen or dummy video, chosen through SDL_VIDEODRIVER
        // (the tests run so): windows open, but nobody sees them.
        Unseen,
        // Nothing the player could see. Without DISPLAY and WAYLAND_DISPLAY
        // (a plain ssh session), or with a display that cannot be reached,
        // SDL falls back to its offscreen video by itself, and a window
        // opened there would run unseen for ever.
        None,
    };
    // The one rule for windows and alerts alike. May start SDL's video to
    // ask it; on another thread this waits for the main task.
    static Display display();

    // The SDL id of the program's window the player works in: the one with
    // the keyboard, else the last one shown and not collapsed; 0 for none.
    // Main task.
    static uint32_t frontSdlId();

    // --- The screen --------------------------------------------------------

    // The part of the main screen that windows may use (screen
    // coordinates), without panels and docks. Without a display, a
    // 1024 x 768 screen.
    static Box usableScreenBounds();
    // Replaces the screen (tests); null restores the real one. Answers the
    // source that was in place.
    using ScreenBoundsSource = Box (*)();
    static ScreenBoundsSource setScreenBoundsSource(ScreenBoundsSource source);

    // How the first window is fitted to the screen: FirstFit, on the
    // arithmetic of ScreenFit.

    // --- Making and disposing ------------------------------------------------

    // A new hidden window with content width x height (each kept within 1
    // and kMaxSide), centred on the main screen, without title. Null when
    // the desktop gives no window or there is no display (Display::None);
    // the reason goes to standard error. On another thread this waits for
    // the main task.
    static std::shared_ptr<Window> create(int32_t width, int32_t height);
    // Disposes of the window if that has not happened yet.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Closes the window for good; only the first call does anything. Its
    // controls are forgotten and no event reaches its handlers afterwards.
    void dispose();
    bool isDisposed() const { return m_closed.load(std::memory_order_acquire); }

    // SDL's number for the window; tests match SDL events with it.
    uint32_t sdlId() const { return m_sdlId; }

    // The receiver of the window's events; null for none. Main task. The
    // handler must outlive the window or be taken away first.
    void setHandler(WindowEventHandler* handler);
    WindowEventHandler* handler() const { return m_handler; }

    ControlList& controls() { return m_controls; }
    const ControlList& controls() const { return m_controls; }

    // --- Requests ------------------------------------------------------------

    // Showing asks for the whole content to be drawn.
    void show();
    void hide();
    void bringToFront();
    // The title as Windows-1252 bytes.
    void setTitle(std::string_view title);
    // Zoomed is the desktop's maximised state; unzooming restores the size
    // before. The change arrives as a Resize event.
    void setZoomed(bool zoomed);
    // Collapsed is the desktop's minimised state.
    void setCollapsed(bool collapsed);
    // Sizes the content (each side within 1 and kMaxSide), keeping its top
    // left; the whole content is drawn again. No Resize event follows: the
    // caller knows. The size may be below the minimum size.
    void setSize(int32_t width, int32_t height);
    // Moves the content's top left to (x, y), screen coordinates.
    void setPosition(int32_t x, int32_t y);
    // Centres the window on the main screen.
    void centre();
    // The smallest content size the player may give the window by dragging
    // its border. Where the program makes the window smaller (setSize, or a
    // window made smaller), the player's drag stops at the program's size.
    void setMinimumSize(int32_t width, int32_t height);

    // Lets the player size the window by dragging from (x, y) (window
    // coordinates, where the pressed button is): until the button goes up,
    // the pointer's moves size the content, kept between minimum and
    // kMaxSide, and no mouse event reaches the handlers; then one Resize
    // event tells the final size. When no button is down any more, the
    // Resize event follows at once.
    void startUserResize(int32_t x, int32_t y, int32_t minWidth, int32_t minHeight);

    // Moves the pointer to (x, y), window coordinates.
    void warpMouse(int32_t x, int32_t y);
    // Where the pointer is, window coordinates (outside the window too).
    // On another thread this waits for the main task.
    void mousePosition(int32_t& x, int32_t& y);

    // --- State -----------------------------------------------------------------

    Box bounds() const;
    Size size() const;
    bool isVisible() const;
    // Whether the window has the keyboard: the player works in it.
    bool isActive() const;
    bool isZoomed() const;
    bool isCollapsed() const;
    std::string title() const;
    // The thickness of the desktop's frame on each side of the content, as
    // far as the desktop tells; zeros when it does not (no window manager).
    // For a window not yet shown, the frame the window manager says it will
    // give it: the first such call asks it and may wait up to half a second
    // for its answer. Main task; elsewhere the last value read there.
    Box askFrameWidths() const;

    // --- Drawing -----------------------------------------------------------------

    // Asks for the area (window coordinates) to be drawn: the areas asked
    // for are collected, and a Draw event for them follows on the main task.
    void invalidate(const Region& area);
    void invalidateRect(const Box& r);
    void invalidateAll();
    // Main task. Carries out the collected invalidations now: the handler
    // receives Draw for the whole collected area, then each visible control,
    // bottom first, for its part of it; then that area goes to the screen.
    void update();
    // Main task. Hands the area's pixels to the screen (only that area).
    // On another thread it is posted.
    void present(const Region& area);
    // Main task. The content's pixels, 0xAARRGGBB words with a stride in
    // words. Valid until the window is resized or disposed of or the event
    // loop dispatches again; ask anew for every drawing pass. Empty once
    // disposed of or when the desktop gives no pixels.
    PixelBuffer pixels();

    // The call that copies changed rectangles (window coordinates, inside
    // the content) to the screen; tests replace it to see what a repaint
    // hands over. Null restores SDL's. Answers the call in place.
    using ScreenUpdate = void (*)(Window& window, const Box* rects, int count);
    static ScreenUpdate setScreenUpdate(ScreenUpdate update);

private:
    friend class ControlList;
    friend class FirstFit;

    Window();
    // Runs fn with this window on the main task: at once when called there,
    // else posted. Nothing happens once the window is disposed of.
    void request(std::function<void(Window&)> fn);
    void destroyNative();
    SDL_Surface* windowSurface();
    void refreshBounds();
    void applyMinimum(const Size& programSize);
    void handleSdlWindowEvent(const SDL_Event& event);
    void deliverMouse(const WindowEvent& event);
    void deliverKey(const WindowEvent& event);
    bool deliver(const WindowEvent& event);
    void trackResize(const WindowEvent& event);
    void finishResize();
    // Tells the handler the window's size, which it was not told yet.
    void deliverResize();
    void screenUpdate(const Region& area);
    // Asks the X server (SDL, less the frame it knows of) for the place,
    // and notes it.
    void askPlace(Point place);
    // Moves the content's top left to (x, y) as SDL places it, and notes
    // the place asked.
    void moveTo(int32_t x, int32_t y);
    Point frameCornerKnownToSdl() const;

    static void* createOnMainTask(void* request);
    static void dispatchSdl(const SDL_Event& event);
    static void ensureVideo();
    static std::shared_ptr<Window> find(uint32_t sdlId);

    // Main task only.
    SDL_Window* m_sdl = nullptr;
    uint32_t m_sdlId = 0;
    WindowEventHandler* m_handler = nullptr;
    // A surface of our own format when the desktop's is not 32-bit XRGB.
    SDL_Surface* m_shadow = nullptr;
    // The mouse buttons held, as seen from this window's events.
    uint32_t m_buttonsHeld = 0;
    // The smallest size the player may give the window (setMinimumSize).
    Size m_minimum{1, 1};
    // The content size the handler knows: the one it made (create,
    // setSize) or the last a Resize event told. The bounds are no guide:
    // whatever reads them from SDL takes the new size before SDL's size
    // event is dispatched.
    Size m_toldSize{0, 0};
    struct ResizeTracking {
        bool active = false;
        int32_t startX = 0;
        int32_t startY = 0;
        Size startSize{0, 0};
        Size minimum{1, 1};
    } m_resize;

    // Whether the window has been shown: until then the desktop has not
    // framed it, and the frame is the one it said it would give, asked
    // once.
    bool m_shownOnce = false;
    mutable std::optional<Box> m_frameToCome;
    mutable bool m_frameAsked = false;
    // The place last asked of the X server for the window: window managers
    // take it for the frame's corner or the content's (FirstFit).
    Point m_askedPlace{0, 0};

    std::atomic<bool> m_closed{false};
    ControlList m_controls;

    // Guarded by m_mutex.
    mutable std::mutex m_mutex;
    Box m_bounds{0, 0, 0, 0};
    mutable Box m_frame{0, 0, 0, 0};
    bool m_visible = false;
    bool m_active = false;
    bool m_zoomed = false;
    bool m_collapsed = false;
    std::string m_title;
    Region m_invalid;
    bool m_updatePosted = false;
};

} // namespace platform
