// SPDX-License-Identifier: MIT
#include "jigsaw/screens/MenuSprite.h"

#include "jigsaw/JigsawCanvas.h"
#include "lang/IntArray.h"
#include "platform/Shims.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "window/Event.h"
#include "window/ImageArray.h"

namespace jigsaw {

namespace {

// Images of the data file.
constexpr int kTabImage = 0;
constexpr int kCloseMarkImage = 1;
constexpr int kOpenMarkImage = 2;
constexpr int kItemImage = 3;
// Integers of the data file.
constexpr int kBaseXInt = 0;
constexpr int kYOffsetInt = 1;
// Each mark takes two integers, x then y: the open mark's at 2 and 3, the close mark's at 4 and 5.
constexpr int kOpenMarkXInt = 2;
constexpr int kCloseMarkXInt = 4;
// The number of rows in the item image's strip of cells.
constexpr int kItemRowsInt = 6;

constexpr int kGlideFrames = 8;

// The items from the top, each with the image of its icon; the icons of
// items 3 and 4 are strips of three frames that tell their state.
struct ItemLayout {
    int item;
    int iconImage;
    bool stateIcon;
};
// Rows run from the top down; the item field is the number mouseDown answers and the index (minus
// one) into m_items and m_icons, so the second row is item 1 with icon image 4.
constexpr ItemLayout kLayout[MenuSprite::kItemCount] = {
    {5, 8, false}, {1, 4, false}, {2, 5, false}, {3, 6, true}, {4, 7, true}, {6, 9, false},
};

// One column of cells: hover 1, normal 0, no others.
sprite::ButtonSprite* makeButton(window::Image* strip, int rows) {
    return new sprite::ButtonSprite(strip, 1, rows, 1, 0, -1, -1, -1);
}

} // namespace

MenuSprite::MenuSprite(window::ImageArray& images, lang::IntArray& ints, int canvasHeight) {
    m_tab = makeButton(images[kTabImage], 2);
    m_tab->setPosition(2, 0);
    m_tab->show(true);
    add(m_tab);
    m_openMark = makeButton(images[kOpenMarkImage], 2);
    m_openMark->setPosition(ints[kOpenMarkXInt], ints[kOpenMarkXInt + 1]);
    m_openMark->setState(sprite::ButtonSprite::NORMAL);
    add(m_openMark);
    m_closeMark = makeButton(images[kCloseMarkImage], 2);
    m_closeMark->setPosition(ints[kCloseMarkXInt], ints[kCloseMarkXInt + 1]);
    add(m_closeMark);

    // Items stack below the tab. For example, a tab 20 high and items 30 high put the items at y =
    // 20, 50, …, 170, giving a total height of 200. All items share one image, so the width from
    // the last one serves for all.
    int y = m_tab->getHeight();
    int width = 0;
    for (const ItemLayout& layout : kLayout) {
        sprite::ButtonSprite* item = makeButton(images[kItemImage], ints[kItemRowsInt]);
        item->setPosition(0, y);
        item->enable(true);
        add(item);
        // The constructor's own reference to an item or icon is dropped right after add, unlike
        // the tab and marks, which the destructor releases. m_items and m_icons therefore hold no
        // reference of their own.
        item->release();
        m_items[layout.item - 1] = item;
        sprite::Sprite* icon = nullptr;
        if (layout.stateIcon) {
            auto* strip = new sprite::AnimateSprite(images[layout.iconImage], 1, 3);
            // State icons start on the off frame until setItem changes them.
            strip->setFrame(kIconOff);
            m_icons[layout.item - 1] = strip;
            icon = strip;
        } else {
            icon = new sprite::Sprite();
            icon->setImage(images[layout.iconImage]);
        }
        // The icon sits at the same origin as its item and is added after it, so it lies above the
        // item.
        icon->setPosition(0, y);
        add(icon);
        icon->release();
        y += item->getHeight();
        width = item->getWidth();
    }
    setSize(width, y);
    m_baseX = ints[kBaseXInt];
    m_yOffset = ints[kYOffsetInt];
    // This must come last, because positionAtBottom uses the height set just above and the tab's
    // height.
    positionAtBottom(canvasHeight);
}

MenuSprite::~MenuSprite() {
    m_tab->release();
    m_openMark->release();
    m_closeMark->release();
}

bool MenuSprite::typeof(const char* name) const {
    return strcmpi(name, type()) == 0 || FancyContainer::typeof(name);
}

void MenuSprite::positionAtBottom(int h) {
    m_expanded.store(false, std::memory_order_release);
    // For example, with h = 480 and an offset of -20, the closed menu's top sits at y = 460.
    m_closedY = h + m_yOffset;
    // A glide towards the bottom of an earlier size would end below this
    // canvas, and marks left open would take a click to close before the
    // next one opens: the menu rests here, closed.
    m_slideFrames = 0;
    m_slideX = m_baseX;
    m_slideY = m_closedY;
    setPosition(m_baseX, m_closedY);
    m_openX = m_baseX;
    // The open place puts the menu's bottom where the tab's bottom was while closed. For example,
    // 460 + 20 - 200 = 280.
    m_openY = m_closedY + m_tab->getHeight() - m_height;
    m_tab->setState(sprite::ButtonSprite::NORMAL);
    m_closeMark->show(false);
    m_openMark->setState(sprite::ButtonSprite::NORMAL);
}

void MenuSprite::expand() {
    // Unlike collapse, this starts the glide even while the menu is hidden.
    setDestination(m_openX, m_openY, kGlideFrames);
    m_tab->setState(sprite::ButtonSprite::NORMAL);
    m_closeMark->setState(sprite::ButtonSprite::NORMAL);
    m_openMark->show(false);
    m_expanded.store(true, std::memory_order_release);
}

void MenuSprite::collapse() {
    // A hidden menu only has its flag cleared; its place and marks stay as they were.
    if (visible()) {
        setDestination(m_baseX, m_closedY, kGlideFrames);
        m_tab->setState(sprite::ButtonSprite::NORMAL);
        m_closeMark->show(false);
        m_openMark->setState(sprite::ButtonSprite::NORMAL);
    }
    // The release store pairs with the acquire load in isExpanded, which the input thread reads.
    m_expanded.store(false, std::memory_order_release);
}

void MenuSprite::setDestination(int x, int y, int frames) {
    // Asking for the same destination again leaves the glide's remaining frames untouched, so a
    // second request does not restart the count at 8.
    if (x == m_slideX && y == m_slideY) return;
    m_slideX = x;
    m_slideY = y;
    m_slideFrames = frames;
    wake();
}

bool MenuSprite::atRest() {
    return m_slideFrames <= 0 && FancyContainer::atRest();
}

bool MenuSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_slideFrames > 0) {
        // Each step covers 1/frames of the distance still left, so the step with one frame left
        // lands exactly on the target. For example, from y 460 to 280 over 8 frames, the first
        // step moves -180/8 = -22 pixels, to 438.
        setPosition(m_x + (m_slideX - m_x) / m_slideFrames, m_y + (m_slideY - m_y) / m_slideFrames);
        --m_slideFrames;
    }
    return FancyContainer::nextFrame(time, rect, region);
}

