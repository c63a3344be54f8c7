// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

#include <atomic>

namespace lang {
class IntArray;
}
namespace util {
class RectangleNM;
class Region;
} // namespace util
namespace window {
class Graphics;
class ImageArray;
} // namespace window

namespace sprite {

class SpriteHolder;

// The root of everything the canvas draws.
//
// The frame contract: setters never draw, they only mark the areas they
// change. Once per frame the render thread calls nextFrame, which unions
// the marked areas into rect (the caller's accumulator, only ever grown)
// and adds them to region, both in the parent's coordinates, and answers
// whether it reported anything. drawSprite then runs on the main task during
// the screen update, with g clipped to the dirty region. An override of
// nextFrame makes its own changes first and calls its base's nextFrame last.
//
// Rest: a frame at rest costs what animates, not what is on the table. A
// holder (a container, the canvas) asks each sprite it stepped whether it is
// now at rest (settle); one that is, it steps no more until the sprite wakes,
// which every change of what nextFrame reads does: a mark, a change of
// visibility, the start of an animation. A class whose nextFrame does work
// of its own overrides atRest too, and wakes when that work is set going.
//
// Threads: wake runs on whatever thread makes the change; settle on the
// holder's stepping thread, right after the step. m_awake is set by wake and
// cleared by settle, each with an exchange, so that a change made while a
// holder lets the sprite go is either seen by settle or comes with a wake.
class SpriteBase : public lang::Object {
public:
    SpriteBase() = default;
    SpriteBase(const SpriteBase&) = delete;
    SpriteBase& operator=(const SpriteBase&) = delete;

    virtual bool init(window::ImageArray& images, lang::IntArray& ints) = 0;
    virtual void drawSprite(window::Graphics& g) = 0;
    virtual void handleAction(lang::Object* source, const lang::String& command);
    virtual bool nextFrame(int time, util::RectangleNM& rect, util::Region& region);
    virtual void setPosition(int x, int y) = 0;
    virtual void forcePosition(int x, int y) = 0;
    virtual void movePosition(int dx, int dy) = 0;
    virtual void show(bool v) = 0;
    virtual bool hittest(int px, int py) = 0;
    virtual util::RectangleNM* getBounding() = 0;
    virtual bool visible() = 0;
    virtual int getX() = 0;
    virtual int getY() = 0;

    // Whether a frame step now would change nothing and report nothing;
    // never, unless the class says.
    virtual bool atRest();

    bool typeof(const char* name) const override;

    // Has the holder step this sprite in the next frame; the holder wakes
    // in its turn. Cheap while the sprite is awake already.
    void wake();
    // For the holder, right after a step: true when the holder may drop the
    // sprite from those it steps, for it is at rest and its next change
    // wakes it (or it has woken already); false when it is to be stepped
    // again in the next frame.
    bool settle();
    // For a holder taking the sprite in: awake, to be stepped in the next
    // frame whatever it was before.
    void stayAwake() { m_awake.store(true, std::memory_order_release); }

    SpriteHolder* holder() const { return m_holder.load(std::memory_order_acquire); }
    void setHolder(SpriteHolder* holder) { m_holder.store(holder, std::memory_order_release); }
    // A sprite held by two holders at once wakes only the last: the others
    // then step it in every frame, as they cannot learn of its changes.
    bool manyHolders() const { return m_manyHolders.load(std::memory_order_acquire); }
    void setManyHolders() { m_manyHolders.store(true, std::memory_order_release); }

    // Kept for data-driven construction; nothing in the engine reads it.
    lang::String m_name;

private:
    std::atomic<SpriteHolder*> m_holder{nullptr};
    // Set while a holder has the sprite to step; a new sprite has not been
    // let go by anyone.
    std::atomic<bool> m_awake{true};
    std::atomic<bool> m_manyHolders{false};
};

} // namespace sprite
