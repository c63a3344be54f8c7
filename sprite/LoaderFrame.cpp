// SPDX-License-Identifier: MIT
#include "sprite/LoaderFrame.h"

#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/ObjectI.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "lang/Thread.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/PlatformIndependent.h"
#include "platform/ResourcesPath.h"
#include "platform/Shims.h"
#include "platform/Window.h"
#include "platform/WindowEvent.h"
#include "platform/Windows1252.h"
#include "sprite/CompoundArchive.h"
#include "sprite/GameCanvas.h"
#include "sprite/User.h"
#include "util/Vector.h"
#include "window/AudioClip.h"
#include "window/CustomEvents.h"
#include "window/Event.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <memory>
#include <string_view>

namespace sprite {

namespace {

constexpr long kSoundRetryMs = 3000;
constexpr int kEscape = 27;

// Whether one part of a media name stays inside the folder it is joined to.
bool staysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// The loading thread: runs the frame's run() and holds the frame while it
// runs, and only then, so that a frame whose loading ended is not kept alive
// by the thread object it keeps itself.
class LoadingThread : public lang::Thread {
public:
    explicit LoadingThread(LoaderFrame& frame) : m_frame(&frame) { frame.addRef(); }
    ~LoadingThread() override { letGo(); }
    void run() override {
        if (LoaderFrame* frame = m_frame.load()) frame->run();
        letGo();
    }

private:
    void letGo() {
        if (LoaderFrame* frame = m_frame.exchange(nullptr)) frame->release();
    }
    std::atomic<LoaderFrame*> m_frame;
};

} // namespace

LoaderFrame::LoaderFrame() = default;

LoaderFrame::~LoaderFrame() {
    if (m_loadingThread) {
        m_loadingThread->release();
        m_loadingThread = nullptr;
    }
    if (m_user) {
        m_user->release();
        m_user = nullptr;
    }
    if (m_canvas) {
        m_canvas->release();
        m_canvas = nullptr;
    }
}

bool LoaderFrame::typeof(const char* name) const {
    return strcmpi(name, "LoaderFrame") == 0 || Frame::typeof(name) || Runnable::typeof(name);
}

// --- Start-up ------------------------------------------------------------------

void LoaderFrame::setBaseFolder() {
    if (m_baseFolder.length() > 0) return;
    const std::string folder = platform::resourcesFolder();
    // Longer paths than this never reached the game's loaders.
    if (folder.size() < 2048) m_baseFolder = lang::String(folder.c_str());
}

int LoaderFrame::screenDepth() { return platform_independent::ScreenDepth(GetHwnd()); }

int LoaderFrame::decideZoom(int depth) {
    int zoom = 1;
    if (depth == 15 || depth == 16 || depth == 24 || depth == 32)
        zoom = m_user->getIntOption("FULLSCREEN", depth == 24 ? 1 : 0);
    if (m_user->getIntOption("NORMALEXIT", 1) != 0) {
        m_user->setIntOption("NORMALEXIT", 0);
    } else {
        // The last run did not end through quit; perhaps the zoomed window
        // was what went wrong.
        m_user->setIntOption("FULLSCREEN", 0);
        zoom = 0;
    }
    return zoom;
}

void LoaderFrame::init(GameCanvas* canvas, const lang::String& dataFile, const lang::String& optionsName) {
    setBaseFolder();
    if (m_user) m_user->release();
    m_user = new User();
    m_user->loadOptions(optionsName);
    if (decideZoom(screenDepth()) == 1) setFullScreen(true, false);
    if (canvas) canvas->InitCanvas(m_baseFolder, m_user, dataFile, -1);
    goCanvas(canvas);
}

void LoaderFrame::goCanvas(GameCanvas* canvas) {
    if (m_canvas) {
        m_canvas->stop();
        m_canvas->destroy();
        m_canvas->release();
        m_canvas = nullptr;
        if (m_loadingThread) {
            m_loadingThread->release();
            m_loadingThread = nullptr;
        }
        markStopped();
    }
    if (!canvas) return;
    canvas->addRef();
    m_canvas = canvas;
    m_canvas->SetDollarMode(m_dollarMode);
    showCanvas();
}

bool LoaderFrame::initializeSound(void* handle, int mixBuffer, bool force) {
    return window::AudioClip::initialize(handle, mixBuffer, force);
}

void LoaderFrame::pauseBeforeRetry(long ms) { Sleep(ms); }

void LoaderFrame::soundOptions(int& mixBuffer, bool& force) {
    mixBuffer = m_user ? m_user->getIntOption("MIXBUFFER", -1) : -1;
    force = m_user && m_user->getIntOption("USEWINMM", 0) != 0;
}

bool LoaderFrame::soundInit() {
    int mix = -1;
    bool force = false;
    soundOptions(mix, force);
    return initializeSound(GetHwnd(), mix, force) || retrySound();
}

bool LoaderFrame::retrySound() {
    int mix = -1;
    bool force = false;
    soundOptions(mix, force);
    pauseBeforeRetry(kSoundRetryMs);
    if (initializeSound(GetHwnd(), mix, force)) return true;
    // The silent output starts even without a usable device.
    return initializeSound(GetHwnd(), mix, true);
}

void LoaderFrame::start() {
    if (isQuitting()) return;
    if (m_canvasHeld && !isStopped()) {
        // Loading began with preload. A first attempt at sound that failed
        // is followed by the pause and the further attempts only now, after
        // the opening screen, as they always came.
        if (m_soundStart == SoundStart::NotTried)
            soundInit();
        else if (m_soundStart == SoundStart::FirstFailed)
            retrySound();
        lang::Lock hold(*this, lang::Lock::NoRef);
        m_soundStart = SoundStart::Settled;
        m_canvasHeld = false;
        notifyAll();
        return;
    }
    if (!isStopped()) return;
    if (!m_preloading) soundInit();
    {
        lang::Lock hold(*this, lang::Lock::NoRef);
        m_soundStart = m_preloading ? SoundStart::NotTried : SoundStart::Settled;
        m_canvasHeld = m_preloading;
    }
    m_stopped.store(false, std::memory_order_release);
    if (m_loadingThread) m_loadingThread->release();
    m_loadingThread = new LoadingThread(*this);
    m_loadingThread->start();
    if (!m_preloading) return;
    // The queued attempt holds the frame; dropped unrun, it lets go too.
    addRef();
    std::shared_ptr<LoaderFrame> held(this, [](LoaderFrame* frame) { frame->release(); });
    platform::EventLoop::post(platform::PostedEvent{0, 0, [held] { held->firstSoundAttempt(); }},
                              platform::EventPriority::Low);
}

void LoaderFrame::preload() {
    // Through start(), where loading begins: a frame that keeps loading to
    // itself there keeps it also when it begins early.
    m_preloading = true;
    start();
    m_preloading = false;
}

void LoaderFrame::firstSoundAttempt() {
    if (m_soundStart != SoundStart::NotTried || isStopped() || isQuitting()) return;
    int mix = -1;
    bool force = false;
    soundOptions(mix, force);
    const bool started = initializeSound(GetHwnd(), mix, force);
    lang::Lock hold(*this, lang::Lock::NoRef);
    m_soundStart = started ? SoundStart::Settled : SoundStart::FirstFailed;
    if (started) notifyAll();
}

void LoaderFrame::stop() {
    if (m_canvas) m_canvas->stop();
    markStopped();
}

void LoaderFrame::markStopped() {
    lang::Lock hold(*this, lang::Lock::NoRef);
    m_stopped.store(true, std::memory_order_release);
    notifyAll();
}

// Both conditions are tested under the frame's monitor, where they change
// and the waiter is notified, so no notify can come between test and wait.
bool LoaderFrame::awaitSound() {
    lang::Lock hold(*this, lang::Lock::NoRef);
    while (m_soundStart != SoundStart::Settled && !isStopped())
        wait();
    return !isStopped();
}

bool LoaderFrame::awaitCanvasRun() {
    lang::Lock hold(*this, lang::Lock::NoRef);
    while (m_canvasHeld && !isStopped())
        wait();
    return !isStopped();
}

// --- Loading -------------------------------------------------------------------

bool LoaderFrame::mediaPath(const lang::String& name, lang::String& path) const {
    const std::string_view whole(name.c_str(), static_cast<size_t>(name.length()));
    // A picture with a mask names two files.
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find('|', start);
        if (end == std::string_view::npos) end = whole.size();
        const std::string_view part = whole.substr(start, end - start);
        if (!(part.size() > 0 && part.front() == '+') && !staysInside(part)) return false;
        start = end + 1;
    }
    path = m_baseFolder;
    if (path.length() > 0 && !path.endsWith("/")) path += "/";
    path += name;
    return true;
}

