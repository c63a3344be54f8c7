// SPDX-License-Identifier: MIT
#pragma once

#include "lang/IntArray.h"
#include "lang/ObjectArray.h"
#include "lang/String.h"
#include "lang/StringArray.h"
#include "sprite/SpriteArray.h"
#include "sprite/SpriteHolder.h"
#include "util/RectangleNM.h"
#include "util/Region.h"
#include "util/Vector.h"
#include "window/Component.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace io {
class StreamTokenizer;
}
namespace window {
class AudioClip;
class Event;
class Graphics;
class Image;
class ImageArray;
} // namespace window

namespace sprite {

class InputThread;
class RenderThread;
class User;

// The component a game runs on. It owns the game's layers of sprites,
// collects the areas they change each frame, redraws those areas into an
// off-screen picture and copies them to the window on the main task. It
// also owns the queue of input events that its input thread hands to the
// game, the sound clips, and the four lists of the canvas data file.
//
// Threads and locks: the render thread runs nextFrame and doUpdate, the
// input thread processEvent, the loading thread setImages and start; the
// main task everything the window calls, the screen update, stop and
// destroy. Locks in this order only: the canvas's own monitor, then
// m_dirtyRegion's monitor (which also guards m_dirtyRect, the off-screen
// image and both drawing contexts), then the sprites' own. The event
// queue's monitor is never held together with those.
//
// At rest the render thread sleeps: after a frame in which no layer
// reported anything and every layer came to rest, it waits until something
// wakes the frames (a layer's wake, an area marked, an event handled, the
// game's own state) or the game's next change by the clock (restsFor),
// and counts the frames it slept as frames that changed nothing. The
// wake count and what the last frame left are guarded by m_restLock, a
// leaf.
class GameCanvas : public window::Component, public SpriteHolder {
public:
    // The largest data file that is read from a folder. The game's own
    // takes a few KB; its lists are bounded again as they are read.
    static constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t(16) << 20;

    GameCanvas();
    ~GameCanvas() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "GameCanvas"; }

    void resize(int w, int h) override;
    bool mouseDown(window::Event* e, int x, int y) override;
    bool mouseUp(window::Event* e, int x, int y) override;
    bool mouseMove(window::Event* e, int x, int y) override;
    bool mouseDrag(window::Event* e, int x, int y) override;
    bool keyDown(window::Event* e, int key) override;
    void paint(window::Graphics& g) override;
    void update(window::Graphics& g) override;

    // Called on the main task when the window is collapsed.
    virtual void pause() {}
    // Pauses or resumes every layer that is an animated sprite.
    virtual void setAnimateSpritesPaused(bool paused);
    virtual void SetDollarMode(bool on) { m_dollarMode = on; }
    // Keeps the settings; a game reads its data file in its override.
    virtual void InitCanvas(const lang::String& baseFolder, User* user, const lang::String& dataFile, int n);
    virtual bool betsActive() { return m_betsActive; }
    // Render thread: has the main task show what the last frame changed.
    virtual void doUpdate();
    // Loading thread, before the sounds load; false refuses to start.
    virtual bool initGame() { return true; }
    // Ends the threads and silences the clips. Main task.
    virtual void stop();
    // The final release of the media. Main task, once, after stop.
    virtual void destroy();
    // Makes the threads (those missing) and lets them run. Refused once
    // shutdown has begun.
    virtual void start();
    // Main task, when the player asks to quit, before any of the quit is
    // done and while the threads still run: the game keeps what must
    // outlive the run. False calls the quit off, and the game goes on as
    // it was.
    virtual bool readyToQuit() { return true; }
    // Asks the parent frame to quit.
    virtual void quit();
    // Posts a quit command to the main task.
    virtual void deferredQuit();
    // Replaces the off-screen picture when its size differs.
    virtual void setImageSize(int w, int h);
    virtual void enableSound(bool on);
    virtual void playSound(int i);
    virtual void playSound(window::AudioClip* clip);
    virtual void loopSound(int i);
    virtual void loopSound(window::AudioClip* clip);
    virtual void stopSound(int i);
    virtual void stopSound(window::AudioClip* clip);
    // Loading thread, once: clips pass to the canvas, images are lent for
    // the call only.
    virtual void setImages(window::ImageArray& images, lang::ObjectArray& clips);
    // Render thread: one frame of every layer.
    virtual void nextFrame();
    // How long the game may go without a frame for changes of its own that
    // come with the clock (a clock shown, a banner on a timer); the base has
    // none. Render thread, between frames.
    virtual int32_t restsFor();
    // Marks an area (canvas coordinates) for repainting; null marks all.
    // Any thread.
    virtual void changed(util::RectangleNM* r);
    virtual void changed(util::RectangleNM& r) { changed(&r); }
    virtual lang::StringArray& getSoundList() { return m_soundList; }
    virtual lang::StringArray& getImageList() { return m_imageList; }
    // Input thread: handles m_currentEvent, which may be null.
    virtual bool processEvent() { return true; }
    // Redraws the dirty area into the off-screen picture. Main task.
    virtual void redraw();
    // Reads the canvas data file named at InitCanvas; failures are shown
    // and reading stops there.
    virtual void loadDataFile(const lang::String& folder);
    // The screen update proper. Main task.
    virtual void safeUpdate();

