// SPDX-License-Identifier: MIT
#include "sprite/GameCanvas.h"

#include "io/ByteArrayInputStream.h"
#include "io/FileInputStream.h"
#include "io/StreamTokenizer.h"
#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/ObjectI.h"
#include "lang/TRelease.h"
#include "platform/MainTask.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "platform/Window.h"
#include "sprite/AnimateSprite.h"
#include "sprite/InputThread.h"
#include "sprite/RenderThread.h"
#include "sprite/Sprite.h"
#include "sprite/User.h"
#include "window/AudioClip.h"
#include "window/Cursor.h"
#include "window/CustomEvents.h"
#include "window/Event.h"
#include "window/Frame.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sprite {

using lang::Lock;

namespace {

// No data file of a game needs more entries than this; a larger count is
// damage, and would only make a list of millions of repeated names.
constexpr int kMaxListLength = 1 << 20;

// The memory the four lists of one data file may take. The game's own data
// file needs about 8 KB for them (283 entries, 2.2 KB of names and
// strings), so 16 MB is two thousand times that; a file past it is damaged
// or hostile (a 1 KB file of a million repeats of a long string asks for a
// gigabyte) and is refused before it takes the memory the game needs.
constexpr size_t kDataFileBudget = size_t(16) << 20;

// Charges what each list slot and entry costs against kDataFileBudget and
// throws the refusal when the budget runs out.
class ListBudget {
public:
    explicit ListBudget(const lang::String& file) : m_file(file) {}

    void charge(size_t bytes) {
        if (bytes <= m_left) {
            m_left -= bytes;
            return;
        }
        m_exceeded = true;
        lang::String after(" is refused: its lists would take more than ");
        after += static_cast<int>(kDataFileBudget >> 20);
        after += " MB.";
        throw new lang::Exception("The data file ", m_file, after.c_str());
    }
    // A name or string entry: its object and its text; the slot was
    // charged with the count.
    void chargeText(const lang::String& s) {
        charge(sizeof(lang::String) + static_cast<size_t>(s.length()) + 1);
    }
    bool exceeded() const { return m_exceeded; }

private:
    lang::String m_file;
    size_t m_left = kDataFileBudget;
    bool m_exceeded = false;
};

// The estimated cost of redrawing an area, in pixels: its own, and for
// every row of every rectangle and for every rectangle as many again as
// these (each row is filled, drawn into and copied to the window apart,
// each rectangle walked and set up apart). Fitted with the canvas
// benchmark, where a redraw in parts costs about 1.3 times its estimate
// over the canvas's area, relative to a whole repaint. A whole repaint is
// chosen from an estimate of two thirds of the canvas on, which leaves a
// margin for scenes that draw more or less per pixel than the benchmark.
constexpr int64_t kRowCost = 24;
constexpr int64_t kRectCost = 80;
constexpr int64_t kWholeShareNum = 2;
constexpr int64_t kWholeShareDen = 3;
// A frame's collected area is weighed against the whole after every so
// many layers have reported: often enough that a frame moving every layer
// stops collecting early, seldom enough to cost nothing in the others.
constexpr int kLayersBetweenWeighings = 64;

// The area from which a whole repaint is chosen whatever its shape.
int64_t wholeShare(int width, int height) {
    return int64_t{width} * height * kWholeShareNum / kWholeShareDen;
}

} // namespace

GameCanvas::GameCanvas() = default;

GameCanvas::~GameCanvas() {
    if (m_user) {
        m_user->release();
        m_user = nullptr;
    }
    GameCanvas::destroy();
    releaseMedia();
}

void GameCanvas::releaseMedia() {
    // A paint after destroy may have made these again.
    if (m_windowGraphics) {
        m_windowGraphics->release();
        m_windowGraphics = nullptr;
    }
    if (m_offscreenGraphics) {
        m_offscreenGraphics->release();
        m_offscreenGraphics = nullptr;
    }
    if (m_offscreenImage) {
        m_offscreenImage->release();
        m_offscreenImage = nullptr;
    }
    for (int i = 0; i < m_layers.length; ++i) {
        if (lang::Object* layer = m_layers.data[i]) layer->release();
        m_layers.data[i] = nullptr;
    }
    m_layers.setSize(0);
    for (int i = 0; i < m_soundClips.length; ++i) {
        if (lang::Object* clip = m_soundClips.data[i]) clip->release();
        m_soundClips.data[i] = nullptr;
    }
    m_soundClips.setSize(0);
    clearStrings(m_stringList);
    clearStrings(m_imageList);
    clearStrings(m_soundList);
    // A thread that outlived its join still holds the canvas, so none can
    // be left here; the field is cleared by stop in every case.
    if (m_inputThread) {
        m_inputThread->release();
        m_inputThread = nullptr;
    }
    if (m_renderThread) {
        m_renderThread->release();
        m_renderThread = nullptr;
    }
}

