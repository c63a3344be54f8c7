// SPDX-License-Identifier: MIT
// The game canvas: its states and their stack, the render thread's frame,
// the dispatch of queued events and the flow between the gallery and play.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/PieceThread.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CircleSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/StartDialog.h"
#include "lang/Lock.h"
#include "lang/System.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/MessageText.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/User.h"
#include "util/RectangleNM.h"
#include "window/Event.h"

#include <algorithm>
#include <cstdint>

namespace jigsaw {

using lang::Lock;

namespace {

constexpr int kRingStep = 7;
constexpr int kRingMax = 71;
// Integer entries placing the bar inside the progress frame.
constexpr int kBarX = 161;
constexpr int kBarY = 162;

} // namespace

void JigsawCanvas::pushState(StateT s) {
    Lock canvas(*this, Lock::NoRef);
    // The flows nest at most three deep (play, pause, options or gallery).
    if (m_stackTop + 1 >= static_cast<int>(std::size(m_stateStack))) {
        OutputDebugString("state stack full");
        return;
    }
    m_stateStack[++m_stackTop] = s;
}

JigsawCanvas::StateT JigsawCanvas::popState() {
    Lock canvas(*this, Lock::NoRef);
    if (m_stackTop < 0) return StateNotStarted;
    return m_stateStack[m_stackTop--];
}

bool JigsawCanvas::isPaused() const {
    const StateT s = state();
    return s == StatePaused || s == StateOptions || s == StateSaving;
}

void JigsawCanvas::pause() {
    {
        Lock canvas(*this, Lock::NoRef);
        const StateT s = state();
        if (s != StateChooser && s != StateOptions && s != StateCutting && s != StateSaving &&
            s != StatePaused && s != StateNotStarted)
            togglePause();
    }
    GameCanvas::pause();
}

void JigsawCanvas::togglePause() {
    Lock canvas(*this, Lock::NoRef);
    const StateT s = state();
    if (s == StateNotStarted || s == StateChooser || s == StateCompleted) return;
    if (layerShown(LayerGallery) || layerShown(LayerStartDialog) || layerShown(LayerRestartDialog))
        return;
    sprite::SpriteBase* overlay = m_layers[LayerPauseOverlay];
    if (s != StatePaused) {
        pushState(s);
        setState(StatePaused);
        if (overlay) overlay->show(true);
        m_pauseButton->setImage(m_playImage, 1, 2);
        for (int i = 0; i < m_pieces.size(); ++i)
            static_cast<PieceSprite*>(m_pieces.elementAt(i))->show(false);
        m_referencePicture->show(false);
        m_menu->setItem(3, 2, 0);
        m_menu->setItem(4, 2, 0);
        m_menu->show(true);
        return;
    }
    setState(popState());
    if (overlay) overlay->show(false);
    m_pauseButton->setImage(m_pauseImage, 1, 3);
    for (int i = 0; i < m_pieces.size(); ++i)
        static_cast<PieceSprite*>(m_pieces.elementAt(i))->show(true);
    if (edgesOnly()) showEdges(true);
    m_referencePicture->show(user()->getIntOption("SHOWPREVIEW", 1) != 0);
    m_menu->setItem(3, edgesOnly() ? 1 : 0, 0);
    m_menu->setItem(4, m_referencePicture->visible() ? 1 : 0, 0);
    m_lastFrameTime.store(lang::System::currentTimeMillis(), std::memory_order_release);
}

void JigsawCanvas::deactivated() {
    {
        Lock canvas(*this, Lock::NoRef);
        const StateT s = state();
        if (s == StateDragging || s == StateDraggingPicture) {
            // A release the window will never see: the carry ends as if the
            // button had been let go long after the press.
            lang::TRelease<window::Event> up(
                new window::Event(this, window::Event::MOUSE_UP, this));
            up->when = m_downTime + 1000;
            handleMouseUp(up);
        }
        // A release lost with the focus ends the push-away and the
        // magnifier too.
        m_pushingAway.store(false, std::memory_order_release);
        if (sprite::SpriteBase* magnifier = m_layers[LayerMagnifier]) magnifier->show(false);
    }
    pause();
    showPendingMessages();
}

bool JigsawCanvas::processEvent() {
    // The table was saved for the quit under way, and stays as it was saved.
    if (m_savedForQuit.load(std::memory_order_acquire)) return true;
    if (window::Event* e = m_currentEvent) {
        Lock canvas(*this, Lock::NoRef);
        switch (e->id) {
        case window::Event::MOUSE_DOWN:
            handleMouseDown(e);
            break;
        case window::Event::MOUSE_MOVE:
        case window::Event::MOUSE_DRAG:
            handleMouseMove(e);
            break;
        case window::Event::MOUSE_UP:
            handleMouseUp(e);
            break;
        case window::Event::ANIMATION_FINISHED:
            action(e);
            break;
        default:
            break;
        }
    }
    // What the event asked of the disk, the options store aside (see the
    // class), is done with the monitor let go, so that the frames go on
    // meanwhile: the desktop picture's files, and the category of a tab
    // (read by the gallery's reader; the next event meets it in place). So
    // are the outlines of a new cut of the preview.
    drawPreviewOutlines();
    if (m_desktopPictureAsked.exchange(false)) setDesktopPicture();
    if (m_gallery) m_gallery->waitForCategory();
    showPendingMessages();
    askPendingQuit();
    return true;
}

bool JigsawCanvas::mouseUp(window::Event* e, int x, int y) {
    return GameCanvas::mouseUp(e, x, y);
}

bool JigsawCanvas::action(window::Event* e) {
    if (!e || !e->arg) return true;
    Lock canvas(*this, Lock::NoRef);
    if (e->arg->typeof(sprite::AnimateSprite::type())) {
        if (!m_completionPicture || e->arg != m_completionPicture) return true;
        m_completionPicture->setNotify(nullptr, nullptr);
        for (int i = 0; i < m_pieces.size(); ++i)
            static_cast<PieceSprite*>(m_pieces.elementAt(i))->show(false);
        const util::Dimension area = size();
        m_completionPicture->setDestination((area.width - m_completionPicture->getWidth()) / 2,
                                            (area.height - m_completionPicture->getHeight()) / 2,
                                            10);
    } else if (e->arg->typeof(lang::String::type())&& static_cast<lang::String*>(e->arg)
                   ->equalsIgnoreCase("UPDATECUT")) {
        updateCut();
    }
    return true;
}

void JigsawCanvas::nextFrame() {
    {
        Lock canvas(*this, Lock::NoRef);
        const int32_t now = lang::System::currentTimeMillis();
        if (m_returningToGallery && !m_gallery->categoryPending()) returnToGallery();
        if (auto* ring = static_cast<CircleSprite*>(layer(LayerRing)); ring && ring->visible()) {
            if (ring->getSize() < kRingMax)
                ring->setSize(std::min(kRingMax, ring->getSize() + kRingStep));
            else if (!pushingAway())
                ring->show(false);
        }
        // Time the player spends on an alert is not play: they are reading.
        // An alert holds the main task, and with it every frame, until it
        // is answered, so the window cannot be kept drawn meanwhile; the
        // clock pauses instead. A frame while an alert is
        // up, or the first after one came or went, counts no time.
        const uint32_t alerts = platform::Alert::comingsAndGoings();
        const bool alertBetween = platform::Alert::upNow() > 0 || alerts != m_alertsSeen;
        m_alertsSeen = alerts;
        const StateT s = state();
        if (s == StateCutting) {
            int percent = m_percent.load(std::memory_order_acquire);
            if (percent < 0) percent = 0;
            if (percent == 0) {
                percent = 1;
                if (m_pieceThread && !m_pieceThread->isActive() && !m_pieceThread->hasRun())
                    m_pieceThread->start();
            }
            m_percent.store(percent, std::memory_order_release);
            showProgress(percent);
        } else if (playClockRuns()) {
            // Differences of the clock stay right across its wrap.
            const int32_t step =
                alertBetween ? 0
                             : static_cast<int32_t>(static_cast<uint32_t>(now) -
                                                    static_cast<uint32_t>(m_lastFrameTime.load()));
            const int32_t elapsed = m_elapsed.load(std::memory_order_acquire) + std::max(step, 0);
            m_elapsed.store(elapsed, std::memory_order_release);
            if (m_timer && elapsed / 1000 != m_timer->getNumber())
                m_timer->setNumber(elapsed / 1000);
            if (m_tips) m_tips->nextFrame();
        }
        if (s == StatePlaying && m_pieceThread) {
            m_pieceThread->release();
            m_pieceThread = nullptr;
        }
        m_lastFrameTime.store(now, std::memory_order_release);
        GameCanvas::nextFrame();
    }
    showPendingMessages();
}

bool JigsawCanvas::playClockRuns() {
    return !completed() && !isPaused() && !layerShown(LayerGallery) &&
           !layerShown(LayerStartDialog) && !layerShown(LayerRestartDialog);
}

int32_t JigsawCanvas::restsFor() {
    Lock canvas(*this, Lock::NoRef);
    const StateT s = state();
    auto* ring = static_cast<CircleSprite*>(layer(LayerRing));
    if (s == StateCutting || (ring && ring->visible()) || (s == StatePlaying && m_pieceThread))
        return 0;
    // The frame step watches for the gallery's category to come in, and
    // for an alert to go, which nothing else wakes the frames for.
    if (m_returningToGallery || platform::Alert::upNow() > 0) return 0;
    {
        lang::Lock list(m_messages, lang::Lock::NoRef);
        if (m_messages.size() > 0) return 0;
    }
    if (!playClockRuns()) return GameCanvas::restsFor();
    const int32_t now = lang::System::currentTimeMillis();
    const int64_t since =
        static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastFrameTime.load());
    const int64_t elapsed = m_elapsed.load(std::memory_order_acquire) + since;
    // A little past the second, so that the frame finds it come.
    int64_t quiet = 1000 - elapsed % 1000 + 2;
    if (m_tips) quiet = std::min(quiet, m_tips->msUntilTurn());
    return static_cast<int32_t>(std::clamp<int64_t>(quiet, 0, GameCanvas::restsFor()));
}

