// SPDX-License-Identifier: MIT
// The game canvas: fitting the chosen picture, the cut preview, cutting a
// new puzzle on the piece thread and entering play.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/PieceThread.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/PreviewOutlines.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/StartDialog.h"
#include "lang/Exception.h"
#include "lang/IntArray.h"
#include "lang/Lock.h"
#include "lang/System.h"
#include "lang/TRelease.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/TextSprite.h"
#include "sprite/User.h"
#include "window/Event.h"
#include "window/Graphics.h"
#include "window/Image.h"

#include <cstdio>
#include <vector>

namespace jigsaw {

using lang::Lock;

namespace {

// Every preview shows the same cut, and never the one the game will make.
constexpr long kPreviewSeed = 31;
// Outlines of resumed puzzles are drawn at the smoothness every offered cut
// style uses.
constexpr int kResumeSmoothness = 41;

// The preview of a large grid is drawn with fewer segments per curve.
int previewSmoothness(int smoothness, int pieces) {
    if (smoothness <= 20) return smoothness;
    if (pieces > 1000) return smoothness - 20;
    if (pieces > 500) return smoothness - 16;
    if (pieces > 250) return smoothness - 7;
    if (pieces > 125) return smoothness - 5;
    if (pieces > 63) return smoothness - 1;
    return smoothness;
}

} // namespace

void JigsawCanvas::practicalSize(int w, int h, int& practicalWidth, int& practicalHeight) {
    practicalWidth = 640;
    practicalHeight = 480;
    if (w > 800 && h > 600) {
        const float s = std::min(static_cast<float>(h) / 600.0f, static_cast<float>(w) / 800.0f);
        practicalWidth = static_cast<int>(640.0 * s + 0.5);
        practicalHeight = static_cast<int>(480.0 * s + 0.5);
    }
}

bool JigsawCanvas::zoomToImage(int a, int b) {
    return layOutPicture(a, b, PictureSource::ReadFile);
}

bool JigsawCanvas::layOutPicture(int a, int b, PictureSource source) {
    Lock canvas(*this, Lock::NoRef);
    removePreview();
    const util::Dimension area = size();
    const int w = area.width;
    const int h = area.height;
    practicalSize(w, h, m_practicalWidth, m_practicalHeight);
    try {
        if (source == PictureSource::ReadFile || !PieceSprite::getPuzzleImage())
            PieceSprite::start(m_puzzlePath, m_practicalWidth, m_practicalHeight);
        else
            PieceSprite::refit(m_practicalWidth, m_practicalHeight);
    } catch (lang::Exception* e) {
        platform::MessageText why("This puzzle's picture cannot be shown: ");
        why.add(e->text());
        e->release();
        tellPlayer(why);
        return false;
    }
    auto* preview = new PreviewSprite();
    window::Image* picture = PieceSprite::getPuzzleImage();
    preview->setImage(picture);
    const int pictureW = picture ? picture->getWidth() : 0;
    const int pictureH = picture ? picture->getHeight() : 0;
    sprite::SpriteBase* restart = m_layers[LayerRestartDialog];
    const int dialogH = restart ? static_cast<sprite::Sprite*>(restart)->getHeight() : 0;
    preview->setPosition((w - pictureW) / 2, std::max(0, (h - dialogH - pictureH) / 2));
    m_layers[LayerPreview] = preview;
    m_zoomX = a;
    m_zoomY = b;
    return true;
}

void JigsawCanvas::needsUpdate() {
    if (auto* label = static_cast<sprite::TextSprite*>(layer(LayerPiecesLabel))) {
        const lang::String suffix = lang::String::getResourceString(1009);
        char text[128];
        std::snprintf(text, sizeof text, "%ld %s",
                      static_cast<long>(PieceSprite::getCols()) *
                          static_cast<long>(PieceSprite::getRows()),
                      suffix.c_str());
        label->setText(text);
    }
    clearEvents(window::Event::ANIMATION_FINISHED);
    lang::TRelease<lang::String> command(new lang::String("UPDATECUT"));
    lang::TRelease<window::Event> update(
        new window::Event(this, window::Event::ANIMATION_FINISHED, command));
    update->when = lang::System::currentTimeMillis();
    setEvent(update);
}

void JigsawCanvas::updateCut() {
    Lock canvas(*this, Lock::NoRef);
    // A preview asked for before the player started (or left) is not
    // wanted: the piece table belongs to the cut now.
    if (!layerShown(LayerStartDialog) || state() == StateCutting ||
        m_starting.load(std::memory_order_acquire))
        return;
    PieceSprite::releasePieces();
    auto* preview = static_cast<PreviewSprite*>(layer(LayerPreview));
    const int rows = PieceSprite::getRows();
    const int cols = PieceSprite::getCols();
    int x0 = 0;
    int y0 = 0;
    if (preview) {
        x0 = (preview->getWidth() - PieceSprite::getPieceWidth() * cols) / 2;
        y0 = (preview->getHeight() - PieceSprite::getPieceHeight() * rows) / 2;
    }
    const int smoothness = previewSmoothness(window::Graphics::getBezierSmoothness(), rows * cols);
    m_random.seed(kPreviewSeed);
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            auto* piece = new PieceSprite(row, col, false);
            piece->setPosition(x0 + PieceSprite::getPieceWidth() * (col - 1),
                               y0 + PieceSprite::getPieceHeight() * (row - 1));
        }
    }
    if (preview) {
        preview->copyPieces(smoothness);
        // A frame draws the preview in the canvas's background colour, as
        // the screen update's context comes: the outlines are ordered in it.
        if (m_previewOutlines) m_previewOutlines->release();
        m_previewOutlines = preview->orderOutlines(getBackground().getRGB() & 0xFFFFFFu);
        m_previewOutlinesOrdered.store(true, std::memory_order_release);
        preview->show(false);
        preview->show(true);
    }
}

