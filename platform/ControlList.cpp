// SPDX-License-Identifier: MIT
#include "platform/ControlList.h"

#include "platform/Clock.h"
#include "platform/MainTask.h"
#include "platform/Window.h"

namespace platform {

namespace {

// The box is half-open: left and top are inside, right and bottom are not. With left 0 and right
// 10, x = 9 hits and x = 10 misses, so two boxes that share an edge never both hold a point.
bool boxContains(const Box& b, int32_t x, int32_t y) {
    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// setBounds uses this to skip a move that changes nothing, so no redraw and no BoundsChanged event
// result.
bool sameBox(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Carries the list and the id through the void* that callOnMainTask passes. It lives on the
// caller's stack, which holds only because remove waits for the main task to finish.
struct RemoveRequest {
    ControlList* list;
    ControlId id;
};

} // namespace

ControlList::ControlList(Window* owner) : m_owner(owner) {}

// Linear search over all controls; the caller must already hold m_mutex.
int ControlList::indexOf(ControlId id) const {
    for (size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Without an owner, as in tests, nothing is redrawn.
void ControlList::invalidate(const Box& area) {
    if (m_owner)
        m_owner->invalidateRect(area);
}

// m_nextId starts at 1, so no id handed out equals kNoControl. The lock is released before the
// window is called, so the window's code never runs with the list locked.
ControlId ControlList::add(const Box& bounds, WindowEventHandler* handler) {
    ControlId id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_controls.push_back(Control{id, bounds, handler, true});
    }
    invalidate(bounds);
    return id;
}

// With no owner, or on the main thread already, the removal happens directly.
void ControlList::remove(ControlId id) {
    if (m_owner && !isMainThread()) {
        // The handler may be in use on the main task right now; the caller
        // may free it once this returns.
        RemoveRequest request{this, id};
        callOnMainTask(
            [](void* p) -> void* {
                auto& r = *static_cast<RemoveRequest*>(p);
                r.list->removeOnMainTask(r.id);
                return nullptr;
            },
            &request);
        return;
    }
    removeOnMainTask(id);
}

// Area and visibility are copied under the lock and used after it is released. A hidden control
// was never drawn, so removing it needs no redraw.
void ControlList::removeOnMainTask(ControlId id) {
    Box area;
    bool wasVisible;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int i = indexOf(id);
        if (i < 0)
            return;
        area = m_controls[i].bounds;
        wasVisible = m_controls[i].visible;
        m_controls.erase(m_controls.begin() + i);
        if (m_focus == id)
            m_focus = kNoControl;
    }
    if (wasVisible)
        invalidate(area);
}

// Unlike remove, nothing is invalidated here.
void ControlList::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_controls.clear();
    m_focus = kNoControl;
}

// The old area is redrawn to clear what the control leaves, and the new area to draw it where it
// goes.
void ControlList::setBounds(ControlId id, const Box& bounds) {
    Box old;
    bool visible;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int i = indexOf(id);
        if (i < 0 || sameBox(m_controls[i].bounds, bounds))
            return;
        old = m_controls[i].bounds;
        visible = m_controls[i].visible;
        m_controls[i].bounds = bounds;
    }
    if (visible) {
        invalidate(old);
        invalidate(bounds);
    }
    // The posted delivery reads the bounds when it runs, so after several quick moves from a
    // worker thread each delivery reports the latest rectangle.
    if (m_owner && !isMainThread()) {
        m_owner->request([id](Window& w) { w.controls().deliverBoundsChanged(id); });
        return;
    }
    deliverBoundsChanged(id);
}

// The handler is called after the lock is released, so it may call back into this list without
// deadlocking on the non-recursive mutex. If the control was removed before a posted delivery
// runs, nothing is delivered.
void ControlList::deliverBoundsChanged(ControlId id) {
    WindowEvent event;
    event.kind = WindowEventKind::BoundsChanged;
    event.when = clockMillis();
    WindowEventHandler* handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int i = indexOf(id);
        if (i < 0)
            return;
        event.bounds = m_controls[i].bounds;
        handler = m_controls[i].handler;
    }
    if (handler)
        handler->handleWindowEvent(event);
}

Box ControlList::bounds(ControlId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int i = indexOf(id);
    return i < 0 ? Box{0, 0, 0, 0} : m_controls[i].bounds;
}

// Only a real change of visibility asks for a redraw.
void ControlList::setVisible(ControlId id, bool visible) {
    Box area;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int i = indexOf(id);
        if (i < 0 || m_controls[i].visible == visible)
            return;
        m_controls[i].visible = visible;
        area = m_controls[i].bounds;
    }
    invalidate(area);
}

bool ControlList::isVisible(ControlId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int i = indexOf(id);
    return i >= 0 && m_controls[i].visible;
}

WindowEventHandler* ControlList::handler(ControlId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int i = indexOf(id);
    return i < 0 ? nullptr : m_controls[i].handler;
}

bool ControlList::contains(ControlId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return indexOf(id) >= 0;
}

// Scanning from the back meets the most recently added control first, which is the topmost. Hidden
// controls never take a hit.
ControlId ControlList::hitTest(int32_t x, int32_t y) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        if (it->visible && boxContains(it->bounds, x, y))
            return it->id;
    }
    return kNoControl;
}

// kNoControl is always accepted; any other id must be present.
bool ControlList::setFocus(ControlId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (id != kNoControl && indexOf(id) < 0)
        return false;
    m_focus = id;
    return true;
}

ControlId ControlList::focus() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_focus;
}

// A copy, so the caller can walk it while other threads change the list.
std::vector<ControlList::Entry> ControlList::visibleEntries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Entry> entries;
    entries.reserve(m_controls.size());
    for (const Control& c : m_controls) {
        if (c.visible)
            entries.push_back(Entry{c.id, c.bounds, c.handler});
    }
    return entries;
}

// Counts hidden controls too.
size_t ControlList::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controls.size();
}

} // namespace platform
