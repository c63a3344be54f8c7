// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Runnable.h"
#include "lang/String.h"
#include "window/Frame.h"

#include <atomic>
#include <cstdint>

namespace io {
class InputStream;
}
namespace lang {
class Thread;
}
namespace util {
class Vector;
}
namespace window {
class AudioClip;
class Image;
} // namespace window

namespace sprite {

class GameCanvas;
class User;

// The application window of a game. It finds the base folder, makes and
// loads the options store, decides whether the window starts zoomed, hands
// the canvas its settings, starts sound and loads the media the canvas data
// file names on a loading thread of its own; then it hands the media to the
// canvas, starts it and shows it. A quit that the player asks for first
// lets the game keep its work while everything still runs, and the game
// may call it off there. At quit it records a clean exit and, on the main
// task, stops the canvas, waits for the threads, lets the game save, closes
// sound and ends the event loop.
//
// The runnable side forwards every object operation to the frame, so the
// loading thread's reference keeps the frame alive.
//
// Threads: init, goCanvas, quit, destroy, close, activate and the window's
// events run on the main task; run and the loaders on the loading thread.
// stopped and quitting are flags the loading thread reads between items.
class LoaderFrame : public window::Frame, public lang::Runnable {
public:
    LoaderFrame();
    ~LoaderFrame() override;

    void addRef() override { Frame::addRef(); }
    void release() override { Frame::release(); }
    void sync() override { Frame::sync(); }
    void unsync() override { Frame::unsync(); }
    int hashValue() const override { return Frame::hashValue(); }
    bool equals(lang::Object& other) const override { return Frame::equals(other); }
    lang::String toString() override { return Frame::toString(); }
    void wait() override { Frame::wait(); }
    void wait(long ms) override { Frame::wait(ms); }
    void notify() override { Frame::notify(); }
    void notifyAll() override { Frame::notifyAll(); }
    bool typeof(const char* name) const override;
    static const char* type() { return "LoaderFrame"; }

    bool keyDown(window::Event* e, int key) override;
    bool action(window::Event*) override { return true; }
    void onwindowchanged() override;
    int handleCarbonEvent(const window::CarbonEvent& ev) override;
    bool handleWindowEvent(const platform::WindowEvent& event) override;
    void quit() override;
    void destroy() override;
    void close() override;
    void activate(bool active) override;

    // A new clip, owned by the caller, loaded from name; returned even when
    // loading failed.
    virtual window::AudioClip* loadAudio(const lang::String& name, bool asSample);
    // Main task, once, after the window exists.
    virtual void init(GameCanvas* canvas, const lang::String& dataFile, const lang::String& optionsName);
    virtual void goCanvas(GameCanvas* canvas);
    virtual void showCanvas() {}
    // Starts the sound kit, in up to three attempts; answers whether it
    // started.
    virtual bool soundInit();
    // Starts sound and the loading thread.
    virtual void start();
    // Stops the canvas and cancels loading.
    virtual void stop();
    // The loading thread.
    void run() override;
    // Loading thread, at the end of loading: shows the canvas.
    virtual void loaded();

    // A new image, owned by the caller, never null; empty when nothing
    // could be read.
    window::Image* loadImage(const lang::String& name);
    // The image or images of one entry of the image list, appended.
    void loadImages(const lang::String& name, util::Vector& out);
    // The images of a compound archive in the base folder, appended.
    void loadCompound(const lang::String& name, util::Vector& out);
    static int readInt(io::InputStream& in);
    void setBaseFolder();

    // Where a media name lies: the base folder joined with name. Media names
    // come from the data file and the player's options, so an absolute name
    // or one that climbs out of the folder ("..") is refused (false).
    bool mediaPath(const lang::String& name, lang::String& path) const;

    GameCanvas* canvas() const { return m_canvas; }
    User* user() const { return m_user; }
    const lang::String& baseFolder() const { return m_baseFolder; }
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }
    bool isQuitting() const { return m_quitting.load(std::memory_order_acquire); }
    lang::Thread* loadingThread() const { return m_loadingThread; }

protected:
    // Steps of init that tests drive on their own.
    // The screen depth of the window.
    virtual int screenDepth();
    // Reads the zoom options for a screen of this depth and marks the run as
    // not yet ended cleanly; answers the zoom (1 starts zoomed).
    int decideZoom(int depth);
    // One attempt at starting the sound kit.
    virtual bool initializeSound(void* handle, int mixBuffer, bool force);
    // The pause between the first two attempts; events go on meanwhile.
    virtual void pauseBeforeRetry(long ms);
    // Dormant progress hook.
    void updateMessage(int) {}

    lang::Thread* m_loadingThread = nullptr;
    std::atomic<bool> m_stopped{true};
    bool m_restoreFullScreen = false;
    GameCanvas* m_canvas = nullptr;
    int32_t m_imagesExpected = 0;
    int32_t m_imagesLoaded = 0;
    std::atomic<bool> m_quitting{false};
    bool m_refused = false;
    bool m_dollarMode = true;
    User* m_user = nullptr;
    lang::String m_baseFolder;

private:
    window::Image* loadNamedImage(const lang::String& name);
    std::atomic<bool> m_quitDone{false};
};

} // namespace sprite
