// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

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

// The root of everything the canvas draws.
//
// The frame contract: setters never draw, they only mark the areas they
// change. Once per frame the render thread calls nextFrame, which unions
// the marked areas into rect (the caller's accumulator, only ever grown)
// and adds them to region, both in the parent's coordinates, and answers
// whether it reported anything. drawSprite then runs on the main task during
// the screen update, with g clipped to the dirty region. An override of
// nextFrame makes its own changes first and calls its base's nextFrame last.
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

    bool typeof(const char* name) const override;

    // Kept for data-driven construction; nothing in the engine reads it.
    lang::String m_name;
};

} // namespace sprite
