// SPDX-License-Identifier: MIT
// A tiny game on the whole engine: a loader frame reads a data file, loads
// two pictures on its loading thread, the canvas renders on its own thread,
// a mouse click made up as the desktop would send it reaches the game on the
// input thread, and the game quits through the frame.
#include "lang/Lock.h"
#include "lang/ResourceFile.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "sprite/GameCanvas.h"
#include "sprite/LoaderFrame.h"
#include "sprite/Sprite.h"
#include "sprite/User.h"
#include "window/Event.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using lang::TRelease;

namespace {

// Two sprites placed by the data file's integers; a click moves the first
// to the pointer, the button's release quits.
class TinyGame : public sprite::GameCanvas {
public:
    void InitCanvas(const lang::String& folder, sprite::User* user, const lang::String& dataFile, int n) override {
        GameCanvas::InitCanvas(folder, user, dataFile, n);
        loadDataFile(folder);
    }
    bool initGame() override { return m_integerList.length >= 4; }
    void setImages(window::ImageArray& images, lang::ObjectArray& clips) override {
        GameCanvas::setImages(images, clips);
        m_layers.setSize(images.length);
        for (int i = 0; i < images.length; ++i) {
            auto* s = new sprite::Sprite();
            s->setImage(images[i]);
            s->setPosition(m_integerList[2 * i], m_integerList[2 * i + 1]);
            m_layers[i] = s;
        }
        title = m_stringList.length > 0 ? m_stringList[0]->c_str() : "";
    }
    bool processEvent() override {
        window::Event* e = m_currentEvent;
        if (!e) return true;
        if (e->id == window::Event::MOUSE_DOWN) {
            clickX = e->x;
            clickY = e->y;
            // Under the canvas's monitor, as the game's own handlers move
            // sprites: the render thread may be drawing this one.
            lang::Lock canvas(*this, lang::Lock::NoRef);
            m_layers[0]->setPosition(e->x, e->y);
        } else if (e->id == window::Event::MOUSE_UP) {
            quit();
        }
        return true;
    }
    void destroy() override {
        destroyedWhileStopped = isStopped();
        GameCanvas::destroy();
    }

    std::atomic<int> clickX{-1};
    std::atomic<int> clickY{-1};
    std::string title;
    bool destroyedWhileStopped = false;
};

class TinyFrame : public sprite::LoaderFrame {
public:
    explicit TinyFrame(const std::string& folder) { m_baseFolder = lang::String(folder.c_str()); }
};

bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::EventLoop::dispatchOne(0.01);
    }
    return true;
}

void pushButton(uint32_t window, Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST(EndToEnd, TinyGameLoadsRendersTakesAClickAndQuits) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pelmaroo-e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "art");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const char* resources = std::getenv("PELMAROO_RESOURCES");
    ASSERT_NE(resources, nullptr);
    std::filesystem::copy_file(std::filesystem::path(resources) / "logo.png", folder / "art" / "logo.png",
                               std::filesystem::copy_options::overwrite_existing);
    lang::setResourceDLL(lang::String("Jigsaw.dll"));
    std::ofstream(folder / "tiny.dat", std::ios::binary)
        << "; a tiny game\r\n2 \"+logo\" art/logo.png\r\n0\r\n4 10 10 150 100\r\n1 \"Tiny game\"\r\n";

    auto* frame = new TinyFrame(folder.string());
    ASSERT_TRUE(frame->create(nullptr, util::RectangleNM(0, 0, 320, 240)));
    auto* game = new TinyGame();
    game->create(frame, util::RectangleNM(0, 0, 320, 240));
    frame->init(game, lang::String("tiny.dat"), lang::String("TinyGame"));
    EXPECT_EQ(game->getImageList().length, 2);
    frame->show(true);
    frame->start();

    // Loaded, started and drawn: the offscreen picture shows the second
    // sprite where the data file put it, and so does the window.
    ASSERT_TRUE(pumpUntil([&] { return game->isStarted() && game->frameCounter() > 5 && game->offscreenImage(); }));
    EXPECT_EQ(game->title, "Tiny game");
    window::Image* offscreen = game->offscreenImage();
    TRelease<window::Image> logo(new window::Image(lang::String((folder / "art" / "logo.png").c_str())));
    ASSERT_TRUE(logo->valid());
    auto at = [](window::Image& image, int x, int y) {
        return reinterpret_cast<uint32_t*>(image.getImageBuffer() + y * image.getImageBufferWidth())[x];
    };
    // An opaque pixel of the picture, found from its middle.
    const int px = logo->getWidth() / 2;
    const int py = logo->getHeight() / 2;
    ASSERT_TRUE(pumpUntil([&] { return !game->updatePending() && (at(*offscreen, 150 + px, 100 + py) >> 24) != 0; }));
    platform::Window* window = frame->topLevelWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        platform::PixelBuffer pixels = window->pixels();
        return !pixels.isEmpty() && (pixels.row(100 + py)[150 + px] & 0xFFFFFF) == (at(*offscreen, 150 + px, 100 + py) & 0xFFFFFF);
    })) << "the window shows what the canvas composed";

    // The click reaches the game on the input thread (a click in an
    // inactive window only activates it, so the window gets the focus).
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = window->sdlId();
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    ASSERT_TRUE(pumpUntil([&] { return window->isActive(); }));
    pushButton(window->sdlId(), SDL_MOUSEBUTTONDOWN, 200, 50);
    ASSERT_TRUE(pumpUntil([&] { return game->clickX.load() == 200; }));
    EXPECT_EQ(game->clickY.load(), 50);

    // Its release quits: the frame ends the event loop once everything has
    // stopped.
    pushButton(window->sdlId(), SDL_MOUSEBUTTONUP, 200, 50);
    const auto before = std::chrono::steady_clock::now();
    platform::EventLoop::run();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
    EXPECT_TRUE(frame->isQuitting());
    EXPECT_TRUE(game->destroyedWhileStopped);
    EXPECT_EQ(frame->user()->getIntOption(lang::String("NORMALEXIT"), 0), 1);

    frame->release();
    game->release();
    std::filesystem::remove_all(folder);
}

} // namespace
