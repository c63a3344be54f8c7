// SPDX-License-Identifier: MIT
#include "jigsaw/JigsawFrame.h"

#include "jigsaw/JigsawCanvas.h"
#include "lang/Lock.h"
#include "lang/Math.h"
#include "lang/TRelease.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/MessageText.h"
#include "platform/ResourcesPath.h"
#include "platform/Shims.h"
#include "platform/Window.h"
#include "sprite/User.h"
#include "window/Color.h"
#include "window/DrawInPort.h"
#include "window/Event.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <algorithm>
#include <cmath>

namespace jigsaw {

namespace {

// Never destroyed: the main task may still paint while another thread ends
// the program.
const window::Color& kLoadingBackground = *new window::Color(80, 80, 76);
constexpr double kSplashSeconds = 2.0;
constexpr double kTickSeconds = 0.1;
// Where the overlay sits on the loading picture.
constexpr int kOverlayX = 188;
constexpr int kOverlayY = 327;

void releaseImage(window::Image*& image) {
    if (image) image->release();
    image = nullptr;
}

} // namespace

MyFrame::MyFrame() = default;

MyFrame::~MyFrame() {
    releaseImage(m_loadingImage);
    releaseImage(m_logoImage);
    releaseImage(m_overlayImage);
    releaseImage(m_backBuffer);
}

bool MyFrame::typeof(const char* name) const {
    return strcmpi(name, "MyFrame") == 0 || LoaderFrame::typeof(name);
}

int MyFrame::overlayAlpha(int ticks) {
    const int phase = static_cast<int>((int64_t{ticks} * 15) % 360);
    // Full pi: a shortened one leaves the sine at phase 180 a hair under 1,
    // and the truncation below would never reach full strength.
    const int alpha = static_cast<int>(128.0 * std::sin(lang::Math::PI * phase / 360.0));
    return std::clamp(alpha, 0, 128);
}

window::Image* MyFrame::resourcePicture(const char* name) {
    const std::string folder = platform::resourcesFolder();
    if (folder.empty()) return nullptr;
    auto* image = new window::Image(lang::String((folder + "/" + name).c_str()));
    if (image->valid()) return image;
    image->release();
    return nullptr;
}

void MyFrame::makeBackBuffer(int w, int h) {
    releaseImage(m_backBuffer);
    if (w > 0 && h > 0) m_backBuffer = new window::Image(w, h, 1, false);
}

bool MyFrame::create(window::Component* parent, const util::RectangleNM& bounds) {
    if (!window::Frame::create(parent, bounds)) return false;
    setBackground(kLoadingBackground);
    for (const char* name : {"loading.png", "loading.jpg", "loading.gif"}) {
        m_loadingImage = resourcePicture(name);
        if (m_loadingImage) break;
    }
    if (!m_loadingImage) m_loadingImage = new window::Image(lang::String("+logo"));
    m_overlayImage = new window::Image(lang::String("+loading"));
    m_logoImage = resourcePicture("logo.png");
    makeBackBuffer(size().width, size().height);
    m_loadingTop = (size().height - m_loadingImage->getHeight()) / 2;
    if (platform::Window* w = topLevelWindow())
        w->setTitle(lang::String::getResourceString(1002).c_str());

    auto* canvas = new JigsawCanvas();
    lang::TRelease<JigsawCanvas> creatorsReference(canvas);
    canvas->create(this, util::RectangleNM(0, 0, size().width, size().height));
    // The canvas lies over the whole window and paints it in its background
    // colour until it starts: it stays hidden until the loader frame shows
    // it at the end of loading, so that the window shows the splash.
    canvas->show(false);
    init(canvas, lang::String("+datfile"), lang::String("Jigsaw"));
    // A data file that cannot serve is told at once: the loader would not
    // ask the game about lists that hold no image, and the window would
    // stay on the loading screen.
    if (const lang::String why = canvas->dataFileProblem(); why.length() > 0) {
        refuse(why);
        return true;
    }
    canvas->resize(size().width, size().height);
    show(true);
    canvas->waitCursor();

    // The media load while the splash is up, so that the gallery follows
    // its end at once; the canvas starts and shows itself only after it.
    preload();
    const platform::EventLoop::TimerId timer =
        platform::EventLoop::addTimer(0.0, kTickSeconds, [this] { timerAction(); });
    SleepWithEvents(kSplashSeconds);
    platform::EventLoop::removeTimer(timer);

    m_started.store(true, std::memory_order_release);
    start();
    canvas->requestFocus();
    return true;
}

void MyFrame::timerAction() {
    ++m_ticks;
    repaint();
    platform::EventLoop::dispatchOne(0.001);
}

void MyFrame::update(window::Graphics& g) {
    lang::Lock hold(*this, lang::Lock::NoRef);
    if (m_started.load(std::memory_order_acquire) || !m_backBuffer) return;
    window::DrawInPort inPort(g);
    lang::TRelease<window::GraphicsI> buffer(m_backBuffer->getGraphics());
    buffer->setColor(kLoadingBackground);
    buffer->fillRect(0, 0, size().width, size().height);
    int x0 = 0;
    int y0 = 0;
    if (m_loadingImage) {
        x0 = (size().width - m_loadingImage->getWidth()) / 2;
        y0 = m_loadingTop;
        buffer->drawImage(*m_loadingImage, x0, y0);
        if (m_logoImage && m_logoImage->valid())
            buffer->drawImage(*m_logoImage, x0 + 10,
                              y0 + m_loadingImage->getHeight() - m_logoImage->getHeight() - 10);
    }
    if (m_overlayImage && m_overlayImage->valid()) {
        if (window::FancyHelper* fancy = buffer->getFancyHelper()) {
            fancy->setAlphaBalance(overlayAlpha(m_ticks));
            buffer->drawImage(*m_overlayImage, x0 + kOverlayX, y0 + kOverlayY);
            fancy->setAlphaBalance(128);
        }
    }
    buffer->dispose();
    g.drawImage(*m_backBuffer, 0, 0);
}

void MyFrame::resized() {
    LoaderFrame::resized();
    if (sprite::GameCanvas* c = canvas()) c->resize(size().width, size().height);
    lang::Lock hold(*this, lang::Lock::NoRef);
    // A player may size the window while the splash is up: the splash is
    // composed for the window as it is now, or it would leave part of the
    // window unpainted. The picture keeps the height it was first shown at.
    if (!m_backBuffer || m_started.load(std::memory_order_acquire)) return;
    makeBackBuffer(size().width, size().height);
}

void MyFrame::setFullScreen(bool, bool) {
    // The game has no display mode of its own: the zoom box stands for it.
    if (platform::Window* w = topLevelWindow()) w->setZoomed(!w->isZoomed());
}

void MyFrame::quit() {
    if (auto* c = static_cast<JigsawCanvas*>(canvas())) c->stopThreads();
    LoaderFrame::quit();
}

void MyFrame::activate(bool active) {
    if (!active)
        if (auto* c = static_cast<JigsawCanvas*>(canvas())) c->deactivated();
    LoaderFrame::activate(active);
}

bool MyFrame::keyDown(window::Event* e, int key) {
    // The desktop's quit key stands for the Quit command of the menu bar,
    // which an SDL window does not have.
    if (e && (e->modifiers & window::Event::COMMAND) && (key == 'q' || key == 'Q')) {
        close();
        return true;
    }
    return LoaderFrame::keyDown(e, key);
}

void MyFrame::loaded() {
    LoaderFrame::loaded();
    lang::Lock hold(*this, lang::Lock::NoRef);
    releaseImage(m_loadingImage);
    releaseImage(m_backBuffer);
    releaseImage(m_logoImage);
}

window::Image* MyFrame::loadingImage() {
    lang::Lock hold(*this, lang::Lock::NoRef);
    return m_loadingImage;
}

window::Image* MyFrame::backBuffer() {
    lang::Lock hold(*this, lang::Lock::NoRef);
    return m_backBuffer;
}

void MyFrame::refuse(const lang::String& why) {
    m_exitCode.store(1, std::memory_order_release);
    OutputDebugString(
        (platform::MessageText(std::string_view(why.c_str(), why.length())).utf8() + "\n").c_str());
    addRef();
    platform::EventLoop::post(platform::PostedEvent{0, 0,
                                                    [this, text = lang::String(why)] {
                                                        MessageBox(nullptr, text,
                                                                   "Pelmaroo cannot start", 0);
                                                        // The loading thread has already let the
                                                        // window go, so nothing would carry a
                                                        // posted quit: the run ends here.
                                                        if (sprite::User* u = user())
                                                            u->setIntOption("NORMALEXIT", 1);
                                                        destroy();
                                                        release();
                                                    }},
                              platform::EventPriority::High);
}

} // namespace jigsaw
