// SPDX-License-Identifier: MIT
// A real window on a real display: opens, draws through a port into the
// window's pixels, repaints one area, and takes mouse events through the
// event loop. Runs on a virtual display (the WindowSmokeOnXvfb test); skipped
// without a display and under the dummy video driver.
#include "platform/EventLoop.h"
#include "platform/Port.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using platform::Box;
using platform::EventLoop;
using platform::Window;
using platform::WindowEvent;
using platform::WindowEventKind;

namespace {

constexpr uint32_t kBackground = 0xFF2040A0u;
constexpr uint32_t kMark = 0xFFE03010u;

bool haveDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Paints the window: the background everywhere, the mark inside markArea,
// both clipped to the area asked for.
class Painter : public platform::WindowEventHandler {
public:
    explicit Painter(Window& window) : m_window(window) {}

    bool handleWindowEvent(const WindowEvent& event) override {
        events.push_back(event);
        events.back().area = nullptr;
        if (event.kind != WindowEventKind::Draw)
            return false;
        ++draws;
        platform::Port port(m_window.pixels());
        port.setClip(*event.area);
        port.setForeColor(kBackground);
        port.paintRect(event.bounds);
        port.setForeColor(kMark);
        port.paintRect(markArea);
        return true;
    }

    int count(WindowEventKind kind) const {
        int n = 0;
        for (const WindowEvent& e : events)
            n += e.kind == kind;
        return n;
    }

    Box markArea{0, 0, 0, 0};
    int draws = 0;
    std::vector<WindowEvent> events;

private:
    Window& m_window;
};

// Runs the event loop until done() holds, for at most seconds.
bool pumpUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        EventLoop::dispatchOne(0.05);
    }
    return true;
}

uint32_t surfacePixel(SDL_Surface* surface, int x, int y) {
    const auto* row = reinterpret_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    Uint32 value;
    std::memcpy(&value, row + x * surface->format->BytesPerPixel, sizeof value);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// A colour as the surface can hold it (a 16-bit desktop drops low bits).
uint32_t asStored(SDL_Surface* surface, uint32_t argb) {
    const Uint32 value =
        SDL_MapRGB(surface->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    Uint8 r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

} // namespace

TEST(WindowSmoke, OpensDrawsRepaintsAndTakesTheMouse) {
    if (!haveDisplay())
        GTEST_SKIP() << "no display";

    std::shared_ptr<Window> window = Window::create(320, 200);
    ASSERT_TRUE(window);
    Painter painter(*window);
    window->setHandler(&painter);
    window->setTitle("Pelmaroo \x96 smoke");
    window->show();
    ASSERT_TRUE(pumpUntil([&] { return window->isVisible() && painter.draws > 0; }));
    // Shown, it is the window the player works in.
    EXPECT_TRUE(pumpUntil([&] { return window->isActive(); }));
    EXPECT_GE(painter.count(WindowEventKind::Activate), 1);

    SDL_Window* sdl = SDL_GetWindowFromID(window->sdlId());
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    // Unless the user asks otherwise, the pixels go to X directly, never
    // through an OpenGL texture.
    if (!std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
        ASSERT_NE(SDL_GetWindowSurface(sdl), nullptr);
        EXPECT_EQ(SDL_GetRenderer(sdl), nullptr);
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Pelmaroo \xE2\x80\x93 smoke");
    const Box usable = Window::usableScreenBounds();
    EXPECT_GT(usable.right - usable.left, 0);

    // Repaint one area: only it gets the mark.
    painter.markArea = Box{0, 0, 320, 200};
    window->invalidateRect(Box{100, 50, 140, 70});
    const int drawsBefore = painter.draws;
    ASSERT_TRUE(pumpUntil([&] { return painter.draws > drawsBefore; }));

    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 320);
    EXPECT_EQ(surface->h, 200);
    std::printf("window surface: %s\n", SDL_GetPixelFormatName(surface->format->format));
    struct Probe {
        int x;
        int y;
        uint32_t colour;
    };
    for (const Probe& p : {Probe{100, 50, kMark}, Probe{139, 69, kMark}, Probe{99, 50, kBackground},
                           Probe{140, 69, kBackground}, Probe{120, 70, kBackground},
                           Probe{0, 0, kBackground}, Probe{319, 199, kBackground}}) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(surfacePixel(surface, p.x, p.y), asStored(surface, p.colour));
    }

    // A mouse press made up here and a real move of the pointer come
    // through the translation with window coordinates.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = window->sdlId();
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.clicks = 2;
    press.button.x = 30;
    press.button.y = 40;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    ASSERT_TRUE(pumpUntil([&] { return painter.count(WindowEventKind::MouseDown) == 1; }));
    for (const WindowEvent& e : painter.events) {
        if (e.kind != WindowEventKind::MouseDown)
            continue;
        EXPECT_EQ(e.x, 30);
        EXPECT_EQ(e.y, 40);
        EXPECT_EQ(e.clickCount, 2);
        EXPECT_EQ(e.modifiers, 5u);
    }
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    ASSERT_EQ(SDL_PushEvent(&release), 1);

    window->warpMouse(55, 66);
    ASSERT_TRUE(pumpUntil([&] {
        for (const WindowEvent& e : painter.events) {
            if (e.kind == WindowEventKind::MouseMove && e.x == 55 && e.y == 66)
                return true;
        }
        return false;
    }));

    const uint32_t id = window->sdlId();
    window->dispose();
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}