bool GameCanvas::typeof(const char* name) const {
    return strcmpi(name, "GameCanvas") == 0 || Component::typeof(name);
}

void GameCanvas::InitCanvas(const lang::String& baseFolder, User* user, const lang::String& dataFile, int n) {
    m_baseFolder = baseFolder;
    m_dataFileName = dataFile;
    if (user) user->addRef();
    if (m_user) m_user->release();
    m_user = user;
    m_initArgument = n;
}

// --- Frames and the screen update -------------------------------------------

void GameCanvas::nextFrame() {
    Lock canvas(*this, Lock::NoRef);
    Lock region(m_dirtyRegion, Lock::NoRef);
    {
        std::lock_guard<std::mutex> rest(m_restLock);
        m_wakesAtFrame = m_wakes;
    }
    const int32_t time = m_frameCounter.load(std::memory_order_relaxed);
    const util::Dimension area = size();
    bool restful = true;
    int reported = 0;
    for (int i = 0; i < m_layers.length; ++i) {
        SpriteBase* layer = m_layers[i];
        if (!layer) continue;
        // A layer held by a container as well wakes that one: the frames
        // then never rest.
        if (!layer->holder()) layer->setHolder(this);
        m_frameRect.reshape(0, 0, 0, 0);
        if (layer->nextFrame(time, m_frameRect, m_dirtyRegion)) {
            m_updatePending.store(true, std::memory_order_release);
            Sprite::addToRect(m_dirtyRect, m_frameRect);
            restful = false;
            // An area this large is repainted whole whatever the rest adds
            // (chooseRepaintArea): as one rectangle it drops the later
            // layers' areas as they come instead of collecting them.
            if (++reported % kLayersBetweenWeighings == 0 && area.width > 0 && area.height > 0 &&
                m_dirtyRegion.holdsAtLeast(wholeShare(area.width, area.height)))
                markWhole(area);
        } else if (layer->holder() != this || !layer->settle()) {
            restful = false;
        }
    }
    m_frameCounter.store(time + 1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> rest(m_restLock);
    m_restful = restful;
}

int32_t GameCanvas::restsFor() {
    return std::numeric_limits<int32_t>::max();
}

void GameCanvas::childWoke(SpriteBase&) {
    wakeFrames();
}

void GameCanvas::wakeFrames() {
    {
        std::lock_guard<std::mutex> rest(m_restLock);
        ++m_wakes;
    }
    m_restWake.notify_all();
}

int32_t GameCanvas::rest(int32_t longest) {
    std::unique_lock<std::mutex> lock(m_restLock);
    if (!m_restful || m_wakes != m_wakesAtFrame || longest <= 0 ||
        m_updatePending.load(std::memory_order_acquire))
        return 0;
    const int32_t start = timeGetTime();
    m_restWake.wait_for(lock, std::chrono::milliseconds(longest),
                        [&] { return m_wakes != m_wakesAtFrame; });
    // The clock wraps: the difference is taken modulo 2^32.
    const auto rested =
        static_cast<int32_t>(static_cast<uint32_t>(timeGetTime()) - static_cast<uint32_t>(start));
    return std::max(rested, 1);
}

void GameCanvas::skipFrames(int32_t n) {
    if (n <= 0) return;
    Lock canvas(*this, Lock::NoRef);
    m_frameCounter.fetch_add(n, std::memory_order_relaxed);
}

void GameCanvas::changed(util::RectangleNM* r) {
    if (r && r->width == 0) return;
    Lock region(m_dirtyRegion, Lock::NoRef);
    m_updatePending.store(true, std::memory_order_release);
    if (r) {
        if (m_dirtyRect.width == 0)
            m_dirtyRect = *r;
        else
            m_dirtyRect.add(*r);
        m_dirtyRegion.addRect(r);
    } else {
        markWhole(size());
    }
    // The update is the render thread's to start.
    wakeFrames();
}

void GameCanvas::markWhole(const util::Dimension& area) {
    m_dirtyRect.reshape(0, 0, area.width, area.height);
    m_dirtyRegion.reset();
    m_dirtyRegion.addRect(&m_dirtyRect);
}

void* GameCanvas::RemoteCallUpdate(void* canvas) {
    static_cast<GameCanvas*>(canvas)->safeUpdate();
    return nullptr;
}

void GameCanvas::doUpdate() {
    if (!m_updatePending.load(std::memory_order_acquire)) return;
    if (platform::isMainThread())
        RemoteCallUpdate(this);
    else
        CallFromMainTask(&GameCanvas::RemoteCallUpdate, this);
}

void GameCanvas::safeUpdate() {
    // An update the render thread asked for just before the canvas stopped
    // arrives while stop waits for that thread; the scene may be going.
    if (!m_updatePending.load(std::memory_order_acquire) || !m_offscreenImage || isStopped()) return;
    Lock canvas(*this, Lock::NoRef);
    Lock region(m_dirtyRegion, Lock::NoRef);
    if (!m_windowGraphics || !m_offscreenImage) return;
    // The window's pixels move when its size changes (the display gives it
    // a new buffer and frees the old one), possibly after the last time the
    // port was pointed at them: it is pointed at them again now.
    if (!windowPort()) return;

    chooseRepaintArea();
    // What goes to the screen is exactly the area redrawn.
    util::Region shown;
    shown.addRegion(m_dirtyRegion);
    lang::TRelease<window::Graphics> g(m_windowGraphics->create());
    g->clipRgn(m_dirtyRegion);
    redraw();
    g->drawImage(*m_offscreenImage, 0, 0);
    g->dispose();
    if (platform::Window* w = topLevelWindow(); w && shown.getHandle()) {
        platform::Region area(*shown.getHandle());
        area.offset(m_bounds.x, m_bounds.y);
        w->present(area);
    }
}

void GameCanvas::chooseRepaintArea() {
    const int width = size().width;
    const int height = size().height;
    if (m_dirtyRegion.isEmpty() || width <= 0 || height <= 0) return;
    const int64_t whole = wholeShare(width, height);
    // An area this large goes whole whatever its shape; every piece of a
    // table moving at once would otherwise cost a union of a thousand
    // scattered rectangles first.
    bool repaintAll = m_dirtyRegion.holdsAtLeast(whole);
    bool repaintBounds = false;
    platform::Box b{0, 0, 0, 0};
    if (!repaintAll) {
        const platform::Region* area = m_dirtyRegion.getHandle();
        int n = 0;
        const platform::Box* boxes = area->rects(n);
        int64_t pixels = 0;
        int64_t rows = 0;
        for (int i = 0; i < n; ++i) {
            const int64_t h = int64_t{boxes[i].bottom} - boxes[i].top;
            pixels += (int64_t{boxes[i].right} - boxes[i].left) * h;
            rows += h;
        }
        const int64_t exact = pixels + kRowCost * rows + kRectCost * n;
        b = area->bounds();
        const int64_t boxRows = int64_t{b.bottom} - b.top;
        const int64_t bounding =
            (int64_t{b.right} - b.left) * boxRows + kRowCost * boxRows + kRectCost;
        repaintAll = whole <= exact && whole <= bounding;
        repaintBounds = !repaintAll && bounding < exact;
    }
    if (repaintAll)
        m_dirtyRect.reshape(0, 0, width, height);
    else if (repaintBounds)
        m_dirtyRect.reshape(b.left, b.top, b.right - b.left, b.bottom - b.top);
    else
        return;
    m_dirtyRegion.reset();
    m_dirtyRegion.addRect(&m_dirtyRect);
}

void GameCanvas::redraw() {
    Lock canvas(*this, Lock::NoRef);
    Lock region(m_dirtyRegion, Lock::NoRef);
    m_updatePending.store(false, std::memory_order_release);
    chooseRepaintArea();
    if (!m_offscreenGraphics && m_offscreenImage) m_offscreenGraphics = m_offscreenImage->getGraphics();
    if (m_offscreenGraphics) {
        lang::TRelease<window::Graphics> g(m_offscreenGraphics->create());
        g->setColor(getBackground());
        if (m_dirtyRect.width > 0) {
            g->clipRect(m_dirtyRect.x, m_dirtyRect.y, m_dirtyRect.width, m_dirtyRect.height);
            g->clipRgn(m_dirtyRegion);
            // Only inside the region: a fill is bound by the clip rectangle
            // alone, and filling all of the dirty rectangle would wipe
            // pixels between the changed areas that no layer redraws.
            if (m_fillBackground)
                g->fillRectInClip(m_dirtyRect.x, m_dirtyRect.y, m_dirtyRect.width,
                                  m_dirtyRect.height);
        }
        // After the first few layers the region answers through its lookup,
        // in a few steps for a layer however far from the area it lies.
        for (int i = 0; i < m_layers.length; ++i) {
            SpriteBase* layer = m_layers[i];
            if (layer && m_dirtyRegion.inRegion(*layer->getBounding())) layer->drawSprite(*g);
        }
        g->dispose();
    }
    m_dirtyRect.reshape(0, 0, 0, 0);
    m_dirtyRegion.reset();
}

void GameCanvas::update(window::Graphics& g) {
    if (!m_windowGraphics) {
        window::Graphics* made = getGraphics();
        Lock region(m_dirtyRegion, Lock::NoRef);
        if (!m_windowGraphics)
            m_windowGraphics = made;
        else if (made)
            made->release();
    }
    if (!m_offscreenImage) setImageSize(size().width, size().height);
    paint(g);
}

void GameCanvas::paint(window::Graphics& g) {
    if (!isStarted()) {
        paintLoading(g);
        return;
    }
    Lock region(m_dirtyRegion, Lock::NoRef);
    if (m_offscreenImage) g.drawImage(*m_offscreenImage, 0, 0);
    util::RectangleNM painted = g.getClipBounds();
    changed(&painted);
}

void GameCanvas::paintLoading(window::Graphics& g) {
    g.setColor(getBackground());
    g.fillRect(0, 0, size().width, size().height);
}

void GameCanvas::setImageSize(int w, int h) {
    if (w <= 0 || h <= 0 || !m_windowGraphics) return;
    Lock region(m_dirtyRegion, Lock::NoRef);
    if (m_offscreenImage && m_offscreenImage->getWidth() == w && m_offscreenImage->getHeight() == h) return;
    if (m_offscreenGraphics) {
        m_offscreenGraphics->release();
        m_offscreenGraphics = nullptr;
    }
    if (m_offscreenImage) {
        m_offscreenImage->flush();
        m_offscreenImage->release();
        m_offscreenImage = nullptr;
    }
    auto* image = new window::Image(w, h, 2, true);
    // The picture's first frames may draw only what changed: whatever it
    // held before must not show through.
    image->clear(0, 0, w, h);
    m_offscreenImage = image;
}

void GameCanvas::resize(int w, int h) {
    Component::resize(w, h);
    setImageSize(w, h);
}

// --- Life --------------------------------------------------------------------

void GameCanvas::start() {
    if (m_shutdown.load(std::memory_order_acquire)) return;
    Lock canvas(*this, Lock::NoRef);
    m_started.store(true, std::memory_order_release);
    // stopped is cleared first: a new input thread's first look at the
    // queue must not find the canvas still marked stopped.
    m_stopped.store(false, std::memory_order_release);
    if (m_threadsEnabled) {
        if (!m_inputThread) m_inputThread = new InputThread(*this);
        if (!m_renderThread) m_renderThread = new RenderThread(*this);
    }
    repaint();
}

void GameCanvas::stop() {
    InputThread* input = nullptr;
    RenderThread* render = nullptr;
    {
        Lock canvas(*this, Lock::NoRef);
        input = m_inputThread;
        render = m_renderThread;
        m_inputThread = nullptr;
        m_renderThread = nullptr;
        if (input) input->kill();
        if (render) render->kill();
        // A resting render thread ends at once rather than at its next frame.
        wakeFrames();
        for (int i = 0; i < m_soundClips.length; ++i) stopSound(i);
        m_stopped.store(true, std::memory_order_release);
    }
    if (input) {
        // Wakes a thread waiting for events at once instead of at its next
        // time-out.
        {
            Lock queue(m_eventQueue, Lock::NoRef);
            m_eventQueue.notifyAll();
        }
        input->join(0);
        input->release();
    }
    if (render) {
        render->join(0);
        render->release();
    }
    {
        // An ending input thread empties the queue; without one (or with one
        // that outlived its join) events queued now would survive the stop,
        // and each holds a reference to its target, often our own frame.
        Lock queue(m_eventQueue, Lock::NoRef);
        m_eventQueue.removeAllElements();
    }
    Lock region(m_dirtyRegion, Lock::NoRef);
    if (m_windowGraphics) {
        m_windowGraphics->dispose();
        m_windowGraphics->release();
        m_windowGraphics = nullptr;
    }
    if (m_offscreenGraphics) {
        m_offscreenGraphics->dispose();
        m_offscreenGraphics->release();
        m_offscreenGraphics = nullptr;
    }
}

void GameCanvas::destroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    m_shutdown.store(true, std::memory_order_release);
    if (!isStopped()) stop();
    for (int i = 0; i < m_soundClips.length; ++i)
        if (auto* clip = static_cast<window::AudioClip*>(m_soundClips.data[i])) clip->unload();
    Lock region(m_dirtyRegion, Lock::NoRef);
    if (m_offscreenImage) {
        m_offscreenImage->flush();
        m_offscreenImage->release();
        m_offscreenImage = nullptr;
    }
}