void JigsawCanvas::showProgress(int percent) {
    auto* frame = static_cast<sprite::Sprite*>(layer(LayerProgressFrame));
    auto* bar = static_cast<sprite::Sprite*>(layer(LayerProgressBar));
    if (!frame || !bar) return;
    frame->show(false);
    bar->show(false);
    bar->setClip(nullptr);
    util::RectangleNM shown(*bar->getBounding());
    shown.width = shown.width * std::clamp(percent, 0, 100) / 100;
    const util::Dimension area = size();
    frame->setPosition((area.width - frame->getWidth()) / 2,
                       (area.height - frame->getHeight()) / 2);
    frame->show(true);
    bar->setPosition(frame->getX() + m_integerList[kBarX], frame->getY() + m_integerList[kBarY]);
    shown.x = bar->getX();
    shown.y = bar->getY();
    bar->setClip(&shown);
    bar->show(true);
}

void JigsawCanvas::checkAndStart(int x, int y) {
    Lock canvas(*this, Lock::NoRef);
    setFillBackground(true);
    if (!zoomToImage(x, y)) {
        setFillBackground(false);
        return;
    }
    m_gallery->show(false);
    if (m_gallery->getCurState() == 1) {
        layer(LayerRestartDialog)->show(true);
    } else {
        showStartDialog();
    }
}

