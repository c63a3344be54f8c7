// SPDX-License-Identifier: MIT
#include "jigsaw/screens/ThumbnailSprite.h"

#include "jigsaw/JigsawCanvas.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "util/RectangleNM.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/Font.h"
#include "window/FontMetrics.h"
#include "window/Graphics.h"
#include "window/Image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

namespace jigsaw {

namespace {

// Guards the class-wide images; held only to swap a pointer or to take a
// reference.
std::mutex s_imagesLock;

window::Color colorOf(uint32_t argb) {
    return window::Color(static_cast<int>(argb & 0xFFFFFF));
}

// A picture larger than the box shows only the box's share of its top left
// corner, so only that share is kept: the gallery holds every thumbnail of
// a category at once. The picture comes decoded for the box already; this
// keeps the promise whatever the decoder gave. Answers a new reference.
window::Image* keptPart(window::Image& picture, int boxWidth, int boxHeight) {
    const int w = std::min(picture.getWidth(), boxWidth);
    const int h = std::min(picture.getHeight(), boxHeight);
    if (w == picture.getWidth() && h == picture.getHeight()) {
        picture.addRef();
        return &picture;
    }
    auto* part = new window::Image(w, h, 1, false);
    const unsigned char* from = picture.getImageBuffer();
    unsigned char* to = part->getImageBuffer();
    if (!from || !to) {
        part->release();
        picture.addRef();
        return &picture;
    }
    const size_t fromStride = static_cast<size_t>(picture.getImageBufferWidth());
    const size_t toStride = static_cast<size_t>(part->getImageBufferWidth());
    for (int y = 0; y < h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * toStride,
                    from + static_cast<size_t>(y) * fromStride, static_cast<size_t>(w) * 4);
    part->setHasAlpha(picture.hasAlpha());
    return part;
}

} // namespace

std::atomic<uint32_t> ThumbnailSprite::s_normalFrameColor{0xFFFFFFFFu};
std::atomic<uint32_t> ThumbnailSprite::s_selectedFrameColor{0xFFFFBB00u};
std::atomic<uint32_t> ThumbnailSprite::s_textColor{0xFFFFFFFFu};
std::atomic<uint32_t> ThumbnailSprite::s_textShadowColor{0xFF632163u};
std::atomic<bool> ThumbnailSprite::s_textShadows{true};
window::Image* ThumbnailSprite::s_placeholder = nullptr;
window::Image* ThumbnailSprite::s_done = nullptr;
window::Image* ThumbnailSprite::s_inProgress = nullptr;
window::Image* ThumbnailSprite::s_info = nullptr;

ThumbnailSprite::ThumbnailSprite(const lang::String& folderPath, const lang::String& categoryName,
                                 const lang::String& fileName, sprite::User* user)
    : m_filePath(folderPath) {
    m_visibleNow = false;
    m_cols = 1;
    m_rows = 1;
    m_cells = 1;
    m_last = 0;
    {
        lang::TRelease<window::Image> placeholder(hold(s_placeholder));
        if (placeholder) Sprite::setImage(placeholder);
    }
    const char* separator = platform_independent::PathSeparator();
    if (!m_filePath.endsWith(separator)) m_filePath += separator;
    m_filePath += fileName;
    m_fileName = fileName;

    // The record is read before anything the destructor would free is made:
    // a throw from here on runs no destructor of this class.
    if (!m_info.ReadInfo(m_filePath)) throw new lang::Exception("Error Reading JIG Info");

    m_metrics = font().getFontMetrics();
    m_fontHeight = m_metrics->getHeight();
    m_width = kWidth;
    m_height = m_fontHeight + kExtraHeight;

    lang::String key(categoryName);
    key += ":";
    key += fileName;
    m_state = readState(user, key);

    lang::TRelease<window::Image> info(hold(s_info));
    if (info) {
        m_infoButton = new sprite::ButtonSprite(info, 1, 2, 1, 0, -1, -1, -1);
        m_infoButton->setPosition(kWidth - m_infoButton->getWidth() - 2,
                                  m_height - m_infoButton->getHeight() - 2);
        m_infoButton->enable(true);
        // Stepped by this sprite's step, which its changes wake.
        m_infoButton->setHolder(this);
    }
}

ThumbnailSprite::~ThumbnailSprite() {
    if (m_infoButton) m_infoButton->release();
    if (m_metrics) m_metrics->release();
}

bool ThumbnailSprite::typeof(const char* name) const {
    return strcmpi(name, "ThumbnailSprite") == 0 || AnimateSprite::typeof(name);
}

window::Font& ThumbnailSprite::font() {
    // Made on first use and kept for the whole run: every thumbnail and
    // every drawing of one shares it.
    static window::Font* const s_font =
        new window::Font(platform_independent::FontName(), 0, 12, 0, 0, 0);
    return *s_font;
}

int ThumbnailSprite::readState(sprite::User* user, const lang::String& key) {
    if (!user) return 0;
    lang::ByteArray bytes;
    if (!user->getLargeDataOption(key, bytes) && !user->getDataOption(key, bytes)) return 0;
    // Only records of versions 4 to 6 say how far the puzzle got.
    if (bytes.length < 1 || bytes[0] < 4 || bytes[0] > 6) return 0;
    return bytes.length >= 2 ? bytes[1] : -1;
}

void ThumbnailSprite::loadImage() {
    if (m_imageState.load() != ImagePending) return;
    lang::TRelease<window::Image> picture(readPicture());
    setPicture(picture);
}

window::Image* ThumbnailSprite::readPicture(const std::function<bool()>& abandon) const {
    window::Image* image = nullptr;
    try {
        image = m_info.ReadThumb(m_filePath, kBoxWidth, kBoxHeight, abandon);
    } catch (lang::Exception* e) {
        e->release();
    } catch (const std::exception&) {
    }
    lang::TRelease<window::Image> hold(image);
    if (!image || !image->valid()) return nullptr;
    return keptPart(*image, kBoxWidth, kBoxHeight);
}

bool ThumbnailSprite::startReading() {
    uint8_t pending = ImagePending;
    return m_imageState.compare_exchange_strong(pending, ImageReading);
}

void ThumbnailSprite::readingAbandoned() {
    uint8_t reading = ImageReading;
    m_imageState.compare_exchange_strong(reading, ImagePending);
}

void ThumbnailSprite::setPicture(window::Image* picture) {
    if (!picture) {
        m_imageState.store(ImageFailed);
        return;
    }
    Sprite::setImage(picture);
    // The picture never changes the sprite's size.
    m_width = kWidth;
    m_height = m_fontHeight + kExtraHeight;
    m_imageState.store(ImageLoaded);
}

void ThumbnailSprite::setSelected(bool selected) {
    // Stored before the area is marked, so the repaint that the mark brings
    // sees the new look.
    if (m_selected.exchange(selected) != selected) addToBounding();
}

void ThumbnailSprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    lang::TRelease<window::Image> image(holdImage());
    lang::TRelease<window::Image> info(hold(s_info));
    const int x = m_x;
    const int y = m_y;
    const int height = m_fontHeight + kExtraHeight;
    const int infoWidth = info ? info->getWidth() : 0;
    g.setFont(&font());