void GameCanvas::quit() {
    if (window::Component* parent = getParent()) {
        if (parent->typeof("Frame")) static_cast<window::Frame*>(parent)->quit();
    }
}

void GameCanvas::deferredQuit() {
    window::PostCustomEvent(this, window::quitCommand(), platform::EventPriority::High);
}

void GameCanvas::setImages(window::ImageArray&, lang::ObjectArray& clips) {
    changed(nullptr);
    for (int i = 0; i < m_soundClips.length; ++i)
        if (lang::Object* old = m_soundClips.data[i]) old->release();
    m_soundClips.setSize(clips.length);
    for (int i = 0; i < clips.length; ++i) m_soundClips.data[i] = clips.data[i];
    clearStrings(m_imageList);
    for (int i = 0; i < m_soundList.length; ++i) {
        if (lang::Object* s = m_soundList.data[i]) s->release();
        m_soundList.data[i] = nullptr;
    }
    m_loaded.store(true, std::memory_order_release);
}

// --- Input -------------------------------------------------------------------

void GameCanvas::setEvent(window::Event* e) {
    if (!e || !isStarted() || isStopped()) return;
    Lock queue(m_eventQueue, Lock::NoRef);
    if (isStopped()) return;
    m_eventQueue.addElement(e);
    m_eventQueue.notifyAll();
}

