// SPDX-License-Identifier: MIT
#include "sprite/Sprite.h"

#include "lang/IntArray.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "util/Region.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <cstdint>

namespace sprite {

// Enters "Sprite" into the class registry for the program's whole run.
static Sprite::SpriteClass s_CLASS;

namespace {

// Keeps slot's own rectangle: a null r releases and clears it, an existing rectangle is
// overwritten in place, and only an empty slot gets a new copy of r, so the caller's r is never
// adopted.
void copyRect(util::RectangleNM*& slot, const util::RectangleNM* r) {
    if (!r) {
        if (slot) slot->release();
        slot = nullptr;
    } else if (slot) {
        *slot = *r;
    } else {
        slot = new util::RectangleNM(r);
    }
}

// Keeps the top byte of a 32-bit pixel in place, so it compares directly against an alpha shifted
// left by 24.
uint32_t alphaWord(uint32_t argb) {
    return argb & 0xFF000000u;
}

} // namespace

Sprite::Sprite() = default;

// Releases each reference the sprite owns: the image held through exchangeImage, and the
// rectangles made by copyRect or copy.
Sprite::~Sprite() {
    if (m_clip) m_clip->release();
    if (m_exclude) m_exclude->release();
    if (m_image) m_image->release();
    if (m_fancy) m_fancy->release();
}

bool Sprite::typeof(const char* name) const {
    return strcmpi(name, "Sprite") == 0 || SpriteBase::typeof(name);
}

// With two or more images, the first is cloned and takes the second's alpha; setImage adds its own
// reference, so the local one is released straight after. Images past the second are ignored.
bool Sprite::init(window::ImageArray& images, lang::IntArray& ints) {
    if (images.length > 1) {
        window::Image* picture = images[0]->clone();
        picture->setAlpha(*static_cast<window::Image*>(images[1]));
        setImage(picture);
        picture->release();
    } else if (images.length == 1) {
        setImage(images[0]);
    }
    // Data files come from outside: a short list gives no position rather
    // than a read past its end.
    if (ints.length < 2) return false;
    setPosition(ints[0], ints[1]);
    return true;
}

window::Image* Sprite::holdImage() {
    // The reference is added under the same lock that exchangeImage takes, so setImage's later
    // release of the old image is never the last one while this caller uses it.
    std::lock_guard<std::mutex> lock(m_imageLock);
    if (m_image) m_image->addRef();
    return m_image;
}

// Follows m_visibleNow rather than m_shown, and draws through a reference that TRelease drops on
// return, so a setImage on another thread cannot free the image mid-draw.
void Sprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return;
    window::Graphics* created = clippedContext(g);
    window::Graphics& target = created ? *created : g;
    // With colour parameters and a compositor from the target, the image is marked as having alpha
    // and drawn with those parameters, which are reset afterwards; otherwise it is drawn plain.
    window::FancyHelper* compositor = m_fancy ? target.getFancyHelper() : nullptr;
    if (compositor) {
        image->setHasAlpha(true);
        compositor->setParameters(*m_fancy);
        target.drawImage(*image, m_x, m_y);
        compositor->resetParameters();
    } else {
        target.drawImage(*image, m_x, m_y);
    }
    if (created) {
        created->dispose();
        created->release();
    }
}

// Runs any pending unload and latches visibility, then hands over the dirty rectangle into region
// and rect and empties it. Answers false when nothing was marked since the last step.
bool Sprite::nextFrame(int, util::RectangleNM& rect, util::Region& region) {
    if (m_unloadPending) unloadImage();
    m_visibleNow = m_shown;
    if (!m_dirty) return false;
    // m_dirty is cleared under the monitor, so a mark made during this step either lands in this
    // handover or sets m_dirty again for the next one.
    lang::Lock lock(m_dirtyRect, lang::Lock::NoRef);
    m_dirty = false;
    region.addRect(&m_dirtyRect);
    addToRect(rect, m_dirtyRect);
    m_dirtyRect.reshape(0, 0, 0, 0);
    return true;
}

// Marks the old area, moves, then marks the new area so both are redrawn; an unchanged position
// marks nothing.
void Sprite::setPosition(int x, int y) {
    if (x == m_x && y == m_y) return;
    addToBounding();
    m_x = x;
    m_y = y;
    addToBounding();
}

// Moves without marking or waking, so this call reports neither area for redraw.
void Sprite::forcePosition(int x, int y) {
    m_x = x;
    m_y = y;
}

void Sprite::movePosition(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    addToBounding();
    m_x += dx;
    m_y += dy;
    addToBounding();
}

