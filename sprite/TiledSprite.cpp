// SPDX-License-Identifier: MIT
#include "sprite/TiledSprite.h"

#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "window/Component.h"
#include "window/Event.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <cstdint>

namespace sprite {

// Enters "TiledSprite" into the class registry for the program's whole run.
static TiledSprite::TiledSpriteClass s_CLASS;

TiledSprite::TiledSprite() = default;

TiledSprite::TiledSprite(int w, int h, window::Image* img, int offX, int offY, int gapX, int gapY)
    : m_offX(offX), m_offY(offY), m_gapX(gapX), m_gapY(gapY) {
    m_width = w;
    m_height = h;
    setImage(img);
}

bool TiledSprite::typeof(const char* name) const {
    return strcmpi(name, "TiledSprite") == 0 || Sprite::typeof(name);
}

bool TiledSprite::init(window::ImageArray& images, lang::IntArray& ints) {
    // Data files come from outside: a list too short for its layout is
    // refused rather than read past its end.
    int k;
    if (images.length > 0) {
        if (ints.length < 4) return false;
        setImage(images[0]);
        setPosition(ints[0], ints[1]);
        k = 2;
    } else {
        if (ints.length < 7) return false;
        m_color = window::Color(ints[0], ints[1], ints[2]);
        setPosition(ints[3], ints[4]);
        k = 5;
    }
    m_width = ints[k];
    m_height = ints[k + 1];
    if (ints.length >= k + 4) {
        m_offX = ints[k + 2];
        m_offY = ints[k + 3];
    }
    if (ints.length >= k + 6) {
        m_gapX = ints[k + 4];
        m_gapY = ints[k + 5];
    }
    return true;
}

void TiledSprite::setImage(window::Image* img) {
    // The box is the sprite's own, whatever the tile's size, so one mark
    // covers the change.
    addToBounding();
    window::Image* old = exchangeImage(img);
    // A drawing main task holds its own reference, so this may not be the
    // last one.
    if (old) old->release();
}

void TiledSprite::setColor(const window::Color& c) {
    addToBounding();
    m_color = c;
}

void TiledSprite::setGap(int gx, int gy) {
    addToBounding();
    m_gapX = gx;
    m_gapY = gy;
}

void TiledSprite::setOffset(int ox, int oy) {
    addToBounding();
    m_offX = ox;
    m_offY = oy;
}

void TiledSprite::setSize(int w, int h) {
    addToBounding();
    m_width = w;
    m_height = h;
    addToBounding();
}

int TiledSprite::getImageHeight() {
    lang::TRelease<window::Image> image(holdImage());
    return image ? image->getHeight() : 0;
}

void TiledSprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    lang::TRelease<window::Image> image(holdImage());
    if (!image) {
        util::RectangleNM area(m_x, m_y, m_width, m_height);
        if (m_clip) area.intersect(*m_clip);
        g.setColor(m_color);
        if (area.width > 0 && area.height > 0) g.fillRectInClip(area.x, area.y, area.width, area.height);
        return;
    }
    window::Graphics* target = g.create();
    target->clipRect(m_x, m_y, m_width, m_height);
    if (m_clip) target->clipRect(m_clip->x, m_clip->y, m_clip->width, m_clip->height);
    if (m_exclude)
        target->clipExclude(m_exclude->x, m_exclude->y, m_exclude->width, m_exclude->height);
    window::FancyHelper* compositor = m_fancy ? target->getFancyHelper() : nullptr;
    if (compositor) {
        image->setHasAlpha(true);
        compositor->setParameters(*m_fancy);
    }
    // 64 bits, so that a step past the box's far edge cannot overflow.
    const int64_t stepX = static_cast<int64_t>(image->getWidth()) + m_gapX;
    const int64_t stepY = static_cast<int64_t>(image->getHeight()) + m_gapY;
    for (int64_t tx = m_offX; tx < m_width; tx += stepX) {
        for (int64_t ty = m_offY; ty < m_height; ty += stepY) {
            target->drawImage(*image, static_cast<int>(m_x + tx), static_cast<int>(m_y + ty));
            // A step of 0 or less would never leave the box: that axis
            // then gets its one tile.
            if (stepY <= 0) break;
        }
        if (stepX <= 0) break;
    }
    if (compositor) compositor->resetParameters();
    target->dispose();
    target->release();
}

std::optional<TiledSprite::Look> TiledSprite::look() {
    if (m_fancy || m_clip || m_exclude || m_fadeSteps > 0) return std::nullopt;
    Look look;
    look.visible = m_visibleNow;
    look.x = m_x;
    look.y = m_y;
    look.width = m_width;
    look.height = m_height;
    look.offX = m_offX;
    look.offY = m_offY;
    look.gapX = m_gapX;
    look.gapY = m_gapY;
    look.color = m_color.getRGB();
    look.image = holdImage();
    look.imageValid = look.image && look.image->valid();
    return look;
}

bool TiledSprite::atRest() {
    return m_fadeSteps <= 0 && Sprite::atRest();
}

bool TiledSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_fadeSteps > 0) {
        const int cur = m_fancy ? m_fancy->getAlphaBalance() : m_fadeAlpha;
        if (m_fadeSteps == 1) {
            if (m_fancy) m_fancy->setAlphaBalance(m_fadeAlpha);
            m_fadeSteps = 0;
            if (m_fadeNotify) {
                // A record needs an argument; without one set, the sprite
                // stands in.
                lang::Object* arg = m_fadeNotifyArg ? m_fadeNotifyArg : this;
                auto* event = new window::Event(this, window::Event::ANIMATION_FINISHED, arg);
                m_fadeNotify->action(event);
                event->release();
            }
        } else {
            if (m_fancy) m_fancy->setAlphaBalance(cur + (m_fadeAlpha - cur) / m_fadeSteps);
            --m_fadeSteps;
        }
        addToBounding();
    }
    return Sprite::nextFrame(time, rect, region);
}

Sprite* TiledSprite::copy() {
    auto* target = new TiledSprite();
    copy(*target);
    return target;
}

void TiledSprite::copy(TiledSprite& target) {
    Sprite::copy(target);
    target.m_offX = m_offX;
    target.m_offY = m_offY;
    target.m_gapX = m_gapX;
    target.m_gapY = m_gapY;
}

} // namespace sprite
