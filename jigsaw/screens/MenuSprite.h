// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"

#include <atomic>
#include <cstdint>

namespace lang {
class IntArray;
}
namespace sprite {
class AnimateSprite;
class ButtonSprite;
} // namespace sprite
namespace window {
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

// The in-game menu: a tab at the bottom edge of the canvas; a click on it
// slides a column of six items up into view (gallery, options, save, edges
// only, reference picture, quit, from the top) and a second click slides it
// back down. mouseDown answers the item number, -1 to open, -2 to close,
// -100 for an unavailable item; the canvas acts on them.
//
// Threads: the canvas calls expand, collapse, positionAtBottom, setItem and
// setDestination under its monitor, and the render thread runs nextFrame
// under it too, which so guards the glide fields. The mouse handlers run on
// the input thread; they change only the buttons' states and read
// expanded, an atomic.
class MenuSprite : public sprite::FancyContainer {
public:
    static constexpr int kResultOpen = -1;
    static constexpr int kResultClose = -2;
    static constexpr int kResultUnavailable = -100;
    static constexpr int kItemCount = 6;
    // The frames of the state icons of items 3 and 4.
    static constexpr int kIconOff = 0;
    static constexpr int kIconOn = 1;
    static constexpr int kIconUnavailable = 2;

    // The data file's images and integers, and the canvas's height.
    MenuSprite(window::ImageArray& images, lang::IntArray& ints, int canvasHeight);
    ~MenuSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "MenuSprite"; }

    // One glide step, then the container's frame.
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also no glide under way.
    bool atRest() override;

    // Puts the menu closed at the bottom of a canvas h high at once, ending
    // any glide.
    void positionAtBottom(int h);
    // Glides open over 8 frames.
    void expand();
    // Glides closed over 8 frames while shown; always clears expanded.
    void collapse();
    // A new destination replaces the glide; the current one leaves it be.
    void setDestination(int x, int y, int frames);
    // Shows frame (kIconOff, kIconOn, kIconUnavailable) of the state icon of
    // item 3 or 4; other items have none. The last argument is not used.
    void setItem(int item, int frame, unsigned char unused = 0);

    int mouseDown(window::Event* e);
    // Whether the pointer is over an item or the tab.
    bool mouseMove(window::Event* e);

    // --- Read-only views for the canvas and tests ---
    bool isExpanded() const { return m_expanded.load(std::memory_order_acquire); }
    // Frames left of the glide.
    int glideFrames() const { return m_slideFrames; }
    int getOpenY() const { return m_openY; }
    int getClosedY() const { return m_closedY; }
    sprite::ButtonSprite* tab() const { return m_tab; }
    sprite::ButtonSprite* openMark() const { return m_openMark; }
    sprite::ButtonSprite* closeMark() const { return m_closeMark; }
    // Item 1 to 6.
    sprite::ButtonSprite* item(int k) const { return m_items[k - 1]; }
    // Null but for items 3 and 4.
    sprite::AnimateSprite* icon(int k) const { return m_icons[k - 1]; }

private:
    // Whether item k (1 to 6) is marked unavailable.
    bool unavailable(int k) const;
    // The open or close mark, whichever is shown; null when neither is.
    sprite::ButtonSprite* shownMark() const;

    sprite::ButtonSprite* m_tab = nullptr;
    sprite::ButtonSprite* m_openMark = nullptr;
    sprite::ButtonSprite* m_closeMark = nullptr;
    sprite::ButtonSprite* m_items[kItemCount] = {};
    sprite::AnimateSprite* m_icons[kItemCount] = {};
    std::atomic<bool> m_expanded{false};
    int32_t m_baseX = 0;
    int32_t m_closedY = 0;
    int32_t m_openX = 0;
    int32_t m_openY = 0;
    int32_t m_yOffset = 0;
    int32_t m_slideFrames = 0;
    int32_t m_slideX = 0;
    int32_t m_slideY = 0;
};

} // namespace jigsaw
