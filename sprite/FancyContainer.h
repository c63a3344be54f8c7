// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"
#include "util/Region.h"
#include "util/Vector.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace window {
class Color;
}

namespace sprite {

// Handed to setData by data-driven screens; it carries nothing.
class DataLoader;

// A sprite holding child sprites in its own coordinates and drawing them,
// first child at the bottom, inside its own rectangle. Containers nest.
//
// A frame steps only the children that are awake (SpriteBase): those that
// changed, animate or were added since they last came to rest, in list
// order, so that a table at rest costs nothing per piece.
//
// Threads: children are added and removed on the input thread and the main
// task while the render thread steps them. The monitor of m_children
// (recursive) guards the list, m_localDirty, which refresh marks on any
// thread and nextFrame on the render thread, and the children to step and
// their places; it comes after the canvas and dirty-region locks and before
// any sprite's dirty lock, so refresh may run under it. Children woken on
// any thread are queued under m_wokenLock, a leaf. Drawing runs on the main
// task only; m_redrawArea belongs to it and is set under the child-list
// lock.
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
    // Also no child awake and no fade.
    bool atRest() override;
    void childWoke(SpriteBase& child) override;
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
    // As add(child) for each of children in turn (a child already present
    // moves to the top), in one pass over the list.
    void addAll(const std::vector<SpriteBase*>& children);
    // As remove(child) for each of children, in one pass over the list.
    void removeAll(const std::vector<SpriteBase*>& children);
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
    // Under the child-list lock: child came into the list, or left it.
    void takeIn(SpriteBase& child);
    void letGo(SpriteBase& child);
    // Under the child-list lock: the list changed.
    void listChanged();
    // Under the child-list lock: the children's places in the list, -1 for
    // one that is not there.
    int placeOf(SpriteBase* child);
    // Under the child-list lock: steps the children that are awake, as
    // nextFrame describes; answers whether any reported an area inside
    // bounds.
    bool stepChildren(int time, const util::RectangleNM& bounds, util::RectangleNM& rect,
                      util::Region& childRegion);
    // Puts the children due (place, child) in list order.
    void inPlaceOrder(std::vector<std::pair<int, SpriteBase*>>& due);
    // Takes the woken children over.
    void takeWoken(std::vector<SpriteBase*>& into);
    // Replaces the list by order, whose entries are all children.
    void reorder(const std::vector<SpriteBase*>& order);
    void drawCached(window::Graphics& g);
    // The background over the part of (0, 0, width, height) in area, local.
    void fillBackground(window::Graphics& g, util::Region& area);
    // Calls drawChildSprites under the child-list lock, with region as
    // the area meetsRedrawArea answers for.
    void drawChildrenIn(window::Graphics* g, util::Region* region);

    // The area of the drawChildSprites call in progress, local; null
    // outside one.
    util::Region* m_redrawArea = nullptr;
    // The children to step in the next frame. No references: an entry is
    // only ever looked up in m_places before it is used.
    std::vector<SpriteBase*> m_awake;
    // Each child's place in the list, made afresh after the list changed:
    // a table open to every frame's thousand look-ups, of a power of two
    // slots at least twice the children, probed onwards from the address's
    // hash; a null entry ends a probe.
    std::vector<std::pair<const lang::Object*, int>> m_places;
    int m_placesShift = 64;
    // The awake children by place, when most of them are (put in order by
    // place without sorting); empty between frames.
    std::vector<SpriteBase*> m_byPlace;
    bool m_placesValid = false;
    uint32_t m_listChanges = 0;
    // Children woken since the last frame, as m_awake; m_wokenLock.
    std::mutex m_wokenLock;
    std::vector<SpriteBase*> m_woken;
    std::atomic<bool> m_wokenPending{false};
};

} // namespace sprite