void JigsawCanvas::showStartDialog() {
    Lock canvas(*this, Lock::NoRef);
    auto* start = static_cast<StartDialog*>(layer(LayerStartDialog));
    if (!start) return;
    m_gallery->showThumbnails(false);
    start->applySettings();
    start->setThumbnail(m_gallery->getCurThumbnail());
    start->show(true);
    if (sprite::SpriteBase* label = m_layers[LayerPiecesLabel]) {
        const util::Dimension area = size();
        label->setPosition(area.width / 2, area.height - start->getHeight() - 12);
        label->show(true);
    }
    needsUpdate();
}

void JigsawCanvas::removePreview() {
    Lock canvas(*this, Lock::NoRef);
    if (sprite::SpriteBase* preview = m_layers[LayerPreview]) {
        m_layers[LayerPreview] = nullptr;
        util::RectangleNM area(*preview->getBounding());
        changed(&area);
        // Its outlines may be being drawn: they will not be shown.
        static_cast<PreviewSprite*>(preview)->abandonOutlines();
        preview->release();
    }
}

void JigsawCanvas::backToGallery() {
    Lock canvas(*this, Lock::NoRef);
    removePreview();
    PieceSprite::releasePieces();
    setFillBackground(false);
    m_gallery->show(true);
    m_gallery->showThumbnails(true);
    if (sprite::SpriteBase* label = m_layers[LayerPiecesLabel]) label->show(false);
    clearEvents(window::Event::ANIMATION_FINISHED);
}

