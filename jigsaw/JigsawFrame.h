// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/LoaderFrame.h"

#include <atomic>
#include <cstdint>

namespace util {
class Point;
}
namespace window {
class Graphics;
class Image;
} // namespace window

namespace jigsaw {

class JigsawCanvas;

// The game's window: the loader frame that shows the loading screen (a
// picture, the logo in its lower left corner and a pulsing overlay) for two
// seconds, loads the game's media meanwhile, then runs the game canvas. Its
// zoom box replaces the engine's display-mode switch, and it tells the
// canvas when it loses the keyboard.
//
// Threads: everything runs on the main task except loaded, which the
// loading thread calls at the end of loading and which lets go of the
// loading screen's pictures under the frame's monitor, the monitor update
// draws them under. refuse may come from any thread.
class MyFrame : public sprite::LoaderFrame {
public:
    MyFrame();
    ~MyFrame() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "MyFrame"; }

    void resized() override;
    void update(window::Graphics& g) override;
    void onerase(window::Graphics&) override {}
    // Makes the window and the canvas and runs the splash; answers whether
    // the game is under way (the entry runs the event loop only then). A
    // data file the game cannot use skips the splash: the answer is true
    // all the same, and the loop shows why and ends the run with 1.
    bool create(window::Component* parent, const util::RectangleNM& bounds) override;
    // Zooms the window in or out, whatever it is asked.
    void setFullScreen(bool on, bool keepMode = false) override;
    void quit() override;
    void activate(bool active) override;
    bool keyDown(window::Event* e, int key) override;
    void loaded() override;

    // One tick of the splash: repaints and lets one pending event through.
    void timerAction();
    // The game cannot run on what was loaded: tells the player why and ends
    // the run with exit code 1. From any thread.
    void refuse(const lang::String& why);
    // What main returns.
    int exitCode() const { return m_exitCode.load(std::memory_order_acquire); }

    // The overlay's alpha balance at a tick of the splash: it fades in and
    // out once every 24 ticks, invisible at tick 0 and full at tick 12.
    static int overlayAlpha(int ticks);

    // Under the frame's monitor, which guards the loading screen's pictures.
    window::Image* loadingImage();
    window::Image* backBuffer();
    int ticks() const { return m_ticks; }
    int loadingTop() const { return m_loadingTop; }

private:
    // A picture of the resources folder, or null when it cannot be read.
    window::Image* resourcePicture(const char* name);
    void makeBackBuffer(int w, int h);
    void releaseLoadingPictures();

    window::Image* m_loadingImage = nullptr;
    window::Image* m_logoImage = nullptr;
    window::Image* m_backBuffer = nullptr;
    window::Image* m_overlayImage = nullptr;
    int32_t m_ticks = 0;
    int32_t m_loadingTop = 0;
    std::atomic<bool> m_started{false};
    std::atomic<int> m_exitCode{0};
};

} // namespace jigsaw
