// SPDX-License-Identifier: MIT
#pragma once

#include "window/Component.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Port;
class Window;
} // namespace platform

namespace window {

// A component that owns a document window instead of a control: it makes
// the window, turns the window's events into calls of its hooks, routes the
// mouse to the component under the pointer and carries out the 'Qvtz' work
// addressed to the window (display mode, sound commands, deferred destroy,
// user resize).
//
// Threads: everything runs on the main task except quit() and
// setFullScreen(), which only post and may be called from any thread. The
// window is disposed of on the main task only, once: a frame destroyed
// elsewhere hands its window's end to the main task and waits for it.
class Frame : public Component {
public:
    Frame();
    ~Frame() override;

    void resize(int w, int h) override;
    // Takes the window's content size as the frame's and repaints.
    void resized() override;
    void onerase(Graphics& g) override;
    void repaint() override;
    void show(bool visible) override;
    bool visible() override;
    // Makes the hidden window, centred on the main screen. A negative width
    // asks for the fitting rule: the size is cut to the usable screen.
    bool create(Component* parent, const util::RectangleNM& r) override;
    platform::Window* topLevelWindow() const override;
    int handleCarbonEvent(const CarbonEvent& ev) override;
    bool handleWindowEvent(const platform::WindowEvent& event) override;

    // Asks the main task to switch the display mode when on differs from
    // the current state; from any thread.
    virtual void setFullScreen(bool on, bool unused = false);
    // Asks the main task to call destroy(), later and once; from any thread.
    virtual void quit();
    // The end of the frame; empty.
    virtual void destroy() {}
    // Disposes of the window.
    virtual void close();
    virtual void activate(bool) {}
    // The content's top left, screen coordinates.
    virtual void setPosition(int x, int y);

    bool getFullScreen() const { return m_fullScreen.load(std::memory_order_acquire); }
    // Main task: maximises the window (bringing it to the front) or gives it
    // back its size and centres it; then repaints.
    void safeSetFullScreen(bool on);
    // Main task: lets the player size the window from (h, v) of the window,
    // the content kept at least modeWidth x modeHeight.
    void startUserResize(int v, int h);

    int32_t modeWidth() const { return m_modeWidth; }
    int32_t modeHeight() const { return m_modeHeight; }

    bool typeof(const char* name) const override;
    static const char* type() { return "Frame"; }

protected:
    platform::Port* windowPort() override;

private:
    // Delivers a mouse event to the component under the pointer; answers
    // whether it was handled.
    bool routeMouse(const platform::WindowEvent& event);
    void releaseWindow();

    std::shared_ptr<platform::Window> m_window;
    // The port the contexts draw through, aimed anew at the window's pixels
    // for every use. Main task.
    std::unique_ptr<platform::Port> m_port;
    // Main task: the display mode was switched once (the size to go back to
    // is the window's own).
    bool m_savedDisplayMode = false;
    int32_t m_modeWidth = 640;
    int32_t m_modeHeight = 480;
    std::atomic<bool> m_fullScreen{false};
    // Main task: whether the window has the keyboard, as its events told.
    bool m_active = false;
    // Main task: the component that took the press while a button is held.
    // Drags and the release go to it wherever the pointer is, inside the
    // window or out, as the desktop keeps sending them to the window.
    Component* m_pressed = nullptr;
    std::atomic<bool> m_quitPosted{false};
    // Main task.
    bool m_destroyed = false;
};

} // namespace window