window::Image* LoaderFrame::loadNamedImage(const lang::String& name) {
    if (name.startsWith("+")) return new window::Image(name);
    lang::String path;
    if (!mediaPath(name, path)) {
        std::fprintf(stderr,
                     "Pelmaroo: refused the media name \"%s\": it leaves the game's folder\n",
                     platform::windows1252ToUtf8(name.c_str()).c_str());
        return new window::Image(0, 0, 1, false);
    }
    return new window::Image(path);
}

window::Image* LoaderFrame::loadImage(const lang::String& name) {
    if (!name.startsWith("@")) return loadNamedImage(name);
    const lang::String key = name.substring(1);
    lang::String fallback("+");
    fallback += key;
    const lang::String chosen = m_user ? m_user->getStringOption(key, fallback) : fallback;
    window::Image* image = loadNamedImage(chosen);
    if (image->valid()) return image;
    image->release();
    return loadNamedImage(fallback);
}

void LoaderFrame::loadImages(const lang::String& name, util::Vector& out) {
    if (name.endsWith(".bin")) {
        loadCompound(name, out);
        return;
    }
    lang::TRelease<window::Image> image(loadImage(name));
    out.addElement(image);
}

void LoaderFrame::loadCompound(const lang::String& name, util::Vector& out) {
    lang::String path;
    if (!mediaPath(name, path)) {
        std::fprintf(stderr,
                     "Pelmaroo: refused the archive name \"%s\": it leaves the game's folder\n",
                     platform::windows1252ToUtf8(name.c_str()).c_str());
        return;
    }
    sprite::loadCompound(path, out, m_stopped);
}