void JigsawCanvas::showGallery() {
    Lock canvas(*this, Lock::NoRef);
    pushState(state());
    const bool done = completed();
    savePuzzle(!done);
    if (sprite::SpriteBase* overlay = m_layers[LayerPauseOverlay]) overlay->show(false);
    if (sprite::SpriteBase* dialog = layer(LayerCompleted)) dialog->show(false);
    m_referencePicture->show(false);
    setState(StateSaving);
    if (done) savingDone();
}

void JigsawCanvas::showQuit(bool show) {
    Lock canvas(*this, Lock::NoRef);
    if (isPlaying()) togglePause();
    if (sprite::SpriteBase* exit = layer(LayerExit)) exit->show(show);
}

bool JigsawCanvas::puzzleOnTable() {
    return state() != StateNotStarted && !layerShown(LayerGallery) && m_table && m_table->visible();
}

void JigsawCanvas::destroy() {
    // The piece thread must be gone before the table it fills.
    finishPieceThread();
    // The input thread, joined below, may be drawing the preview's outlines.
    abandonPreviewOutlines();
    // Nothing is read for a gallery that will not be seen again; the wait
    // is for the one file in hand, a picture being given up within a row.
    if (m_gallery) m_gallery->stopReading();
    if (puzzleOnTable() && !m_savedForQuit.load(std::memory_order_acquire)) savePuzzle(false);
    GameCanvas::destroy();
    // The threads are gone, and with them the frames that would show a
    // message: a save that failed just now is told here or never, and the
    // player who closed the window would lose the puzzle unawares.
    showPendingMessages();
}

// The table is saved while the game still runs, not at the end of the run
// as it would be otherwise: a player who would lose the puzzle can still
// choose to stay, and finds the game as it was.
bool JigsawCanvas::readyToQuit() {
    if (m_savedForQuit.load(std::memory_order_acquire)) return true;
    lang::String why;
    {
        Lock canvas(*this, Lock::NoRef);
        if (!puzzleOnTable() || savePuzzle(false, &why)) {
            m_savedForQuit.store(true, std::memory_order_release);
            return true;
        }
    }
    if (!quitWithoutSaving(why)) return false;
    m_savedForQuit.store(true, std::memory_order_release);
    return true;
}

bool JigsawCanvas::quitWithoutSaving(const lang::String& why) {
    OutputDebugString(
        (platform::MessageText(std::string_view(why.c_str(), why.length())).utf8() + "\n").c_str());
    const lang::String text = why + " If you quit now, the puzzle on the table is lost.";
    return MessageBox(nullptr, text, "Quit without saving the puzzle?", kMessageBoxQuitCancel) ==
           kMessageBoxDefault;
}

void JigsawCanvas::askPendingQuit() {
    lang::String why;
    {
        Lock canvas(*this, Lock::NoRef);
        if (m_unsavedQuit.length() == 0) return;
        why = m_unsavedQuit;
        m_unsavedQuit = lang::String();
    }
    if (quitWithoutSaving(why)) {
        m_savedForQuit.store(true, std::memory_order_release);
        quit();
    } else {
        // As the quit screen's own Cancel: the game stays paused where the
        // screen left it.
        normalCursor();
    }
}

void JigsawCanvas::stopThreads() {
    Lock canvas(*this, Lock::NoRef);
    if (m_pieceThread) m_pieceThread->cancel();
    abandonPreviewOutlines();
}

void JigsawCanvas::pin(sprite::Sprite* sprite) {
    if (!sprite) return;
    const util::Dimension area = size();
    const int w = area.width;
    const int h = area.height;
    int x = std::max(0, sprite->getX());
    if (x + sprite->getWidth() > w) x = w - sprite->getWidth();
    int y = std::max(0, sprite->getY());
    if (y + sprite->getHeight() > h) y = h - sprite->getHeight();
    sprite->setPosition(x, y);
}

} // namespace jigsaw