void JigsawCanvas::drawPreviewOutlines() {
    if (!m_previewOutlinesOrdered.exchange(false, std::memory_order_acq_rel)) return;
    PreviewOutlines* outlines = nullptr;
    {
        Lock canvas(*this, Lock::NoRef);
        outlines = m_previewOutlines;
        m_previewOutlines = nullptr;
    }
    if (!outlines) return;
    drawOutlinesAway(*outlines);
    {
        Lock canvas(*this, Lock::NoRef);
        // The preview may have been laid out anew or left meanwhile, and a
        // later update may have ordered outlines of its own.
        auto* preview = static_cast<PreviewSprite*>(layer(LayerPreview));
        if (preview && preview->takeOutlines(*outlines)) preview->addToBounding();
    }
    outlines->release();
}

void JigsawCanvas::drawOutlinesAway(PreviewOutlines& outlines) {
    outlines.draw();
}

void JigsawCanvas::abandonPreviewOutlines() {
    Lock canvas(*this, Lock::NoRef);
    if (auto* preview = static_cast<PreviewSprite*>(layer(LayerPreview)))
        preview->abandonOutlines();
}

void JigsawCanvas::startGame(int code) {
    waitCursor();
    Lock canvas(*this, Lock::NoRef);
    // Preview updates still queued would draw on the piece table the cut is
    // about to fill.
    clearEvents(window::Event::ANIMATION_FINISHED);
    if (m_pieceThread) m_pieceThread->release();
    m_pieceThread = new PieceThread(*this, code == 2001, m_puzzlePath);
    PieceSprite::setCutSmoothness(code == 2001 ? window::Graphics::getBezierSmoothness()
                                               : kResumeSmoothness);
    m_percent.store(0, std::memory_order_release);
    m_largestGroup = 10;
    m_starting.store(true, std::memory_order_release);
    m_stackTop = -1;
    m_elapsed.store(0, std::memory_order_release);
    setState(StateCutting);
    showProgress(0);
    showEdges(false);
    m_tips->Reset();
    m_tips->SetEnabled(TipRotation, PieceSprite::getRotationAllowed());
    m_tips->SetEnabled(TipEdgesOnly, true);
    PieceSprite::releasePieces();
    for (Layer hidden : {LayerStartDialog, LayerPiecesLabel, LayerRestartDialog})
        if (sprite::SpriteBase* s = m_layers[hidden]) s->show(false);
}

