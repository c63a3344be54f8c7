// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "sprite/Sprite.h"
#include "window/Color.h"

#include <cstdint>
#include <optional>

namespace window {
class Component;
}

namespace sprite {

// Fills a box of its own size with an image repeated on a grid, or with a
// plain colour when it has no image. The first tile sits at (offX, offY)
// from the box's corner (either may be negative) and tiles are gapX and
// gapY apart; the box clips them. The image never changes the box's size.
//
// Threads: as Sprite; the tile values and the colour are plain fields.
class TiledSprite : public Sprite {
public:
    TiledSprite();
    // A null img fills with the colour.
    TiledSprite(int w, int h, window::Image* img, int offX, int offY, int gapX, int gapY);

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also no fade under way.
    bool atRest() override;
    Sprite* copy() override;
    void setImage(window::Image* img) override;

    virtual void setColor(const window::Color& c);
    virtual void setGap(int gx, int gy);
    virtual void setOffset(int ox, int oy);
    virtual void setSize(int w, int h);

    // 0 while no image is set.
    int getImageHeight();

    // What the sprite's drawing depends on, for a caller that keeps the
    // pixels it drew: equal looks draw the same pixels, as long as the
    // caller holds the earlier look's image, so that no other image can
    // come to its address. The image comes with a reference for the
    // caller. None while the sprite is drawn with colour parameters, a clip
    // or an exclusion, or fades.
    struct Look {
        bool visible = false;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t offX = 0;
        int32_t offY = 0;
        int32_t gapX = 0;
        int32_t gapY = 0;
        unsigned int color = 0;
        // The tile, or null for the colour alone.
        window::Image* image = nullptr;
        // An unloaded tile draws nothing.
        bool imageValid = false;
        bool operator==(const Look&) const = default;
    };
    std::optional<Look> look();

    using Sprite::copy;
    // The colour and the fade stay behind.
    void copy(TiledSprite& target);

    bool typeof(const char* name) const override;

    class TiledSpriteClass : public lang::Class {
    public:
        TiledSpriteClass() : lang::Class("TiledSprite") {}
        lang::Object* newInstance() override { return new TiledSprite(); }
    };

protected:
    window::Color m_color;
    int32_t m_offX = 0;
    int32_t m_offY = 0;
    int32_t m_gapX = 0;
    int32_t m_gapY = 0;
    // An alpha fade that nothing starts yet: target balance, frames left, and
    // who hears of its end (neither pointer is referenced).
    int32_t m_fadeAlpha = 0;
    int32_t m_fadeSteps = 0;
    window::Component* m_fadeNotify = nullptr;
    lang::Object* m_fadeNotifyArg = nullptr;
};

} // namespace sprite
