// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Class.h"
#include "sprite/Sprite.h"

#include <cstdint>

namespace window {
class Component;
}

namespace sprite {

// A sprite that changes by itself from frame to frame: it shows one cell of
// a strip image laid out as cols x rows cells (row by row), steps through
// the cells every due frame, glides to a destination and fades its alpha
// balance to a target over a given number of frames, and sends its notify
// component the animation-finished event when it comes to rest.
//
// Threads: the setters run on the input thread or the main task, nextFrame
// on the render thread; like Sprite's, the fields are plain, and only the
// dirty rectangle is locked. Every setter of what nextFrame reads wakes the
// sprite (SpriteBase), after the change. The event is delivered on the render thread
// from inside nextFrame, so the receiver's action must not wait for the
// main task.
class AnimateSprite : public Sprite {
public:
    AnimateSprite();
    // img must not be null.
    AnimateSprite(window::Image* img, int cols, int rows);
    ~AnimateSprite() override;

    bool init(window::ImageArray& images, lang::IntArray& ints) override;
    void drawSprite(window::Graphics& g) override;
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    void setPosition(int x, int y) override;
    void forcePosition(int x, int y) override;
    void movePosition(int dx, int dy) override;
    // Also nothing due, at the destination and at the alpha target, no
    // finish to tell and not paused (a paused sprite counts its frames).
    bool atRest() override;
    Sprite* copy() override;
    void setImage(window::Image* img) override;
    bool hittestImage(int px, int py) override;
    void setColorBalance(int alpha, int red, int green, int blue) override;

    // img must not be null.
    virtual void setImage(window::Image* img, int cols, int rows);
    virtual bool Animating() const;
    virtual void setPaused(bool p);
    bool isPaused() const { return m_paused; }
    virtual void setDestination(int x, int y, int steps);
    // An n of -1 keeps a fade in progress running towards the new target.
    virtual void setAlphaDestination(int alpha, int steps);
    virtual int getAlphaDestination();
    virtual int getDestinationX() const;
    virtual int getDestinationY() const;
    // Where the next frame will put the sprite.
    virtual int getNextX() const;
    virtual int getNextY() const;
    virtual int getSteps() const;

    void setFrame(int f);
    int getFrame() const;
    void setFrameStep(int step, bool looping);
    void setFrameRate(int rate, int extra);
    void setLoops(int n);
    void setLoopDelay(int d);
    void setPingPong(bool on);
    // The component is not referenced (it outlives its sprites); arg is.
    void setNotify(window::Component* component, lang::Object* arg);

    using Sprite::copy;
    void copy(AnimateSprite& target);

    bool typeof(const char* name) const override;
    static const char* type() { return "AnimateSprite"; }

    class AnimateSpriteClass : public lang::Class {
    public:
        AnimateSpriteClass() : lang::Class("AnimateSprite") {}
        lang::Object* newInstance() override { return new AnimateSprite(); }
    };

protected:
    int32_t m_steps = 0;
    int32_t m_alphaSteps = 0;
    int32_t m_cells = 0;
    int32_t m_cols = 0;
    int32_t m_rows = 0;
    int32_t m_destX = 0;
    int32_t m_destY = 0;
    int32_t m_alphaDest = 128;
    int32_t m_frame = 0;
    int32_t m_frameStep = 0;
    int32_t m_rate = 0;
    int32_t m_loopDelay = 0;
    int32_t m_loops = 0;
    int32_t m_rateExtra = 0;
    int32_t m_first = 0;
    int32_t m_last = 0;
    window::Component* m_notify = nullptr;
    lang::Object* m_notifyArg = nullptr;
    bool m_looping = true;
    bool m_pingPong = false;
    bool m_animating = false;
    bool m_paused = false;
    // Subtracted from the canvas time so that a pause does not shift the
    // phase of an animation.
    int32_t m_pausedTicks = 0;

private:
    void sendFinished();
    // The cell's column and row in the strip.
    int cellColumn() const;
    int cellRow() const;
    // Handles a frame that ran past the cycle's last cell (forwards) or
    // before its first.
    void pastEnd(int t, bool forwards);
};

} // namespace sprite