int LoaderFrame::readInt(io::InputStream& in) { return sprite::readInt(in); }

window::AudioClip* LoaderFrame::loadAudio(const lang::String& name, bool asSample) {
    int kind = asSample ? window::AudioClip::kSample : window::AudioClip::kStream;
    if (name.endsWith(".s3m") || name.endsWith(".mod") || name.endsWith(".xm")) kind = window::AudioClip::kModule;
    auto* clip = new window::AudioClip();
    if (name.startsWith("+")) {
        clip->load(name, kind);
    } else {
        lang::String path;
        if (mediaPath(name, path))
            clip->load(path, kind);
        else
            std::fprintf(stderr,
                         "Pelmaroo: refused the sound name \"%s\": it leaves the game's folder\n",
                         platform::windows1252ToUtf8(name.c_str()).c_str());
    }
    return clip;
}

void LoaderFrame::run() {
    GameCanvas* canvas = m_canvas;
    if (!canvas || isQuitting()) return;
    lang::TRelease<GameCanvas> holdCanvas(canvas);
    canvas->addRef();

    // Clips belong to this array until the canvas takes them.
    lang::ObjectArray clips;
    bool handedOver = false;
    auto dropClips = [&] {
        if (handedOver) return;
        for (int i = 0; i < clips.length; ++i)
            if (lang::Object* clip = clips.data[i]) clip->release();
        clips.setSize(0);
    };

    try {
        if (!canvas->isLoaded()) {
            lang::StringArray& names = canvas->getImageList();
            if (names.length == 0) return;
            util::Vector images(names.length);
            m_imagesExpected = names.length;
            for (int i = 0; i < names.length; ++i) {
                if (isStopped()) return;
                lang::String* name = names[i];
                if (!name || name->length() == 0) {
                    images.addElement(nullptr);
                    continue;
                }
                // The star marks streamed sounds; for images it means nothing.
                lang::String plain = name->startsWith("*") ? name->substring(1) : *name;
                loadImages(plain, images);
                ++m_imagesLoaded;
            }
            updateMessage(0);
            if (!canvas->initGame()) {
                m_refused = true;
                // Not before the opening screen is over, as without preload.
                if (!awaitCanvasRun()) return;
                // The window goes on the main task; this only asks for it.
                window::Frame::close();
                return;
            }
            // Clips load only into a started sound kit.
            if (!awaitSound()) return;

            lang::StringArray& sounds = canvas->getSoundList();
            clips.setSize(sounds.length);
            for (int i = 0; i < sounds.length; ++i) {
                if (isStopped()) {
                    dropClips();
                    return;
                }
                lang::String* name = sounds[i];
                if (!name || name->length() == 0) continue;
                const bool stream = name->startsWith("*");
                clips.data[i] = loadAudio(stream ? name->substring(1) : *name, !stream);
            }

            window::ImageArray lent(images.size());
            for (int i = 0; i < images.size(); ++i) {
                if (isStopped()) {
                    dropClips();
                    return;
                }
                lent.data[i] = images.elementAtUnsafe(i);
            }
            canvas->setImages(lent, clips);
            handedOver = true;
        }
    } catch (lang::Exception* e) {
        e->release();
        dropClips();
    }
    // A canvas that never received its media has nothing to run.
    if (isStopped() || !canvas->isLoaded()) return;
    if (!awaitCanvasRun()) return;
    canvas->normalCursor();
    canvas->start();
    loaded();
}