bool GameCanvas::eventsPending() {
    Lock queue(m_eventQueue, Lock::NoRef);
    return m_handlingEvent || m_eventQueue.size() > 0;
}

void GameCanvas::clearEvents(int id) {
    Lock queue(m_eventQueue, Lock::NoRef);
    for (int i = m_eventQueue.size() - 1; i >= 0; --i) {
        auto* e = static_cast<window::Event*>(m_eventQueue.elementAtUnsafe(i));
        if (e && e->id == id) m_eventQueue.removeElementAt(i);
    }
}

// Before the first start the mouse is left to others.
bool GameCanvas::queueMouse(window::Event* e) {
    if (!isStarted()) return false;
    setEvent(e);
    return true;
}

bool GameCanvas::mouseDown(window::Event* e, int, int) { return queueMouse(e); }

bool GameCanvas::mouseUp(window::Event* e, int, int) { return queueMouse(e); }

bool GameCanvas::mouseMove(window::Event* e, int, int) { return queueMouse(e); }

bool GameCanvas::mouseDrag(window::Event* e, int, int) { return queueMouse(e); }

bool GameCanvas::keyDown(window::Event*, int key) {
    if (!isStarted()) return false;
    if (key == 'S' || key == 's') {
        enableSound(!soundEnabled());
        return true;
    }
    return false;
}