// When hiding, the first addToBounding marks the area and the second marks nothing, because
// boundingToMark refuses a hidden sprite; when showing, only the second marks.
void Sprite::show(bool v) {
    if (m_shown == v) return;
    addToBounding();
    m_shown = v;
    addToBounding();
    // Latched by the next step, also where nothing was marked.
    wake();
}

bool Sprite::atRest() {
    return !m_dirty && m_visibleNow == m_shown && !m_unloadPending;
}

void Sprite::childWoke(SpriteBase&) {
    wake();
}

// Tests against m_bounding as the last getBounding call left it; the box is not recomputed here.
bool Sprite::hittest(int px, int py) {
    return m_bounding.inside(px, py);
}

// Example: a 10 by 20 image at (5, 5) gives (5, 5, 10, 20), which is then cut to any clip. A width
// or height of -1 gives an empty box at the position.
util::RectangleNM* Sprite::getBounding() {
    if (m_width == -1 || m_height == -1) {
        m_bounding.reshape(m_x, m_y, 0, 0);
        return &m_bounding;
    }
    m_bounding.reshape(m_x, m_y, m_width, m_height);
    if (m_clip) m_bounding.intersect(*m_clip);
    return &m_bounding;
}

bool Sprite::visible() {
    return m_shown;
}

int Sprite::getX() {
    return m_x;
}

int Sprite::getY() {
    return m_y;
}

int Sprite::getWidth() {
    return m_width;
}

int Sprite::getHeight() {
    return m_height;
}

// Marks on both sides of the change, although getBounding here does not read m_scale.
void Sprite::setScale(int s) {
    addToBounding();
    m_scale = s;
    addToBounding();
}

Sprite* Sprite::copy() {
    auto* target = new Sprite();
    copy(*target);
    return target;
}

// Copies visibility, size, position, image, clip and exclude, but not scale, colour parameters or
// dirty state. target is expected fresh: its pointers are set without releasing what was there.
void Sprite::copy(Sprite& target) {
    target.m_visibleNow = m_visibleNow;
    target.m_shown = m_shown;
    target.m_width = m_width;
    target.m_height = m_height;
    window::Image* image = holdImage();
    {
        std::lock_guard<std::mutex> lock(target.m_imageLock);
        target.m_image = image;
    }
    target.m_x = m_x;
    target.m_y = m_y;
    if (m_clip) target.m_clip = new util::RectangleNM(m_clip);
    if (m_exclude) target.m_exclude = new util::RectangleNM(m_exclude);
}

void Sprite::setClip(util::RectangleNM* r) {
    addToBounding();
    copyRect(m_clip, r);
    addToBounding();
}

util::RectangleNM* Sprite::getClip() {
    if (m_clip) m_clip->addRef();
    return m_clip;
}

// Unlike setClip, marks nothing, since the exclude rectangle does not enter getBounding.
void Sprite::setExclude(util::RectangleNM* r) {
    copyRect(m_exclude, r);
}

// Nothing needs preloading here, so the image is always reported ready.
bool Sprite::preloadImage(window::Component&) {
    return true;
}

void Sprite::waitForImage(window::Component&) {}

// img is referenced before the lock is taken, and the old pointer comes back unreleased so the
// caller can drop it outside the lock.
window::Image* Sprite::exchangeImage(window::Image* img) {
    if (img) img->addRef();
    std::lock_guard<std::mutex> lock(m_imageLock);
    window::Image* old = m_image;
    m_image = img;
    return old;
}

window::Graphics* Sprite::clippedContext(window::Graphics& g) {
    if (!m_clip && !m_exclude) return nullptr;
    window::Graphics* created = g.create();
    if (m_clip) created->clipRect(m_clip->x, m_clip->y, m_clip->width, m_clip->height);
    if (m_exclude) created->clipExclude(m_exclude->x, m_exclude->y, m_exclude->width, m_exclude->height);
    return created;
}

// A null img clears the image but keeps the last width and height, so the bounding box keeps its
// size.
void Sprite::setImage(window::Image* img) {
    addToBounding();
    window::Image* old = exchangeImage(img);
    if (img) {
        m_width = img->getWidth();
        m_height = img->getHeight();
    }
    // A drawing main task holds its own reference, so this may not be the
    // last one.
    if (old) old->release();
    addToBounding();
}

