// SPDX-License-Identifier: MIT
// The game canvas: its life, its fields and the small services the screens
// ask of it.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/PieceThread.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/PreviewOutlines.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/Lock.h"
#include "platform/MainTask.h"
#include "platform/MessageText.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/TiledSprite.h"
#include "window/Image.h"

namespace jigsaw {

const uint32_t gColors[16] = {0,        0x000000, 0x797979, 0xFFFFFF, 0x5866BF, 0x9999CC,
                              0x795EB9, 0xFF9900, 0xCC3300, 0xE35F33, 0xFF9999, 0x8AC2BB,
                              0x379425, 0xFFCC00, 0x5B6D31, 0x69492C};

std::atomic<JigsawCanvas*> JigsawCanvas::g_canvas{nullptr};

JigsawCanvas::JigsawCanvas() {
    g_canvas.store(this, std::memory_order_release);
}

JigsawCanvas::~JigsawCanvas() {
    JigsawCanvas* self = this;
    g_canvas.compare_exchange_strong(self, nullptr);
    finishPieceThread();
    // The gallery's reader takes this canvas's monitor to put in place what
    // it read: it ends before the canvas does.
    if (m_gallery) m_gallery->stopReading();
    auto drop = [](auto*& held) {
        if (held) held->release();
        held = nullptr;
    };
    drop(m_timer);
    drop(m_pauseButton);
    drop(m_statusBar);
    drop(m_colorTile);
    drop(m_patternTile);
    drop(m_anchor);
    drop(m_referencePicture);
    drop(m_menu);
    drop(m_previewOutlines);
    // A picture still fading in holds itself through its notice.
    if (m_completionPicture) m_completionPicture->setNotify(nullptr, nullptr);
    drop(m_completionPicture);
    drop(m_tips);
    drop(m_pauseImage);
    drop(m_playImage);
    for (window::Image*& pattern : m_patternImages)
        drop(pattern);
    m_pieces.removeAllElements();
    PieceSprite::releasePieces();
    PieceSprite::clearPictures();
    ThumbnailSprite::setBadges(nullptr, nullptr, nullptr);
    ThumbnailSprite::setPlaceholder(nullptr);
}

bool JigsawCanvas::typeof(const char* name) const {
    return strcmpi(name, "JigsawCanvas") == 0 || GameCanvas::typeof(name);
}

void JigsawCanvas::playClick() {
    JigsawCanvas* canvas = g_canvas.load(std::memory_order_acquire);
    if (canvas && canvas->soundClips().length > SoundClick) canvas->playSound(SoundClick);
}

bool JigsawCanvas::getDesktopPictureAllowed() const {
    return m_integerList.length >= kMinDesktopIntegers && m_desktopPictureAllowed;
}

sprite::SpriteBase* JigsawCanvas::layer(Layer which) {
    if (which < 0 || which >= m_layers.length) return nullptr;
    return m_layers[which];
}

bool JigsawCanvas::layerShown(Layer which) {
    sprite::SpriteBase* s = layer(which);
    return s && s->visible();
}

void JigsawCanvas::tellPlayer(const lang::String& text) {
    tellPlayer(platform::MessageText(std::string_view(text.c_str(), text.length())));
}

void JigsawCanvas::tellPlayer(const platform::MessageText& message) {
    // Queued as UTF-8 and shown as such, so that what a message names
    // reads as the system names it.
    const std::string& utf8 = message.utf8();
    OutputDebugString((utf8 + "\n").c_str());
    m_messages.addElement(new lang::String(utf8.c_str()));
    // addElement took its own reference.
    static_cast<lang::String*>(m_messages.elementAt(m_messages.size() - 1))->release();
    // Shown after the next frame.
    wakeFrames();
}

void JigsawCanvas::showPendingMessages() {
    // Alerts wait for the main task, which may itself be waiting for the
    // canvas's monitor: never with the monitor held.
    if (heldDepth() > 0) return;
    for (;;) {
        // The render and the input thread both show messages: each text is
        // taken off the list whole, under the list's monitor, by one of them.
        lang::String* text = nullptr;
        {
            lang::Lock list(m_messages, lang::Lock::NoRef);
            if (m_messages.size() == 0) return;
            text = static_cast<lang::String*>(m_messages.firstElement());
            if (text) text->addRef();
            m_messages.removeElementAt(0);
        }
        if (!text) continue;
        MessageBox(nullptr, *text, "Pelmaroo", kMessageBoxUtf8);
        text->release();
    }
}

} // namespace jigsaw