    // A picture larger than the box either way is cut to it, so nothing is
    // drawn outside the sprite's own area.
    const int imageWidth = image ? image->getWidth() : 0;
    const int imageHeight = image ? image->getHeight() : 0;
    const int iw = std::min(imageWidth, kBoxWidth);
    const int ih = std::min(imageHeight, kBoxHeight);
    const int x0 = x + (kBoxWidth - iw) / 2;
    const int y0 = y + kBoxHeight - ih;

    const bool selected = m_selected.load();
    g.setColor(colorOf(selected ? s_selectedFrameColor.load() : s_normalFrameColor.load()));
    if (isImageLoaded() || selected) g.fillRectInClip(x0, y0, iw + 4, ih + 4);

    const lang::String& name = m_info.name;
    util::RectangleNM box(x + 2, y + height - m_fontHeight, kWidth - infoWidth - 4, m_fontHeight);
    const int nameWidth = m_metrics->stringWidth(name);
    if (infoWidth + nameWidth < box.width) box.move((kBoxWidth - nameWidth) / 2, 0);
    // Truncated text is placed without the context's offset.
    int ox = 0;
    int oy = 0;
    g.getOffset(ox, oy);
    box.move(ox, oy);
    if (s_textShadows.load()) {
        box.move(1, 1);
        g.setColor(colorOf(s_textShadowColor.load()));
        g.drawTruncated(name, box);
        box.move(-1, -1);
    }
    g.setColor(colorOf(s_textColor.load()));
    g.drawTruncated(name, box);