void MenuSprite::setItem(int item, int frame, unsigned char) {
    // Item numbers outside 1 to 6 are ignored, as are items without a state icon.
    if (item < 1 || item > kItemCount) return;
    if (sprite::AnimateSprite* icon = m_icons[item - 1]) icon->setFrame(frame);
}

bool MenuSprite::unavailable(int k) const {
    // k is not checked; callers pass 1 to 6.
    const sprite::AnimateSprite* icon = m_icons[k - 1];
    return icon && icon->getFrame() == kIconUnavailable;
}

sprite::ButtonSprite* MenuSprite::shownMark() const {
    // When both marks are visible, the open mark is returned.
    if (m_openMark->visible()) return m_openMark;
    if (m_closeMark->visible()) return m_closeMark;
    return nullptr;
}

// Checks run in order: the marks, then the tab, then the items; the first hit answers. An
// unavailable item answers without the click sound.
int MenuSprite::mouseDown(window::Event* e) {
    if (!visible()) return 0;
    const int x = e->x - getX();
    const int y = e->y - getY();
    // The marks are tested against their bounding rectangles, while the tab and items use
    // hittestImage.
    if (m_openMark->visible() && m_openMark->getBounding()->inside(x, y)) {
        JigsawCanvas::playClick();
        return kResultOpen;
    }
    if (m_closeMark->visible() && m_closeMark->getBounding()->inside(x, y)) {
        JigsawCanvas::playClick();
        return kResultClose;
    }
    if (m_tab->hittestImage(x, y)) {
        JigsawCanvas::playClick();
        // A click on the tab toggles the menu according to the expanded flag.
        return isExpanded() ? kResultClose : kResultOpen;
    }
    for (int k = 1; k <= kItemCount; ++k) {
        if (!m_items[k - 1]->hittestImage(x, y)) continue;
        if (unavailable(k)) return kResultUnavailable;
        JigsawCanvas::playClick();
        return k;
    }
    return 0;
}

bool MenuSprite::mouseMove(window::Event* e) {
    if (!visible()) return false;
    const int x = e->x - getX();
    const int y = e->y - getY();
    bool itemHovered = false;
    // Only the first enabled, available item under the pointer highlights; every other enabled
    // item is set back to normal.
    for (int k = 1; k <= kItemCount; ++k) {
        sprite::ButtonSprite* item = m_items[k - 1];
        if (!item->enabled()) continue;
        // An unavailable item never highlights, also when it was hovered
        // as it became unavailable.
        if (!itemHovered && !unavailable(k) && item->hittestImage(x, y)) {
            item->setState(sprite::ButtonSprite::HOVER);
            itemHovered = true;
        } else {
            item->setState(sprite::ButtonSprite::NORMAL);
        }
    }
    sprite::ButtonSprite* mark = shownMark();
    // The tab highlights only when no item does, and the shown mark copies the tab's state.
    const bool overTab = !itemHovered && m_tab->hittestImage(x, y);
    const int state = overTab ? sprite::ButtonSprite::HOVER : sprite::ButtonSprite::NORMAL;
    m_tab->setState(state);
    if (mark) mark->setState(state);
    return overTab || itemHovered;
}

} // namespace jigsaw
