// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/jighandler/JigInfo.h"
#include "lang/String.h"
#include "sprite/AnimateSprite.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace sprite {
class ButtonSprite;
class User;
} // namespace sprite
namespace window {
class Color;
class Event;
class Font;
class FontMetrics;
class Graphics;
class Image;
} // namespace window

namespace jigsaw {

// One puzzle of the gallery: its thumbnail picture in a 124 x 92 box with a
// 2-pixel frame, the display name underneath, an information button in the
// bottom-right corner and a progress badge for a started or finished
// puzzle. It carries the puzzle file's record, through which the canvas
// reads the chosen puzzle's texts.
//
// Making one reads only the puzzle file's text records and the saved
// progress; the picture is decoded later, once, at about the size it is
// shown (readPicture) and put in place (setPicture). Until then, and for
// good when the picture cannot be read or decoded, the class-wide
// placeholder shows.
//
// Threads: made on the thread that selects a category (the gallery's
// reader, or the loading thread at the start) before the gallery puts it in
// its list. readPicture runs on the gallery's reader with no lock held,
// setPicture under the gallery's lock; drawSprite on the main task during
// the screen update; the mouse calls and setSelected on the input thread,
// under the gallery's lock. The picture is swapped under the sprite's image
// lock; the decoding state and the selection are atomics, since the main
// task reads them while drawing.
// The record and the progress state are written only by the constructor.
// The class-wide images are swapped under a lock of their own and held
// with a reference while drawn; the colours are atomics, set by the
// gallery at its construction before any thumbnail is drawn.
class ThumbnailSprite : public sprite::AnimateSprite {
public:
    // The box a picture is shown in, inside a 2-pixel frame.
    static constexpr int kBoxWidth = 124;
    static constexpr int kBoxHeight = 92;
    static constexpr int kWidth = kBoxWidth + 4;
    // The sprite is this much taller than the font's line.
    static constexpr int kExtraHeight = 99;
    // Progress states: the second byte of a saved-puzzle record.
    static constexpr int kStateInProgress = 1;
    static constexpr int kStateCompleted = 15;
    // What mouseDown and mouseMove report in code.
    static constexpr int kHitPicture = 0;
    static constexpr int kHitInfo = 1;

    // Reads the puzzle file folderPath/fileName and the saved progress
    // stored under "categoryName:fileName". Throws "Error Reading JIG Info"
    // for a file that is not a valid puzzle file, and passes on the
    // stream's exception when it cannot be opened.
    ThumbnailSprite(const lang::String& folderPath, const lang::String& categoryName,
                    const lang::String& fileName, sprite::User* user);
    ~ThumbnailSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "ThumbnailSprite"; }

    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also the info button at rest.
    bool atRest() override;

    // Decodes the thumbnail picture and puts it in place, once: readPicture,
    // then setPicture. A picture that cannot be read or decoded leaves the
    // placeholder for good, so that the gallery goes on with the next
    // thumbnail instead of trying this one again and again.
    void loadImage();
    // The picture as it is shown: decoded for the box, a larger one reduced
    // while it is read and cut to the box. A new image, or null when it
    // cannot be read or decoded. It changes nothing of the sprite, so that
    // it may run while the sprite is drawn and used elsewhere. abandon is
    // asked as the picture's rows come: true gives the reading up (null).
    window::Image* readPicture(const std::function<bool()>& abandon = {}) const;
    // Puts a picture from readPicture in place of the placeholder; null
    // keeps the placeholder for good.
    void setPicture(window::Image* picture);
    // Marks the picture as being read; false when it is not waiting for
    // that, so that of several readers only one reads it.
    bool startReading();
    // A reading given up before it ended: the picture waits to be read
    // again, rather than keeping the placeholder for good.
    void readingAbandoned();
    bool isImageLoaded() const { return m_imageState.load() == ImageLoaded; }
    // Whether the picture has yet to be tried: not yet read, or being read.
    bool needsImage() const {
        const uint8_t state = m_imageState.load();
        return state == ImagePending || state == ImageReading;
    }

    int getState() const { return m_state; }
    lang::String* getName() { return &m_info.name; }
    lang::String* getDescription() { return &m_info.description; }
    lang::String* getPackName() { return &m_info.packName; }
    lang::String* getPackId() { return &m_info.packId; }
    bool getDesktopPictureAllowed() const { return m_info.desktopPictureAllowed != 0; }
    lang::String* getFileName() { return &m_fileName; }
    const lang::String& getFilePath() const { return m_filePath; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected.load(); }

    // The event's position is taken in the coordinates of the thumbnail's
    // container. code: kHitInfo for the information button, kHitPicture
    // for the picture area.
    bool mouseDown(window::Event* e, int& code);
    bool mouseMove(window::Event* e, int& code);
    bool mouseDown(int x, int y, int& code);
    bool mouseMove(int x, int y, int& code);

    // The information button, in the thumbnail's own coordinates; null
    // when no button image was set.
    sprite::ButtonSprite* infoButton() const { return m_infoButton; }
    int getFontHeight() const { return m_fontHeight; }

    // Each replaces class-wide images, taking a reference to the new ones
    // and releasing the old ones; null is allowed. They must be set before
    // the first thumbnail is made.
    static void setBadges(window::Image* done, window::Image* inProgress, window::Image* info);
    static void setPlaceholder(window::Image* image);
    static void setColors(const window::Color& text, const window::Color& normalFrame,
                          const window::Color& selectedFrame);
    // Null turns the names' shadow off; a colour turns it on in that colour.
    static void setTextShadow(const window::Color* color);

    // 0xAARRGGBB.
    static uint32_t textColor() { return s_textColor.load(); }
    static uint32_t normalFrameColor() { return s_normalFrameColor.load(); }
    static uint32_t selectedFrameColor() { return s_selectedFrameColor.load(); }
    static uint32_t textShadowColor() { return s_textShadowColor.load(); }
    static bool textShadows() { return s_textShadows.load(); }
    // The font of the names: 12-point plain interface face.
    static window::Font& font();

private:
    enum ImageState : uint8_t { ImagePending, ImageReading, ImageLoaded, ImageFailed };

    // The second byte of a saved record of versions 4 to 6, -1 when the
    // record has no second byte, 0 without a record.
    static int readState(sprite::User* user, const lang::String& key);
    // The class-wide image with a reference for the caller, or null.
    static window::Image* hold(window::Image* const& slot);
    static void replace(window::Image*& slot, window::Image* image);

    jighandler::JigInfo m_info;
    lang::String m_fileName;
    lang::String m_filePath;
    std::atomic<uint8_t> m_imageState{ImagePending};
    sprite::ButtonSprite* m_infoButton = nullptr;
    window::FontMetrics* m_metrics = nullptr;
    std::atomic<bool> m_selected{false};
    int32_t m_state = 0;
    int32_t m_fontHeight = 0;

    static std::atomic<uint32_t> s_normalFrameColor;
    static std::atomic<uint32_t> s_selectedFrameColor;
    static std::atomic<uint32_t> s_textColor;
    static std::atomic<uint32_t> s_textShadowColor;
    static std::atomic<bool> s_textShadows;
    static window::Image* s_placeholder;
    static window::Image* s_done;
    static window::Image* s_inProgress;
    static window::Image* s_info;
};

} // namespace jigsaw