    if (image) {
        lang::TRelease<window::Graphics> picture(g.create());
        if (iw < imageWidth || ih < imageHeight) picture->clipRect(x0 + 2, y0 + 2, iw, ih);
        picture->drawImage(*image, x0 + 2, y0 + 2);
        picture->dispose();
    }

    if (m_infoButton) {
        g.setOffset(x, y);
        m_infoButton->drawSprite(g);
        g.setOffset(-x, -y);
    }

    window::Image* const* slot = m_state == kStateInProgress  ? &s_inProgress
                                 : m_state == kStateCompleted ? &s_done
                                                              : nullptr;
    if (slot) {
        lang::TRelease<window::Image> badge(hold(*slot));
        if (badge) g.drawImage(*badge, x0 + 4, y0 + 3);
    }
}

bool ThumbnailSprite::atRest() {
    return AnimateSprite::atRest() && (!m_infoButton || m_infoButton->settle());
}

bool ThumbnailSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_infoButton) {
        // The button lives in this sprite's coordinates: its areas are
        // moved into the container's before they are reported.
        util::RectangleNM buttonRect;
        util::Region buttonRegion;
        if (m_infoButton->nextFrame(time, buttonRect, buttonRegion) && m_shown &&
            buttonRect.width > 0 && buttonRect.height > 0) {
            buttonRect.move(m_x, m_y);
            Sprite::addToBounding(buttonRect);
        }
    }
    return AnimateSprite::nextFrame(time, rect, region);
}

bool ThumbnailSprite::mouseDown(window::Event* e, int& code) {
    return e && mouseDown(e->x, e->y, code);
}

bool ThumbnailSprite::mouseMove(window::Event* e, int& code) {
    return e && mouseMove(e->x, e->y, code);
}

bool ThumbnailSprite::mouseDown(int x, int y, int& code) {
    if (!visible()) return false;
    const int px = x - m_x;
    const int py = y - m_y;
    // The bounds are computed afresh rather than taken as last reported.
    if (m_infoButton && m_infoButton->enabled() && m_infoButton->getBounding()->inside(px, py)) {
        JigsawCanvas::playClick();
        code = kHitInfo;
        return true;
    }
    if (px >= 0 && py >= 0 && px < kWidth && py < kBoxHeight + 4) {
        JigsawCanvas::playClick();
        code = kHitPicture;
        return true;
    }
    return false;
}

bool ThumbnailSprite::mouseMove(int x, int y, int& code) {
    if (!visible()) return false;
    // Leaving the button's hover look must repaint it.
    if (m_infoButton && m_infoButton->getFrame() != 0) addToBounding();
    const int px = x - m_x;
    const int py = y - m_y;
    if (m_infoButton && m_infoButton->onMouseMove(px, py)) {
        code = kHitInfo;
        addToBounding();
        return true;
    }
    if (px >= 0 && py >= 0 && px < kWidth && py < kBoxHeight + 4) {
        code = kHitPicture;
        return true;
    }
    return false;
}

window::Image* ThumbnailSprite::hold(window::Image* const& slot) {
    std::lock_guard<std::mutex> lock(s_imagesLock);
    if (slot) slot->addRef();
    return slot;
}

void ThumbnailSprite::replace(window::Image*& slot, window::Image* image) {
    if (image) image->addRef();
    window::Image* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_imagesLock);
        old = slot;
        slot = image;
    }
    if (old) old->release();
}

void ThumbnailSprite::setBadges(window::Image* done, window::Image* inProgress,
                                window::Image* info) {
    replace(s_done, done);
    replace(s_inProgress, inProgress);
    replace(s_info, info);
}

void ThumbnailSprite::setPlaceholder(window::Image* image) {
    replace(s_placeholder, image);
}

void ThumbnailSprite::setColors(const window::Color& text, const window::Color& normalFrame,
                                const window::Color& selectedFrame) {
    s_textColor.store(text.getRGB());
    s_normalFrameColor.store(normalFrame.getRGB());
    s_selectedFrameColor.store(selectedFrame.getRGB());
}

void ThumbnailSprite::setTextShadow(const window::Color* color) {
    if (color) s_textShadowColor.store(color->getRGB());
    s_textShadows.store(color != nullptr);
}

} // namespace jigsaw
