// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "sprite/SpriteBase.h"
#include "sprite/SpriteHolder.h"
#include "util/RectangleNM.h"

#include <atomic>
#include <mutex>

namespace window {
class Component;
class FancyHelper;
class Image;
} // namespace window

namespace sprite {

// A sprite with a position, an optional image, visibility, optional clip and
// exclude rectangles, optional colour parameters and a dirty rectangle of
// its own.
//
// Threads: setters run on any thread (loading, input, main task, render).
// m_dirtyRect and m_dirty are guarded by m_dirtyRect's monitor, the last
// lock of the engine's order (canvas, dirty region, child list, sprite);
// nextFrame and addToBounding(RectangleNM&) take nothing else. The image
// pointer is swapped and read under m_imageLock, a leaf lock held only for
// that, so that a setImage on another thread cannot free the image while
// the main task draws it. Position, size and flags are plain fields.
//
// A sprite may hold a part that it steps and draws itself (a button on a
// thumbnail): the part's wake wakes the sprite.
class Sprite : public SpriteBase, public SpriteHolder {
public:
    Sprite();
    ~Sprite() override;

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    void setPosition(int x, int y) override;
    void forcePosition(int x, int y) override;
    void movePosition(int dx, int dy) override;
    void show(bool v) override;
    // No marks to hand over, the visibility latched and nothing to unload.
    bool atRest() override;
    void childWoke(SpriteBase& part) override;
    bool hittest(int px, int py) override;
    util::RectangleNM* getBounding() override;
    bool visible() override;
    int getX() override;
    int getY() override;

    virtual int getWidth();
    virtual int getHeight();
    virtual void setScale(int s);
    // A new sprite of the same class carrying this one's state.
    virtual Sprite* copy();
    virtual void setClip(util::RectangleNM* r);
    // The clip rectangle with a reference for the caller, or null.
    virtual util::RectangleNM* getClip();
    virtual void setExclude(util::RectangleNM* r);
    virtual bool preloadImage(window::Component& component);
    virtual void waitForImage(window::Component& component);
    virtual void setImage(window::Image* img);
    // Looks from the image's edge in direction 'T', 'B', 'L' or 'R' along
    // the column or row through (x, y) for the first pixel whose alpha is at
    // least alpha, and moves x or y onto it.
    virtual bool findOpaquePixel(int& x, int& y, char direction, int alpha);
    virtual bool hittestImage(int px, int py);
    virtual void setColorBalance(int alpha, int red, int green, int blue);
    virtual void setShadowOffset(int dx, int dy, bool on);
    virtual int getAlpha();
    virtual void unloadImage();
    virtual bool reloadImage();
    // Marks the current area, while shown.
    virtual void addToBounding();
    virtual void addToBounding(util::RectangleNM& r);

    // The parameters may be changed through the answer, which a frame step
    // reads: the sprite wakes.
    window::FancyHelper* getFancy();
    // Writes this sprite's state into a freshly made target.
    void copy(Sprite& target);
    // Grows target to hold r; an r without area changes nothing.
    static void addToRect(util::RectangleNM& target, const util::RectangleNM& r);

    bool typeof(const char* name) const override;
    static const char* type() { return "Sprite"; }

    class SpriteClass : public lang::Class {
    public:
        SpriteClass() : lang::Class("Sprite") {}
        lang::Object* newInstance() override { return new Sprite(); }
    };

protected:
    // The area addToBounding() would mark now, into r; false when it would
    // mark none.
    bool boundingToMark(util::RectangleNM& r);
    // The image with a reference for the caller, or null.
    window::Image* holdImage();
    // Puts img (referenced) in the image's place and answers the image it
    // replaces, whose reference passes to the caller; marks nothing.
    window::Image* exchangeImage(window::Image* img);
    // A sub-context of g cut to the clip and exclude rectangles, or null
    // when the sprite has neither; the caller disposes of and releases it.
    window::Graphics* clippedContext(window::Graphics& g);

    window::Image* m_image = nullptr;
    util::RectangleNM* m_clip = nullptr;
    util::RectangleNM* m_exclude = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_scale = 0;
    // -1 in either means the sprite has no extent.
    int32_t m_width = 0;
    int32_t m_height = 0;
    util::RectangleNM m_bounding;
    window::FancyHelper* m_fancy = nullptr;
    // Visibility as of the last frame; drawing follows this one, so a sprite
    // never paints where no dirty area was reported.
    bool m_visibleNow = true;
    bool m_shown = true;
    bool m_unloadPending = false;
    std::atomic<bool> m_dirty{false};
    util::RectangleNM m_dirtyRect;

private:
    std::mutex m_imageLock;
};

} // namespace sprite