void GameCanvas::setAnimateSpritesPaused(bool paused) {
    for (int i = 0; i < m_layers.length; ++i) {
        SpriteBase* layer = m_layers[i];
        if (layer && layer->typeof(AnimateSprite::type())) static_cast<AnimateSprite*>(layer)->setPaused(paused);
    }
}

void GameCanvas::normalCursor() { setCursor(&window::Cursor::normal); }
void GameCanvas::waitCursor() { setCursor(&window::Cursor::wait); }
void GameCanvas::handCursor() { setCursor(&window::Cursor::hand); }
void GameCanvas::closedHandCursor() { setCursor(&window::Cursor::closedHand); }

// --- Sound -------------------------------------------------------------------

namespace {
window::AudioClip* clipAt(lang::ObjectArray& clips, int i) {
    if (i < 0 || i >= clips.length) return nullptr;
    return static_cast<window::AudioClip*>(clips.data[i]);
}
} // namespace

void GameCanvas::enableSound(bool on) {
    m_soundEnabled.store(on, std::memory_order_relaxed);
    if (!on)
        for (int i = 0; i < m_soundClips.length; ++i) stopSound(i);
}

void GameCanvas::playSound(int i) { playSound(clipAt(m_soundClips, i)); }
void GameCanvas::loopSound(int i) { loopSound(clipAt(m_soundClips, i)); }
void GameCanvas::stopSound(int i) { stopSound(clipAt(m_soundClips, i)); }