int32_t JigsawCanvas::newSeed() {
    return lang::System::currentTimeMillis();
}

bool JigsawCanvas::newPuzzle() {
    if (!PieceSprite::getPuzzleImage())
        throw new lang::Exception("The puzzle's picture is not loaded.");
    m_seed = newSeed();
    m_random.seed(m_seed);
    const int rows = PieceSprite::getRows();
    const int cols = PieceSprite::getCols();
    const int n = rows * cols;
    const util::Dimension area = size();
    const int w = area.width;
    const int h = area.height;
    if (cutCancelled()) return false;
    int k = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= cols; ++col) {
            // The piece's shape and image are made outside the monitor, so
            // that the frames go on meanwhile; its draws are this thread's.
            auto* piece = new PieceSprite(row, col, true);
            const int y = m_random.getInt(h - PieceSprite::getHeightWithLobe());
            const int x = m_random.getInt(w - PieceSprite::getWidthWithLobe());
            // One hold of the monitor a piece: it is waited for behind every
            // frame and screen update, so whether the cut goes on is asked
            // for the next piece in the same hold.
            Lock canvas(*this, Lock::NoRef);
            piece->setPosition(x, y);
            m_pieces.addElement(piece);
            m_percent.store(static_cast<int>(int64_t{100} * ++k / n), std::memory_order_release);
            if (k < n && cutCancelled()) return false;
        }
    }
    lang::IntArray order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    for (int t = 0; t < 3 * n; ++t) {
        const int i = m_random.getInt(n - 1);
        const int j = m_random.getInt(n - 1);
        if (i != j) std::swap(order[i], order[j]);
    }
    Lock canvas(*this, Lock::NoRef);
    std::vector<sprite::SpriteBase*> shuffled(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        shuffled[static_cast<size_t>(i)] = static_cast<PieceSprite*>(m_pieces.elementAt(order[i]));
    m_table->addAll(shuffled);
    m_percent.store(100, std::memory_order_release);
    return true;
}