// x and y are made relative to the sprite. The scan spans the buffer stride, which is the buffer
// width in bytes over four. Example: a sprite at (100, 50) with x = 103 and 'B' reads column 3
// from the last row upward; a hit at row 7 sets y to 57.
bool Sprite::findOpaquePixel(int& x, int& y, char direction, int alpha) {
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return false;
    auto* pixels = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    if (!pixels) return false;
    const int stride = image->getImageBufferWidth() / 4;
    const int rows = image->getHeight();
    const int lx = x - getX();
    const int ly = y - getY();
    // Example: alpha 128 needs a pixel top byte of 0x80 or more.
    const uint32_t least = static_cast<uint32_t>(alpha) << 24;
    auto at = [&](int col, int row) {
        // The 64-bit index keeps row times stride from overflowing int.
        return alphaWord(pixels[static_cast<int64_t>(row) * stride + col]);
    };
    switch (direction) {
    case 'T':
    case 'B':
        // Outside the buffer there is nothing to find.
        if (lx < 0 || lx >= stride) return false;
        for (int i = 0; i < rows; ++i) {
            const int row = direction == 'T' ? i : rows - 1 - i;
            if (at(lx, row) >= least) {
                y = getY() + row;
                return true;
            }
        }
        return false;
    case 'L':
    case 'R':
        if (ly < 0 || ly >= rows) return false;
        for (int i = 0; i < stride; ++i) {
            const int col = direction == 'L' ? i : stride - 1 - i;
            if (at(col, ly) >= least) {
                x = getX() + col;
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Any nonzero alpha counts as a hit. Points outside the image's width and height miss without
// reading the buffer.
bool Sprite::hittestImage(int px, int py) {
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return false;
    auto* pixels = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    const int lx = px - getX();
    const int ly = py - getY();
    if (!pixels || lx < 0 || ly < 0 || lx >= image->getWidth() || ly >= image->getHeight())
        return false;
    const int stride = image->getImageBufferWidth() / 4;
    return alphaWord(pixels[static_cast<int64_t>(ly) * stride + lx]) != 0;
}

// Created on first use and kept until destruction. Each call wakes the sprite, since the caller
// may change parameters that drawing reads.
window::FancyHelper* Sprite::getFancy() {
    if (!m_fancy) m_fancy = new window::FancyHelper();
    wake();
    return m_fancy;
}

// Wakes through getFancy, then marks the area so the recoloured sprite is redrawn.
void Sprite::setColorBalance(int alpha, int red, int green, int blue) {
    getFancy()->setColorBalance(alpha, red, green, blue);
    addToBounding();
}

// Wakes through getFancy but marks no area.
void Sprite::setShadowOffset(int dx, int dy, bool on) {
    getFancy()->setShadowOffset(dx, dy, on);
}

// Reading the alpha also creates the colour parameters if there are none, after which drawSprite
// draws through the compositor.
int Sprite::getAlpha() {
    return getFancy()->getAlphaBalance();
}

// Clears the pending flag, then flushes the image through a held reference. The pointer stays, so
// reloadImage can bring the data back.
void Sprite::unloadImage() {
    m_unloadPending = false;
    lang::TRelease<window::Image> image(holdImage());
    if (image) image->flush();
}

bool Sprite::reloadImage() {
    m_unloadPending = false;
    lang::TRelease<window::Image> image(holdImage());
    return image ? image->reload() : false;
}

void Sprite::addToBounding() {
    util::RectangleNM r;
    if (boundingToMark(r)) addToBounding(r);
}

// Refuses a hidden sprite, a box with no width, and a box lying wholly left of or above the
// origin.
bool Sprite::boundingToMark(util::RectangleNM& r) {
    if (!m_shown) return false;
    const util::RectangleNM* b = getBounding();
    // Only the width is tested: a zero-height area is still handed on.
    if (b->width <= 0 || b->x + b->width < 0 || b->y + b->height < 0) return false;
    r = *b;
    return true;
}

// The first mark after a handover replaces the dirty rectangle rather than growing it, because
// nextFrame leaves it at zero size.
void Sprite::addToBounding(util::RectangleNM& r) {
    {
        lang::Lock lock(m_dirtyRect, lang::Lock::NoRef);
        if (m_dirtyRect.width == 0)
            m_dirtyRect = r;
        else
            addToRect(m_dirtyRect, r);
        m_dirty = true;
    }
    // Outside the dirty lock, which comes after the holder's locks.
    wake();
}

// Example: target (0, 0, 0, 0) with r (5, 5, 10, 10) becomes r, while target (0, 0, 4, 4) is grown
// by add to cover both.
void Sprite::addToRect(util::RectangleNM& target, const util::RectangleNM& r) {
    if (r.width <= 0 || r.height <= 0) return;
    if (target.width == 0 || target.height == 0)
        target = r;
    else
        target.add(r);
}

} // namespace sprite