void GameCanvas::playSound(window::AudioClip* clip) {
    if (clip && soundEnabled()) clip->play();
}

void GameCanvas::loopSound(window::AudioClip* clip) {
    if (clip && soundEnabled()) clip->loop();
}

void GameCanvas::stopSound(window::AudioClip* clip) {
    if (clip) clip->stop();
}

// --- The data file -------------------------------------------------------------

int GameCanvas::readNumber(io::StreamTokenizer& tokens) {
    if (tokens.nextToken() != io::StreamTokenizer::TokenNumber) return 0;
    const double v = std::trunc(tokens.numberValue);
    // Casting a double outside the 32-bit range is undefined; such a value
    // stands at the nearest end of the range.
    if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    if (!(v < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

lang::String* GameCanvas::readString(io::StreamTokenizer& tokens) {
    // A number leaves the text of the last word or quoted text in place, so
    // the entry repeats it, as does the end of the input.
    tokens.nextToken();
    return new lang::String(tokens.stringValue);
}

void GameCanvas::resizeStrings(lang::StringArray& list, int n) {
    for (int i = n; i < list.length; ++i)
        if (lang::Object* s = list.data[i]) s->release();
    list.setSize(n);
}

void GameCanvas::clearStrings(lang::StringArray& list) { resizeStrings(list, 0); }

void GameCanvas::loadDataFile(const lang::String& folder) {
    m_loaded.store(false, std::memory_order_release);
    m_dataFileComplete = false;
    io::InputStream* stream = nullptr;
    io::StreamTokenizer* tokens = nullptr;
    ListBudget budget(m_dataFileName);
    try {
        if (m_dataFileName.startsWith("+"))
            stream = new io::ByteArrayInputStream(m_dataFileName);
        else
            stream = new io::FileInputStream(m_dataFileName, folder, kMaxDataFileBytes);
        tokens = new io::StreamTokenizer(stream);
        // Bytes 0 to 32 are white space and the carriage return ends a
        // line: the tokenizer's own settings.
        tokens->commentChar(';');
        tokens->quoteChar('"');
        tokens->parseNumbers();
        tokens->eolIsSignificant(0);

        // Each list's slots are charged before they are made.
        auto readCount = [&](size_t slotBytes) {
            const int n = readNumber(*tokens);
            if (n < 0 || n > kMaxListLength) return 0;
            budget.charge(static_cast<size_t>(n) * slotBytes);
            return n;
        };
        auto readTexts = [&](lang::StringArray& list) {
            const int n = readCount(sizeof(lang::Object*));
            resizeStrings(list, n);
            for (int i = 0; i < n; ++i) {
                lang::String* s = readString(*tokens);
                if (lang::Object* old = list.data[i]) old->release();
                list.data[i] = s;
                budget.chargeText(*s);
            }
        };
        readTexts(m_imageList);
        readTexts(m_soundList);
        const int integers = readCount(sizeof(int32_t));
        m_integerList.setSize(integers);
        for (int i = 0; i < integers; ++i) m_integerList[i] = readNumber(*tokens);
        readTexts(m_stringList);
        // Every read past the end meets the end again, so the last entry
        // tells whether any of them did.
        m_dataFileComplete = tokens->tokenType != io::StreamTokenizer::TokenEndOfInput;
    } catch (lang::Exception* e) {
        const platform::MessageText text = e->text();
        e->release();
        // A refused file is not used at all: what was read of it is the
        // start of the same damage.
        if (budget.exceeded()) {
            clearStrings(m_imageList);
            clearStrings(m_soundList);
            m_integerList.setSize(0);
            clearStrings(m_stringList);
        }
        MessageBox(nullptr, text.utf8().c_str(), "Tallowick Error", kMessageBoxUtf8);
    }
    if (tokens) tokens->release();
    if (stream) {
        stream->close();
        stream->release();
    }
}

} // namespace sprite
