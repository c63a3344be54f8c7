// SPDX-License-Identifier: MIT
#include "window/Component.h"

#include "lang/System.h"
#include "platform/MainTask.h"
#include "platform/Port.h"
#include "platform/Shims.h"
#include "platform/Window.h"
#include "window/CPaintDC.h"
#include "window/Cursor.h"
#include "window/CustomEvents.h"
#include "window/Event.h"
#include "window/GraphicsW.h"

namespace window {

namespace {

platform::EventPriority priorityOf(short priority) {
    // 2 and above is High, 1 is Standard, and anything else is Low, so 5 gives High and 0 or -1
    // gives Low.
    if (priority >= 2) return platform::EventPriority::High;
    return priority == 1 ? platform::EventPriority::Standard : platform::EventPriority::Low;
}

platform::Box boxOf(const util::RectangleNM& r) {
    // Right and bottom are x + width and y + height, summed in 64 bits before narrowing: x 10 with
    // width 20 gives right 30.
    return platform::Box{r.x, r.y, static_cast<int32_t>(int64_t{r.x} + r.width),
                         static_cast<int32_t>(int64_t{r.y} + r.height)};
}

} // namespace

Component::Component() : m_background(Color::black), m_foreground(Color::white) {}

Component::~Component() {
    // The cursor reference is dropped. The control is removed only while its window still exists.
    if (Cursor* c = m_cursor.exchange(nullptr)) c->release();
    if (m_control != platform::kNoControl) {
        if (std::shared_ptr<platform::Window> w = m_controlWindow.lock()) w->controls().remove(m_control);
    }
    m_hwnd = nullptr;
}

util::Dimension Component::size() const {
    // The acquire load pairs with the release store of storeSize, so both halves come from one
    // store.
    const uint64_t packed = m_size.load(std::memory_order_acquire);
    return util::Dimension(static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)),
                           static_cast<int32_t>(static_cast<uint32_t>(packed)));
}

void Component::storeSize(int w, int h) {
    // Each half keeps its 32 bits as unsigned, so a negative size comes back unchanged through
    // size(). For example, 640 by 480 packs to 0x00000280000001E0.
    m_size.store(uint64_t{static_cast<uint32_t>(w)} << 32 | static_cast<uint32_t>(h),
                 std::memory_order_release);
}

void Component::resize(int w, int h) {
    // Only the control's bounds change here; m_bounds and the stored size are updated by the
    // BoundsChanged case of handleWindowEvent.
    if (m_control == platform::kNoControl) return;
    if (std::shared_ptr<platform::Window> win = m_controlWindow.lock())
        win->controls().setBounds(m_control, boxOf(util::RectangleNM(m_bounds.x, m_bounds.y, w, h)));
}

void Component::requestFocus() {
    // Priority 2 posts it as High; handleCarbonEvent sets the focus on the main task.
    if (m_control != platform::kNoControl) PostCarbonEvent(kEventClassQvtz, kQvtzFocus, 2);
}

void Component::update(Graphics& g) {
    g.setColor(getBackground());
    g.fillRect(0, 0, bounds().width, bounds().height);
    paint(g);
}

void Component::repaint() {
    platform::Window* w = topLevelWindow();
    if (!w) return;
    // The bounds are the main task's; another thread asks for the whole
    // window, which costs one full repaint at most.
    if (platform::isMainThread())
        w->invalidateRect(boxOf(bounds()));
    else
        w->invalidateAll();
}

void Component::show(bool visible) {
    if (m_control == platform::kNoControl) return;
    if (std::shared_ptr<platform::Window> w = m_controlWindow.lock()) w->controls().setVisible(m_control, visible);
}

bool Component::visible() {
    if (m_control == platform::kNoControl) return false;
    std::shared_ptr<platform::Window> w = m_controlWindow.lock();
    return w && w->controls().isVisible(m_control);
}

void Component::setCursor(Cursor* cursor) {
    // The new cursor is referenced before the old one is released, so setting the cursor already
    // held cannot free it.
    cursor->addRef();
    if (Cursor* previous = m_cursor.exchange(cursor, std::memory_order_acq_rel)) previous->release();
    const unsigned long theme = *cursor;
    // On the main task the shape is applied at once; elsewhere it travels as a kQvtzCursor event
    // carrying the theme.
    if (platform::isMainThread()) {
        applyCursor(theme);
        return;
    }
    CarbonEvent ev;
    ev.kind = kQvtzCursor;
    ev.direct = theme;
    PostCustomEvent(this, ev);
}

void Component::applyCursor(unsigned long theme) {
    // A hide is applied only when the pointer is not already hidden, so repeated hides do not
    // stack. Any other theme clears the flag and is applied.
    if (theme == Cursor::kHidden) {
        if (!m_cursorHidden) {
            Cursor::Apply(theme);
            m_cursorHidden = true;
        }
        return;
    }
    m_cursorHidden = false;
    Cursor::Apply(theme);
}

void Component::setCursorPosition(int x, int y) {
    if (platform::Window* w = topLevelWindow()) w->warpMouse(x, y);
    // The move goes to this component's mouseMove alone, not to its parents, and the event is
    // released right after.
    auto* e = new Event(this, Event::MOUSE_MOVE, this);
    e->x = x;
    e->y = y;
    e->when = lang::System::currentTimeMillis();
    mouseMove(e, x, y);
    e->release();
}

Graphics* Component::getGraphics() {
    platform::Port* port = windowPort();
    if (!port) return nullptr;
    return new GraphicsW(*port, topLevelWindow());
}

util::Point Component::getCursorPosition() {
    int32_t x = 0;
    int32_t y = 0;
    if (platform::Window* w = topLevelWindow()) w->mousePosition(x, y);
    return util::Point(x, y);
}

