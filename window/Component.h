// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/ControlList.h"
#include "platform/EventLoop.h"
#include "platform/WindowEventHandler.h"
#include "util/Dimension.h"
#include "util/Point.h"
#include "util/RectangleNM.h"
#include "window/Color.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Port;
class Region;
class Window;
} // namespace platform

namespace window {

class Cursor;
class Event;
class Graphics;
struct CarbonEvent;

// A rectangle of a window with overridable hooks for the mouse, the keys,
// painting and resizing; realised as one control of its window's control
// list. Hooks answer whether they handled the event.
//
// Threads: every event, hook call and paint runs on the main task. Work
// from other threads arrives as 'Qvtz' events (PostCarbonEvent, from any
// thread) or through CallFromMainTask. setCursor may be called from any
// thread: the cursor reference is exchanged atomically and the shape is
// applied on the main task. size may be read from any thread: the main task
// changes it when the window's size changes, while a canvas's render and
// input threads read it.
class Component : public lang::Object, public platform::WindowEventHandler {
public:
    Component();
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void resize(int w, int h);
    virtual void resized() {}
    // Any thread: the width and the height of one size, never of two.
    virtual util::Dimension size() const;
    virtual util::Dimension getSize() { return size(); }
    virtual util::RectangleNM& bounds() { return m_bounds; }
    virtual util::RectangleNM& getBounds() { return bounds(); }
    virtual Component* getParent() const { return m_parent; }
    virtual bool mouseDown(Event*, int, int) { return false; }
    virtual bool mouseUp(Event*, int, int) { return false; }
    virtual bool mouseMove(Event*, int, int) { return false; }
    virtual bool mouseDrag(Event*, int, int) { return false; }
    // A true answer stops the key's climb up the parent chain.
    virtual bool keyDown(Event*, int) { return false; }
    virtual bool keyUp(Event*, int) { return false; }
    // Events other parts send to the component (animation finished).
    virtual bool action(Event*) { return true; }
    virtual void requestFocus();
    virtual bool inside(int x, int y) { return bounds().inside(x, y); }
    virtual void paint(Graphics&) {}
    // Fills (0, 0, bounds width, bounds height) with the background, then
    // paints.
    virtual void update(Graphics& g);
    virtual void repaint();
    virtual void onerase(Graphics&) {}
    virtual void onwindowchanged() {}
    virtual void show(bool visible);
    virtual bool visible();
    virtual void setCursor(Cursor* cursor);
    // Moves the pointer to (x, y) of the window and tells mouseMove.
    virtual void setCursorPosition(int x, int y);
    // A new context on the window's pixels that the caller releases; null
    // without a window. Main task.
    virtual Graphics* getGraphics();
    virtual void setBackground(const Color& c) { m_background = c; }
    virtual void setForeground(const Color& c) { m_foreground = c; }
    virtual const Color& getBackground() { return m_background; }
    virtual const Color& getForeground() { return m_foreground; }
    // The pointer in the window's coordinates.
    virtual util::Point getCursorPosition();
    virtual bool containsCursor();
    // Makes the control in the parent's window. Main task. Answers the
    // native-handle test, false for every component of this toolkit.
    virtual bool create(Component* parent, const util::RectangleNM& r);
    virtual platform::Window* topLevelWindow() const;
    // Post to this component's handler on the main task; from any thread.
    virtual void PostCarbonEvent(unsigned long eventClass, unsigned long kind, short priority);
    virtual void PostCarbonEvent(unsigned long eventClass, unsigned long kind, unsigned long name, void* data,
                                 short priority);
    // The handler of the component's events; answers noErr or
    // eventNotHandledErr.
    virtual int handleCarbonEvent(const CarbonEvent& ev);

    // The events of the component's control.
    bool handleWindowEvent(const platform::WindowEvent& event) override;

    // The paint carried to the main task: update() on a paint context.
    static void* RemoteCallUpdate(void* component);

    void* GetHwnd() const { return m_hwnd; }
    void detach() { m_hwnd = nullptr; }
    platform::ControlId control() const { return m_control; }
    Cursor* cursor() const { return m_cursor.load(std::memory_order_acquire); }
    bool cursorHidden() const { return m_cursorHidden; }

    bool typeof(const char* name) const override;
    static const char* type() { return "Component"; }

protected:
    // The port of the top-level window, aimed at its current pixels; null
    // without one. Main task.
    virtual platform::Port* windowPort();
    // The key handling of a component: a key down climbs from this component
    // up the parent chain until a keyDown answers true; a key up goes to this
    // component alone. Answers whether the event was handled.
    bool handleKey(const platform::WindowEvent& event);
    // Main task: hides, shows and sets the pointer, hiding and showing in
    // balance per component.
    void applyCursor(unsigned long theme);

    // Main task: records a new size.
    void storeSize(int w, int h);

    util::RectangleNM m_bounds;
    Component* m_parent = nullptr;
    // The area a Draw event asks for, during the event only.
    const platform::Region* m_drawArea = nullptr;

private:
    void* m_hwnd = nullptr;
    // The width in the high half and the height in the low half of one
    // word, so that a reader takes both at once and without a lock: it is
    // read every frame and on every drag.
    std::atomic<uint64_t> m_size{0};
    std::atomic<Cursor*> m_cursor{nullptr};
    Color m_background;
    Color m_foreground;
    platform::ControlId m_control = platform::kNoControl;
    // The window the control lives in; weak, so that a component outliving
    // its window (or its parent) removes nothing.
    std::weak_ptr<platform::Window> m_controlWindow;
    // Main task only.
    bool m_cursorHidden = false;
};

} // namespace window