    // Queues an input event for the input thread; any thread.
    void setEvent(window::Event* e);
    // Drops every queued event with this id.
    void clearEvents(int id);
    // Whether an event waits in the queue or the input thread is still
    // handling one it took from it; any thread.
    bool eventsPending();
    // The input thread, under the queue's monitor: whether it is handling
    // an event it took.
    void setHandlingEvent(bool on) { m_handlingEvent = on; }
    bool isLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }
    bool isStarted() const { return m_started.load(std::memory_order_acquire); }
    void normalCursor();
    void waitCursor();
    void handCursor();
    void closedHandCursor();

    // One count or integer of the data file.
    static int readNumber(io::StreamTokenizer& tokens);
    // One name or string of the data file, new. Where a number or the end
    // stands instead, the last word or quoted text read is repeated.
    static lang::String* readString(io::StreamTokenizer& tokens);

    static void* RemoteCallUpdate(void* canvas);

    // A layer woke: the frames go on.
    void childWoke(SpriteBase& layer) override;
    // Any thread: something the next frame reads changed; a resting render
    // thread goes on at once.
    void wakeFrames();
    // Render thread, after a frame and its update: when that frame left
    // everything at rest and nothing woke since it began, waits for a wake
    // for at most longest ms. Answers how long it waited, 0 when it did not.
    int32_t rest(int32_t longest);
    // After a rest: the frames that would have run meanwhile, each changing
    // nothing, are counted.
    void skipFrames(int32_t n);

    // The scene's state as the threads see it.
    int32_t frameCounter() const { return m_frameCounter.load(std::memory_order_relaxed); }
    bool updatePending() const { return m_updatePending.load(std::memory_order_acquire); }
    int32_t period() const { return m_period; }
    bool allowFrameSkip() const { return m_allowFrameSkip; }
    util::Vector& eventQueue() { return m_eventQueue; }
    // The input thread's hand-over slot.
    window::Event*& currentEvent() { return m_currentEvent; }
    window::Image* offscreenImage() const { return m_offscreenImage; }
    const util::RectangleNM& dirtyRect() const { return m_dirtyRect; }
    util::Region& dirtyRegion() { return m_dirtyRegion; }
    User* user() const { return m_user; }
    const lang::String& baseFolder() const { return m_baseFolder; }
    const lang::String& dataFileName() const { return m_dataFileName; }
    // Whether the last loadDataFile read every entry of the four lists
    // before the file ended. A file cut short still gives its lists (counts
    // and integers past the end read 0, texts repeat the last one), so a
    // game that needs its texts right must ask this. Written by
    // loadDataFile on the main task before the loading thread starts.
    bool dataFileComplete() const { return m_dataFileComplete; }
    lang::IntArray& integerList() { return m_integerList; }
    lang::StringArray& stringList() { return m_stringList; }
    lang::ObjectArray& soundClips() { return m_soundClips; }
    SpriteArray& layers() { return m_layers; }
    bool soundEnabled() const { return m_soundEnabled.load(std::memory_order_relaxed); }
    void setFillBackground(bool on) { m_fillBackground = on; }
    // Marks that the threads must never be made again: the frame is
    // shutting down.
    void beginShutdown() { m_shutdown.store(true, std::memory_order_release); }
    // With threads off, start only marks the canvas started and the frames
    // and events are driven by hand (tests).
    void setThreadsEnabled(bool on) { m_threadsEnabled = on; }

protected:
    // Before the first start: the background colour over everything.
    virtual void paintLoading(window::Graphics& g);
    // Sets the list's length, releasing the strings it drops.
    static void resizeStrings(lang::StringArray& list, int n);
    static void clearStrings(lang::StringArray& list);

    util::Vector m_eventQueue{10};
    window::Event* m_currentEvent = nullptr;
    // Guarded by m_eventQueue's monitor.
    bool m_handlingEvent = false;
    util::RectangleNM m_frameRect;
    window::Graphics* m_windowGraphics = nullptr;
    window::Graphics* m_offscreenGraphics = nullptr;
    int32_t m_period = 40;
    bool m_allowFrameSkip = true;
    std::atomic<bool> m_soundEnabled{true};
    std::atomic<bool> m_updatePending{false};
    window::Image* m_offscreenImage = nullptr;
    SpriteArray m_layers;
    util::RectangleNM m_dirtyRect;
    util::Region m_dirtyRegion;
    std::atomic<int32_t> m_frameCounter{0};
    InputThread* m_inputThread = nullptr;
    RenderThread* m_renderThread = nullptr;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopped{false};
    bool m_betsActive = false;
    bool m_dollarMode = true;
    lang::ObjectArray m_soundClips;
    lang::String m_baseFolder;
    lang::String m_dataFileName;
    User* m_user = nullptr;
    int32_t m_initArgument = 0;
    lang::IntArray m_integerList;
    lang::StringArray m_imageList;
    lang::StringArray m_soundList;
    lang::StringArray m_stringList;
    bool m_fillBackground = false;
    std::atomic<bool> m_loaded{false};
    bool m_dataFileComplete = false;

private:
    void releaseMedia();
    // Coarsens the dirty area before a redraw when that is cheaper: to its
    // bounding box, or to the whole canvas, by the estimate in the source.
    // A redraw paints every pixel of its area afresh (the background fill,
    // or layers that cover it), so drawing more than what changed shows the
    // same picture. Under the dirty region's monitor.
    void chooseRepaintArea();
    // Marks the whole of a canvas of this size dirty, as one rectangle.
    // Under the dirty region's monitor.
    void markWhole(const util::Dimension& area);
    bool queueMouse(window::Event* e);

    std::atomic<bool> m_shutdown{false};
    bool m_threadsEnabled = true;
    bool m_destroyed = false;
    std::mutex m_restLock;
    std::condition_variable m_restWake;
    // Guarded by m_restLock: wakes so far, their count when the last frame
    // began, and whether that frame left every layer at rest.
    uint64_t m_wakes = 0;
    uint64_t m_wakesAtFrame = 0;
    bool m_restful = false;
};

} // namespace sprite