void LoaderFrame::loaded() {
    if (m_canvas) m_canvas->show(true);
}

// --- Quitting ------------------------------------------------------------------

void LoaderFrame::quit() {
    // The close box and the quit command may both arrive; the run ends once.
    if (m_quitDone.exchange(true, std::memory_order_acq_rel)) return;
    if (getFullScreen()) setFullScreen(false, true);
    m_quitting.store(true, std::memory_order_release);
    if (m_canvas) m_canvas->beginShutdown();
    if (m_user) m_user->setIntOption("NORMALEXIT", 1);
    Frame::quit();
}

void LoaderFrame::destroy() {
    stop();
    if (m_loadingThread) {
        m_loadingThread->join(0);
        m_loadingThread->release();
        m_loadingThread = nullptr;
    }
    if (m_canvas) m_canvas->destroy();
    window::AudioClip::deinitialize();
    PostQuitMessage(0);
}

// The close box, the Quit command and the desktop's quit request all take
// the game's road: the canvas asks this frame to quit, once the game has
// kept its work or the player has chosen to lose it.
void LoaderFrame::close() {
    if (!m_canvas)
        quit();
    else if (m_canvas->readyToQuit())
        m_canvas->quit();
}

// --- Window events -------------------------------------------------------------

int LoaderFrame::handleCarbonEvent(const window::CarbonEvent& ev) {
    if (window::isQuitCommand(ev)) {
        close();
        return window::noErr;
    }
    return Frame::handleCarbonEvent(ev);
}

bool LoaderFrame::handleWindowEvent(const platform::WindowEvent& event) {
    // The session ending, or a signal: the same road as the quit command.
    if (event.kind == platform::WindowEventKind::Quit) {
        close();
        return true;
    }
    return Frame::handleWindowEvent(event);
}

void LoaderFrame::onwindowchanged() {
    platform::Window* w = topLevelWindow();
    if (w && w->isCollapsed()) {
        if (m_canvas) m_canvas->pause();
    } else if (m_restoreFullScreen) {
        setFullScreen(true, false);
        m_restoreFullScreen = false;
    }
}

void LoaderFrame::activate(bool active) {
    if (!active && getFullScreen()) {
        setFullScreen(false, true);
        m_restoreFullScreen = true;
    }
    Frame::activate(active);
}

bool LoaderFrame::keyDown(window::Event*, int key) {
    if (getFullScreen() && key == kEscape) {
        setFullScreen(false, false);
        return true;
    }
    return false;
}

} // namespace sprite