bool Component::containsCursor() {
    const util::Point p = getCursorPosition();
    const util::Dimension area = size();
    // The pointer is tested against 0 <= x < width and 0 <= y < height: with a size of 100 by 50,
    // (100, 10) answers false.
    return p.x >= 0 && p.y >= 0 && p.x < area.width && p.y < area.height;
}

bool Component::create(Component* parent, const util::RectangleNM& r) {
    // The background is taken from the parent first. Without a parent window no control is made,
    // but the bounds and size are still recorded.
    if (parent) setBackground(parent->getBackground());
    if (platform::Window* w = parent ? parent->topLevelWindow() : nullptr) {
        m_controlWindow = w->shared_from_this();
        m_control = w->controls().add(boxOf(r), this);
    }
    m_bounds = util::RectangleNM(r.x, r.y, r.width, r.height);
    storeSize(r.width, r.height);
    m_parent = parent;
    return m_hwnd != nullptr;
}

// Climbs the parent chain; an override further up supplies the window, and a chain without one
// ends in null.
platform::Window* Component::topLevelWindow() const { return m_parent ? m_parent->topLevelWindow() : nullptr; }

platform::Port* Component::windowPort() { return m_parent ? m_parent->windowPort() : nullptr; }

void Component::PostCarbonEvent(unsigned long eventClass, unsigned long kind, short priority) {
    CarbonEvent ev;
    ev.eventClass = static_cast<uint32_t>(eventClass);
    ev.kind = static_cast<uint32_t>(kind);
    PostCustomEvent(this, ev, priorityOf(priority));
}

void Component::PostCarbonEvent(unsigned long eventClass, unsigned long kind, unsigned long name, void* data,
                                short priority) {
    CarbonEvent ev;
    ev.eventClass = static_cast<uint32_t>(eventClass);
    ev.kind = static_cast<uint32_t>(kind);
    // Data named "SEMA" goes into the semaphore field; any other name puts it in the plain data
    // field.
    if (name == fourCharCode("SEMA"))
        ev.semaphore = static_cast<platform::Semaphore*>(data);
    else
        ev.data = data;
    PostCustomEvent(this, ev, priorityOf(priority));
}

int Component::handleCarbonEvent(const CarbonEvent& ev) {
    if (ev.eventClass != kEventClassQvtz) return eventNotHandledErr;
    switch (ev.kind) {
    case kQvtzCursor:
        applyCursor(ev.direct);
        return noErr;
    case kQvtzFocus: {
        std::shared_ptr<platform::Window> w = m_controlWindow.lock();
        // Without a control, or once its window is gone, the focus event is left unhandled.
        if (m_control == platform::kNoControl || !w) return eventNotHandledErr;
        return w->controls().setFocus(m_control) ? noErr : eventNotHandledErr;
    }
    default:
        return eventNotHandledErr;
    }
}

bool Component::handleWindowEvent(const platform::WindowEvent& event) {
    using platform::WindowEventKind;
    switch (event.kind) {
    case WindowEventKind::Draw:
        // The draw area is set only around the call and cleared after it. RemoteCallUpdate clips
        // to it when set and paints without a clip when it is null.
        m_drawArea = event.area;
        CallFromMainTask(&Component::RemoteCallUpdate, this);
        m_drawArea = nullptr;
        return true;
    case WindowEventKind::BoundsChanged:
        // The new size comes from the event's box: left 10 and right 330 give width 320.
        m_bounds.width = event.bounds.right - event.bounds.left;
        m_bounds.height = event.bounds.bottom - event.bounds.top;
        storeSize(m_bounds.width, m_bounds.height);
        resized();
        return false;
    case WindowEventKind::KeyDown:
    case WindowEventKind::KeyUp:
        return handleKey(event);
    default:
        return false;
    }
}

bool Component::handleKey(const platform::WindowEvent& event) {
    // The function-key test is made on the raw character before the signed cast, which turns bytes
    // above 127 negative: 0xE9 becomes -23. A function key reports keyCode + 1000, e.g. 122 gives
    // 1122.
    const bool functionKey = event.character == platform::kCharFunctionKey;
    const int character = static_cast<int8_t>(event.character);
    if (event.kind == platform::WindowEventKind::KeyUp) {
        auto* e = new Event(this, Event::KEY_UP, this);
        e->when = lang::System::currentTimeMillis();
        e->key = functionKey ? event.keyCode + 1000 : character;
        keyUp(e, e->key);
        e->release();
        return true;
    }
    auto* e = new Event(this, Event::KEY_DOWN, this);
    e->when = lang::System::currentTimeMillis();
    // Enter is reported as 13, and only the COMMAND bit of the modifiers is kept; the key-up event
    // carries no modifiers.
    e->key = functionKey ? event.keyCode + 1000 : event.character == platform::kCharEnter ? 13 : character;
    e->modifiers = event.modifiers & Event::COMMAND;
    bool handled = false;
    for (Component* c = this; c && !handled; c = c->getParent())
        handled = c->keyDown(e, e->key);
    e->release();
    return handled;
}

void* Component::RemoteCallUpdate(void* component) {
    auto* c = static_cast<Component*>(component);
    platform::Port* port = c->windowPort();
    if (!port) return nullptr;
    auto* dc = new CPaintDC(*port, c->topLevelWindow());
    auto* g = new GraphicsW(dc);
    dc->release();
    if (c->m_drawArea) {
        // The clip rectangle is the draw area's bounding box: its width is right - left and its
        // height is bottom - top.
        const platform::Box b = c->m_drawArea->bounds();
        g->clipRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    c->update(*g);
    g->release();
    return nullptr;
}

bool Component::typeof(const char* name) const { return strcmpi(name, "Component") == 0 || Object::typeof(name); }

} // namespace window