void JigsawCanvas::startedGame() {
    {
        Lock canvas(*this, Lock::NoRef);
        removePreview();
        keepGadgetsInFront();
        m_menu->setItem(3, edgesOnly() ? 1 : 0, 0);
        m_tips->show(true);
        m_tips->Pause(false);
        m_completed.store(false, std::memory_order_release);
        if (m_completionPicture) {
            // Until its fade-in ends the picture names itself in its notice,
            // a reference to itself that would keep it for good.
            m_completionPicture->setNotify(nullptr, nullptr);
            m_table->remove(m_completionPicture);
            m_completionPicture->release();
            m_completionPicture = nullptr;
        }
        if (window::Image* picture = PieceSprite::getPuzzleImage()) {
            m_completionPicture = new sprite::AnimateSprite(picture, 1, 1);
            m_table->add(m_completionPicture);
            m_completionPicture->show(false);
            m_completionPicture->setColorBalance(0, 128, 128, 128);
        }
        m_referencePicture->setPosition(0, 0);
        m_referencePicture->setupImage();
        const bool shown = user()->getIntOption("SHOWPREVIEW", 1) != 0;
        m_referencePicture->show(shown);
        m_menu->setItem(4, shown ? 1 : 0, 0);
        m_tips->SetEnabled(TipPictureHidden, !shown);
        m_tips->SetEnabled(TipPictureShown, shown);
        setFillBackground(false);
        m_gallery->show(false);
        m_gallery->removeThumbnails();
        for (Layer hidden : {LayerStartDialog, LayerPiecesLabel, LayerRestartDialog,
                             LayerProgressFrame, LayerProgressBar})
            if (sprite::SpriteBase* s = m_layers[hidden]) s->show(false);
        m_pauseButton->setImage(m_pauseImage, 1, 3);
        m_pauseButton->enable(true);
        m_pauseButton->setState(sprite::ButtonSprite::NORMAL);
        // The table was laid out for the window the cut began in, and the
        // pieces lie where the cut put them. A resize during the cut found
        // the table taken and left it as it was: it is laid out now.
        const util::Dimension now = size();
        if (m_table->getWidth() != now.width || m_table->getHeight() != now.height)
            resizeGameArea(true);
        showGameArea(true);
        m_starting.store(false, std::memory_order_release);
        setState(StatePlaying);
        m_lastFrameTime.store(lang::System::currentTimeMillis(), std::memory_order_release);
        m_timer->setNumber(elapsed() / 1000);
        // A puzzle of one piece is whole from the start.
        if (PieceSprite::allInOneGroup() && m_pieces.size() > 0) completePuzzle();
    }
    requestFocus();
    normalCursor();
    m_handCursorShown.store(false, std::memory_order_release);
    showPendingMessages();
}

void JigsawCanvas::cutFailed(const platform::MessageText& why) {
    {
        Lock canvas(*this, Lock::NoRef);
        removePieces();
        PieceSprite::releasePieces();
        removePreview();
        for (Layer hidden : {LayerProgressFrame, LayerProgressBar, LayerStartDialog,
                             LayerRestartDialog, LayerPiecesLabel})
            if (sprite::SpriteBase* s = m_layers[hidden]) s->show(false);
        showGameArea(false);
        setFillBackground(false);
        m_gallery->show(true);
        // Read by the gallery's reader: the thumbnails come in a moment
        // later, and neither this thread nor the frames wait for the disk.
        m_gallery->askForCategory(m_gallery->getCurCategory());
        m_gallery->showThumbnails(true);
        m_starting.store(false, std::memory_order_release);
        setState(StateChooser);
        tellPlayer(!why.empty()
                       ? why
                       : platform::MessageText("This puzzle could not be set out on the table."));
    }
    normalCursor();
    showPendingMessages();
}

bool JigsawCanvas::cutCancelled() {
    Lock canvas(*this, Lock::NoRef);
    return m_pieceThread && m_pieceThread->isCancelled();
}

void JigsawCanvas::finishPieceThread() {
    PieceThread* thread = nullptr;
    {
        Lock canvas(*this, Lock::NoRef);
        thread = m_pieceThread;
        if (!thread) return;
        thread->addRef();
        thread->cancel();
    }
    // The cut looks at the flag between pieces, so it ends within one
    // piece's work; a few joins allow for a loaded machine. The field is let
    // go only then: until the cut has ended, it is how the cut sees that it
    // was called off.
    for (int tries = 0; tries < 10 && thread->isActive(); ++tries)
        thread->join(0);
    {
        Lock canvas(*this, Lock::NoRef);
        if (m_pieceThread == thread) {
            m_pieceThread->release();
            m_pieceThread = nullptr;
        }
    }
    thread->release();
}

void JigsawCanvas::removePieces() {
    Lock canvas(*this, Lock::NoRef);
    std::vector<sprite::SpriteBase*> all(static_cast<size_t>(m_pieces.size()));
    for (int i = 0; i < m_pieces.size(); ++i)
        all[static_cast<size_t>(i)] = static_cast<PieceSprite*>(m_pieces.elementAt(i));
    m_table->removeAll(all);
    m_pieces.removeAllElements();
    m_carried = nullptr;
}

} // namespace jigsaw
