// SPDX-License-Identifier: MIT
#include "window/Frame.h"

#include "lang/System.h"
#include "platform/MainTask.h"
#include "platform/Port.h"
#include "platform/ScreenFit.h"
#include "platform/Shims.h"
#include "platform/Window.h"
#include "window/CustomEvents.h"
#include "window/Event.h"
#include "window/Graphics.h"

#include <algorithm>
#include <cstdlib>

namespace window {

namespace {

// A side asked for, made positive and kept within what a window (and the
// offscreen image the size of its content) can have.
int32_t sideOf(int value) {
    // The absolute value is taken in 64 bits, so INT_MIN becomes 2147483648 instead of
    // overflowing, and it is then held at kMaxSide. A width of -800 gives 800, and 0 gives 1.
    const int64_t side = std::llabs(static_cast<long long>(value));
    if (side < 1) return 1;
    return side > platform::Window::kMaxSide ? platform::Window::kMaxSide : static_cast<int32_t>(side);
}

} // namespace

Frame::Frame() = default;

Frame::~Frame() {
    // The pressed component is let go first, on whichever thread destroys the frame.
    if (m_pressed) {
        m_pressed->release();
        m_pressed = nullptr;
    }
    if (!m_window) return;
    if (platform::isMainThread()) {
        releaseWindow();
        return;
    }
    // The lambda captures nothing, so it converts to a plain function, and the frame travels as
    // its void* argument.
    CallFromMainTask(
        [](void* frame) -> void* {
            static_cast<Frame*>(frame)->releaseWindow();
            return nullptr;
        },
        this);
}

void Frame::releaseWindow() {
    // The handler is cleared before dispose, so no event raised while the window ends reaches the
    // frame that is being torn down.
    m_window->setHandler(nullptr);
    m_window->dispose();
    m_window.reset();
    // The port aims at the window's pixels, so it goes together with the window.
    m_port.reset();
}

void Frame::resize(int w, int h) {
    if (m_window) m_window->setSize(sideOf(w), sideOf(h));
}

void Frame::resized() {
    if (!m_window) return;
    const platform::Window::Size s = m_window->size();
    storeSize(s.width, s.height);
    // The bounds take the new size before repaint(), which reads bounds() to size the area to
    // invalidate.
    m_bounds.width = s.width;
    m_bounds.height = s.height;
    repaint();
}

void Frame::onerase(Graphics& g) {
    g.setColor(getBackground());
    g.fillRect(0, 0, bounds().width, bounds().height);
}

void Frame::repaint() {
    // The bounds' position is where the content was asked for on the
    // screen; in the window's own coordinates the content starts at (0, 0).
    if (m_window) m_window->invalidateRect(platform::Box{0, 0, bounds().width, bounds().height});
}

void Frame::show(bool visible) {
    if (!m_window) return;
    if (visible)
        m_window->show();
    else
        m_window->hide();
}

bool Frame::visible() { return m_window && m_window->isVisible(); }

bool Frame::create(Component*, const util::RectangleNM& r) {
    // The fitting rule is chosen from the sign of the raw width, before sideOf makes it positive.
    const bool fit = r.width < 0;
    int32_t width = sideOf(r.width);
    int32_t height = sideOf(r.height);
    // If creation fails, the frame keeps no window, and every other method checks m_window before
    // using it.
    std::shared_ptr<platform::Window> window = platform::Window::create(width, height);
    if (!window) return false;
    if (fit) {
        const platform::Window::Size s =
            platform::ScreenFit::fitToScreen(width, height, platform::Window::usableScreenBounds(),
                                             window->askFrameWidths(), m_modeWidth, m_modeHeight);
        // However small the screen, the layouts keep their mode size.
        width = std::max(s.width, std::min(width, m_modeWidth));
        height = std::max(s.height, std::min(height, m_modeHeight));
        window->setSize(width, height);
    }
    // The layouts hold down to the mode size, where the grip's resize
    // stops too: a drag on the desktop's border stops there as well.
    window->setMinimumSize(m_modeWidth, m_modeHeight);
    m_window = std::move(window);
    m_bounds = util::RectangleNM(r.x, r.y, width, height);
    storeSize(width, height);
    m_window->centre();
    m_active = m_window->isActive();
    // The handler is set last, so events arrive only once the bounds, size and active state are in
    // place.
    m_window->setHandler(this);
    return true;
}

platform::Window* Frame::topLevelWindow() const { return m_window.get(); }

platform::Port* Frame::windowPort() {
    // Null is answered off the main task, or once the window is disposed.
    if (!m_window || m_window->isDisposed() || !platform::isMainThread()) return nullptr;
    const platform::PixelBuffer pixels = m_window->pixels();
    if (pixels.isEmpty()) {
        // Pixels that are gone are never drawn into through a port kept
        // from before.
        if (m_port) m_port->setTarget(platform::PixelBuffer{});
        return nullptr;
    }
    // One port is kept and retargeted on each call, rather than a new one being made for every
    // draw.
    if (m_port)
        m_port->setTarget(pixels);
    else
        m_port = std::make_unique<platform::Port>(pixels);
    return m_port.get();
}

void Frame::setFullScreen(bool on, bool) {
    // The posted event carries no target state; the main task flips whatever the state is when it
    // runs.
    if (on != getFullScreen()) PostCarbonEvent(kEventClassQvtz, kQvtzDisplayMode, 2);
}

void Frame::quit() {
    // The exchange lets only the first caller post. The flag is never reset, so later quits do
    // nothing.
    if (!m_quitPosted.exchange(true, std::memory_order_acq_rel)) PostCarbonEvent(kEventClassQvtz, kQvtzDestroy, 2);
}

void Frame::close() {
    if (m_window) m_window->dispose();
}

void Frame::setPosition(int x, int y) {
    if (m_window) m_window->setPosition(x, y);
}

void Frame::safeSetFullScreen(bool on) {
    if (m_window) {
        // m_savedDisplayMode is set on the first switch on. A switch off before any switch on
        // leaves the window alone but still repaints.
        if (on) {
            m_savedDisplayMode = true;
            m_window->setZoomed(true);
            m_window->bringToFront();
            m_fullScreen.store(true, std::memory_order_release);
        } else if (m_savedDisplayMode) {
            m_window->setZoomed(false);
            m_window->centre();
            m_fullScreen.store(false, std::memory_order_release);
        }
    }
    repaint();
}

void Frame::startUserResize(int v, int h) {
    // The window tells the final size with a Resize event, which calls
    // resized().
    if (m_window) m_window->startUserResize(h, v, m_modeWidth, m_modeHeight);
}

int Frame::handleCarbonEvent(const CarbonEvent& ev) {
    // Kinds of other classes, and unknown 'Qvtz' kinds, fall through to Component.
    if (ev.eventClass == kEventClassQvtz) {
        switch (ev.kind) {
        case kQvtzDisplayMode:
            safeSetFullScreen(!getFullScreen());
            return noErr;
        case kSoundLoop:
        case kSoundPause:
        case kSoundPlay:
        case kSoundStop:
            if (ev.data)
                runSoundCommand(ev.kind, static_cast<AudioClip*>(ev.data), ev.semaphore);
            return noErr;
        case kQvtzDestroy:
            // Asked twice (a second quit, a subclass calling quit from its
            // own destroy), the frame still ends once.
            if (!m_destroyed) {
                m_destroyed = true;
                destroy();
            }
            return noErr;
        case kQvtzUserResize:
            startUserResize(ev.v, ev.h);
            return noErr;
        default:
            break;
        }
    }
    return Component::handleCarbonEvent(ev);
}

bool Frame::handleWindowEvent(const platform::WindowEvent& event) {
    using platform::WindowEventKind;
    switch (event.kind) {
    case WindowEventKind::Draw:
        // The area is held only while the update called below runs and is cleared right after, so
        // it belongs to this Draw event alone.
        m_drawArea = event.area;
        CallFromMainTask(&Component::RemoteCallUpdate, this);
        m_drawArea = nullptr;
        return true;
    case WindowEventKind::Resize:
        resized();
        return true;
    case WindowEventKind::Activate:
    case WindowEventKind::Deactivate:
        // Activate and Deactivate share one case; the kind decides whether the window is active.
        m_active = event.kind == WindowEventKind::Activate;
        activate(m_active);
        return true;
    case WindowEventKind::Collapse:
    case WindowEventKind::Expand:
        onwindowchanged();
        return true;
    case WindowEventKind::Close:
        close();
        return true;
    case WindowEventKind::KeyDown:
    case WindowEventKind::KeyUp:
        return handleKey(event);
    case WindowEventKind::MouseDown:
    case WindowEventKind::MouseUp:
    case WindowEventKind::MouseMove:
    case WindowEventKind::MouseDrag:
        return routeMouse(event);
    default:
        return false;
    }
}

bool Frame::routeMouse(const platform::WindowEvent& event) {
    using platform::WindowEventKind;
    if (!m_window) return false;
    platform::ControlList& controls = m_window->controls();
    // A release or a drag goes to the pressed component when there is one. Anything else is routed
    // by hit test.
    const bool held = event.kind == WindowEventKind::MouseUp || event.kind == WindowEventKind::MouseDrag;
    Component* component = nullptr;
    platform::ControlId id = platform::kNoControl;
    if (held && m_pressed) {
        component = m_pressed;
        id = component->control();
    } else {
        id = controls.hitTest(event.x, event.y);
        if (id == platform::kNoControl) return false;
        // Every control of a frame's window is a component.
        component = dynamic_cast<Component*>(controls.handler(id));
    }
    if (!component) return false;
    // The component must outlive its hooks even when one of them lets go of
    // it.
    component->addRef();
    // A press is captured only in an active window. After a click that only activates, the drag
    // and release that follow are routed by hit test.
    if (event.kind == WindowEventKind::MouseDown && m_active) {
        if (m_pressed) m_pressed->release();
        m_pressed = component;
        m_pressed->addRef();
    } else if (event.kind == WindowEventKind::MouseUp && m_pressed) {
        m_pressed->release();
        m_pressed = nullptr;
    }
    // Coordinates become relative to the control's box. A click at (150, 90) on a box whose top
    // left is (100, 80) gives (50, 10). For a pressed component the pointer may have left, they
    // can be negative.
    const platform::Box at = controls.bounds(id);
    const int x = event.x - at.left;
    const int y = event.y - at.top;
    // Each call makes a new event. The caller releases it once the hook returns.
    auto record = [&](int32_t eventId, uint32_t modifiers) {
        auto* e = new Event(this, eventId, this);
        e->x = x;
        e->y = y;
        e->modifiers = modifiers;
        e->when = lang::System::currentTimeMillis();
        return e;
    };
    bool handled = true;
    switch (event.kind) {
    case WindowEventKind::MouseDown:
        // A click in an inactive window only activates it; the answer leaves
        // that to the standard handling in either case.
        if (m_active) {
            Event* e = record(Event::MOUSE_DOWN, event.modifiers);
            e->clickCount = event.clickCount;
            component->mouseDown(e, x, y);
            e->release();
        }
        handled = false;
        break;
    case WindowEventKind::MouseUp: {
        Event* e = record(Event::MOUSE_UP, event.modifiers);
        component->mouseUp(e, x, y);
        e->release();
        // The release is followed by a move with no modifiers, so the component sees the pointer
        // where it is with the buttons up.
        e = record(Event::MOUSE_MOVE, 0);
        component->mouseMove(e, x, y);
        e->release();
        break;
    }
    case WindowEventKind::MouseMove: {
        // SECONDARY is cleared from the modifiers of a plain move.
        Event* e = record(Event::MOUSE_MOVE, event.modifiers & ~Event::SECONDARY);
        component->mouseMove(e, x, y);
        e->release();
        break;
    }
    default: {
        Event* e = record(Event::MOUSE_DRAG, event.modifiers);
        component->mouseDrag(e, x, y);
        e->release();
        break;
    }
    }
    // This balances the addRef above, after every hook has returned.
    component->release();
    return handled;
}

bool Frame::typeof(const char* name) const { return strcmpi(name, "Frame") == 0 || Component::typeof(name); }

} // namespace window
