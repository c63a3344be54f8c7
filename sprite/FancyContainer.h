// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"
#include "util/Region.h"
#include "util/Vector.h"

#include <cstdint>

namespace window {
class Color;
}

namespace sprite {

// Handed to setData by data-driven screens; it carries nothing.
class DataLoader;

// A sprite holding child sprites in its own coordinates and drawing them,
// first child at the bottom, inside its own rectangle. Containers nest.
//
// Threads: children are added and removed on the input thread and the main
// task while the render thread steps them. The monitor of m_children
// (recursive) guards the list and m_localDirty, which refresh marks on any
// thread and nextFrame on the render thread; it comes after the canvas and
// dirty-region locks and before any sprite's dirty lock, so refresh may run
// under it. Drawing runs on the main task only; m_redrawArea belongs to it
// and is set under the child-list lock.
class FancyContainer : public Sprite {
public:
    FancyContainer();
    FancyContainer(int w, int h);
    ~FancyContainer() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "FancyContainer"; }

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Passed on to every child; the container itself stays as it is.
    void setColorBalance(int alpha, int red, int green, int blue) override;

    virtual void setData(DataLoader& loader);
    virtual void reloadAll();
    virtual void unloadAll();
    // Nested containers are not descended into.
    virtual void setAnimateSpritesPaused(bool paused);
    // Called with the child-list lock held, g translated to the container's
    // corner and clipped to it; region is the area to repaint, local. An
    // override tests what it draws with meetsRedrawArea.
    virtual void drawChildSprites(window::Graphics* g, util::Region* region);

    // Each answers 1, or 0 for a child that is not a Sprite.
    int add(SpriteBase* child);
    // Puts child just above after, or at the bottom when after is null or
    // not a child.
    int add(SpriteBase* child, SpriteBase* after);
    int remove(SpriteBase* child);
    // No reference is added; null when out of range.
    SpriteBase* elementAt(int i);
    int getChildCount();
    void setSize(int w, int h);
    void setBGColor(const window::Color& color);
    void refresh();
    // r in local coordinates; marks also while the container is hidden.
    void refresh(util::RectangleNM& r);
    void setupImage();

    class FancyContainerClass : public lang::Class {
    public:
        FancyContainerClass() : lang::Class("FancyContainer") {}
        lang::Object* newInstance() override { return new FancyContainer(); }
    };

protected:
    // Inside drawChildSprites: whether r (local coordinates) shares a pixel
    // with the area being redrawn; for a child's bounding rectangle, or for
    // whatever else a pass draws (a shadow's rectangle). A few steps each
    // once the area has been asked about twice, so that every piece of a
    // table may be asked about in every pass of every frame.
    bool meetsRedrawArea(const util::RectangleNM& r) const {
        return m_redrawArea && m_redrawArea->inRegion(r);
    }
    // Inside drawChildSprites: whether child is there and its bounding
    // rectangle meets the area being redrawn.
    bool meetsRedrawArea(SpriteBase* child) const {
        return child && meetsRedrawArea(*child->getBounding());
    }

    uint32_t m_bgColor = 0;
    int32_t m_fadeStep = 20;
    bool m_hasBackground = false;
    util::Vector m_children{10};
    bool m_fadingIn = false;
    bool m_fadingOut = false;
    util::Region m_localDirty;
    bool m_cached = false;

private:
    void refreshChild(SpriteBase* child);
    void drawCached(window::Graphics& g);
    // The background over the part of (0, 0, width, height) in area, local.
    void fillBackground(window::Graphics& g, util::Region& area);
    // Calls drawChildSprites under the child-list lock, with region as
    // the area meetsRedrawArea answers for.
    void drawChildrenIn(window::Graphics* g, util::Region* region);

    // The area of the drawChildSprites call in progress, local; null
    // outside one.
    util::Region* m_redrawArea = nullptr;
};

} // namespace sprite
