// SPDX-License-Identifier: MIT
#include "sprite/AnimateSprite.h"

#include "lang/IntArray.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "util/Region.h"
#include "window/Component.h"
#include "window/Event.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/Image.h"
#include "window/ImageArray.h"

#include <algorithm>

namespace sprite {

// Enters "AnimateSprite" into the class registry for the program's whole run.
static AnimateSprite::AnimateSpriteClass s_CLASS;

AnimateSprite::AnimateSprite() = default;

AnimateSprite::AnimateSprite(window::Image* img, int cols, int rows) {
    setImage(img, cols, rows);
}

AnimateSprite::~AnimateSprite() {
    if (m_notifyArg) m_notifyArg->release();
}

bool AnimateSprite::typeof(const char* name) const {
    return strcmpi(name, "AnimateSprite") == 0 || Sprite::typeof(name);
}

bool AnimateSprite::init(window::ImageArray& images, lang::IntArray& ints) {
    Sprite::init(images, ints);
    // Data files come from outside: a list too short for a layout is refused
    // rather than read past its end.
    if (ints.length < 4) return false;
    // A layout below one cell would divide by zero or wrap backwards.
    m_cols = std::max(ints[2], 1);
    m_rows = std::max(ints[3], 1);
    m_cells = m_cols * m_rows;
    m_last = m_cells - 1;
    if (m_image) {
        m_width = m_image->getWidth() / m_cols;
        m_height = m_image->getHeight() / m_rows;
    }
    if (ints.length >= 5) {
        show(ints[4] != -1);
        setFrame(ints[4]);
    }
    if (ints.length >= 8) {
        setFrameRate(ints[5], 0);
        setPingPong(ints[6] != 0);
        setFrameStep(ints[7], true);
    }
    return true;
}

void AnimateSprite::setImage(window::Image* img) {
    Sprite::setImage(img);
}

void AnimateSprite::setImage(window::Image* img, int cols, int rows) {
    // A null image has nothing to lay out.
    if (!img) return;
    Sprite::setImage(img);
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    m_cells = cols * rows;
    m_last = m_cells - 1;
    m_width = img->getWidth() / cols;
    m_height = img->getHeight() / rows;
    m_cols = cols;
    m_rows = rows;
}

int AnimateSprite::cellColumn() const {
    return m_cols == 0 ? 0 : m_frame % m_cols;
}

int AnimateSprite::cellRow() const {
    return m_cols == 0 ? 0 : m_frame / m_cols;
}

void AnimateSprite::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return;
    const int x = m_x - m_width * cellColumn();
    const int y = m_y - m_height * cellRow();
    // An image of one cell, as every piece on the table is, lies within the
    // sprite's rectangle already: it is drawn without a context of its own
    // cut to that rectangle, which a table of a thousand pieces would make
    // and throw away a thousand times a frame.
    const bool withinCell = !m_clip && x == m_x && y == m_y && image->getWidth() <= m_width &&
                            image->getHeight() <= m_height;
    window::Graphics* created = withinCell ? nullptr : g.create();
    if (created) {
        created->clipRect(m_x, m_y, m_width, m_height);
        if (m_clip) created->clipRect(m_clip->x, m_clip->y, m_clip->width, m_clip->height);
    }
    window::Graphics& target = created ? *created : g;
    window::FancyHelper* compositor = m_fancy ? target.getFancyHelper() : nullptr;
    if (compositor) {
        image->setHasAlpha(true);
        compositor->setParameters(*m_fancy);
        target.drawImage(*image, x, y);
        compositor->resetParameters();
    } else {
        target.drawImage(*image, x, y);
    }
    if (created) {
        created->dispose();
        created->release();
    }
}

bool AnimateSprite::hittestImage(int px, int py) {
    const int lx = px - getX();
    const int ly = py - getY();
    if (lx < 0 || ly < 0 || lx >= m_width || ly >= m_height) return false;
    lang::TRelease<window::Image> image(holdImage());
    if (!image) return false;
    auto* pixels = reinterpret_cast<uint32_t*>(image->getImageBuffer());
    if (!pixels) return false;
    const int sx = lx + m_width * cellColumn();
    const int sy = ly + m_height * cellRow();
    const int stride = image->getImageBufferWidth() / 4;
    // A frame or layout that does not fit the current image has no pixel.
    if (sx < 0 || sy < 0 || sx >= stride || sy >= image->getHeight()) return false;
    return (pixels[static_cast<int64_t>(sy) * stride + sx] & 0xFF000000u) != 0;
}

void AnimateSprite::setFrame(int f) {
    f = std::min(f, m_rows * m_cols - 1);
    // A cell before the first has no place in the strip.
    f = std::max(f, 0);
    if (f == m_frame) return;
    m_frame = f;
    addToBounding();
}

int AnimateSprite::getFrame() const {
    return m_frame;
}

void AnimateSprite::setFrameStep(int step, bool looping) {
    m_frameStep = step;
    m_looping = looping;
    if ((!looping || m_loops > 0) && !m_pingPong) m_animating = true;
    wake();
}

void AnimateSprite::setFrameRate(int rate, int extra) {
    m_rate = rate;
    m_rateExtra = extra;
    wake();
}

void AnimateSprite::setLoops(int n) {
    m_loops = n;
    wake();
}

void AnimateSprite::setLoopDelay(int d) {
    m_loopDelay = d;
    wake();
}

void AnimateSprite::setPingPong(bool on) {
    m_pingPong = on;
    m_animating = false;
    wake();
}

void AnimateSprite::setPaused(bool p) {
    m_paused = p;
    wake();
}

bool AnimateSprite::Animating() const {
    return m_animating;
}

void AnimateSprite::setNotify(window::Component* component, lang::Object* arg) {
    if (arg) arg->addRef();
    if (m_notifyArg) m_notifyArg->release();
    m_notify = component;
    m_notifyArg = arg;
    wake();
}

void AnimateSprite::setPosition(int x, int y) {
    Sprite::setPosition(x, y);
    m_destX = m_x;
    m_destY = m_y;
}

void AnimateSprite::forcePosition(int x, int y) {
    Sprite::forcePosition(x, y);
    m_destX = x;
    m_destY = y;
    // A glide under way ends here, and with it what is to be told.
    wake();
}

void AnimateSprite::movePosition(int dx, int dy) {
    Sprite::movePosition(dx, dy);
    m_destX = m_x;
    m_destY = m_y;
}

void AnimateSprite::setDestination(int x, int y, int steps) {
    m_animating = true;
    m_destX = x;
    m_destY = y;
    m_steps = steps;
    wake();
}

void AnimateSprite::setAlphaDestination(int alpha, int steps) {
    m_animating = true;
    m_alphaDest = alpha;
    if (steps != -1) m_alphaSteps = steps;
    if (m_alphaSteps == 0) m_alphaSteps = 1;
    wake();
}

void AnimateSprite::setColorBalance(int alpha, int red, int green, int blue) {
    // Keeps the fade logic from undoing a direct change.
    m_alphaDest = alpha;
    Sprite::setColorBalance(alpha, red, green, blue);
}

int AnimateSprite::getAlphaDestination() {
    return m_alphaDest;
}

int AnimateSprite::getDestinationX() const {
    return m_destX;
}

int AnimateSprite::getDestinationY() const {
    return m_destY;
}

int AnimateSprite::getNextX() const {
    if (m_steps == 1) return m_destX;
    if (m_steps <= 0) return m_x;
    return m_x + (m_destX - m_x) / m_steps;
}

int AnimateSprite::getNextY() const {
    if (m_steps == 1) return m_destY;
    if (m_steps <= 0) return m_y;
    return m_y + (m_destY - m_y) / m_steps;
}

int AnimateSprite::getSteps() const {
    return m_steps;
}

Sprite* AnimateSprite::copy() {
    auto* target = new AnimateSprite();
    copy(*target);
    return target;
}

void AnimateSprite::copy(AnimateSprite& target) {
    Sprite::copy(target);
    target.m_rows = m_rows;
    target.m_cols = m_cols;
    target.m_steps = m_steps;
    target.m_destX = m_destX;
    target.m_destY = m_destY;
    target.m_frame = m_frame;
    target.m_rate = m_rate;
    target.m_frameStep = m_frameStep;
    target.m_cells = m_cells;
    target.m_first = m_first;
    target.m_last = m_last;
    target.m_rateExtra = m_rateExtra;
    target.m_looping = m_looping;
    target.m_animating = m_animating;
    target.m_paused = m_paused;
    target.m_pausedTicks = m_pausedTicks;
    target.setNotify(m_notify, m_notifyArg);
    target.m_alphaDest = m_alphaDest;
}

void AnimateSprite::sendFinished() {
    if (!m_notify) return;
    // A record needs an argument; without one set, the sprite stands in.
    lang::Object* arg = m_notifyArg ? m_notifyArg : this;
    auto* event = new window::Event(this, window::Event::ANIMATION_FINISHED, arg);
    m_notify->action(event);
    event->release();
}

void AnimateSprite::pastEnd(int t, bool forwards) {
    if (m_loops == 1) m_looping = false;
    if (m_pingPong) {
        m_frame -= m_frameStep;
        m_frameStep = -m_frameStep;
    } else if (m_looping) {
        if (m_loopDelay != 0 && t % m_loopDelay != 0) {
            // Holds the end cell until the delay comes round.
            m_frame -= m_frameStep;
            return;
        }
        if (m_loops > 0) --m_loops;
        if (m_notify && m_loopDelay != 0 && m_loops == 0) sendFinished();
        const int span = m_last - m_first + 1;
        if (forwards)
            m_frame = m_first + (m_frame - m_first) % span;
        else
            m_frame += span;
    } else {
        m_frame -= m_frameStep;
        m_frameStep = 0;
    }
}

bool AnimateSprite::atRest() {
    const int curAlpha = m_fancy ? m_fancy->getAlphaBalance() : m_alphaDest;
    return !m_paused && m_frameStep == 0 && !m_animating && m_x == m_destX && m_y == m_destY &&
           m_steps <= 0 && m_alphaSteps <= 0 && curAlpha == m_alphaDest && Sprite::atRest();
}

bool AnimateSprite::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_paused) {
        ++m_pausedTicks;
        return Sprite::nextFrame(time, rect, region);
    }
    const int t = time - m_pausedTicks;
    const int curAlpha = m_fancy ? m_fancy->getAlphaBalance() : m_alphaDest;
    const int period = m_rate + m_rateExtra;
    // A period of 0 cannot divide the time: a tick is then due every frame,
    // as with no rate at all.
    const bool due = m_frameStep != 0 && (m_rate == 0 || period == 0 || t % period == 0);
    const bool changing = due || m_x != m_destX || m_y != m_destY || curAlpha != m_alphaDest ||
                          m_steps > 0 || m_alphaSteps > 0;
    // Where the sprite was, marked with where it goes at the end: one mark
    // (and one lock) a step, however it changes.
    util::RectangleNM was;
    bool marksWas = false;
    if (changing) {
        marksWas = boundingToMark(was);
        if (due) {
            const int before = m_frame;
            m_frame += m_frameStep;
            if (m_frame > m_last) pastEnd(t, true);
            if (m_frame < m_first) pastEnd(t, false);
            // The result goes through setFrame for its clamp.
            const int after = m_frame;
            m_frame = before;
            setFrame(after);
        }
    }
    bool ongoing = (!m_looping || m_loops > 0) && m_frameStep != 0 && !m_pingPong;
    if (changing) {
        if (m_steps == 1) {
            m_x = m_destX;
            m_y = m_destY;
            m_steps = 0;
        } else if (m_steps > 1) {
            m_y += (m_destY - m_y) / m_steps;
            m_x += (m_destX - m_x) / m_steps;
            --m_steps;
            ongoing = true;
        }
        if (m_alphaSteps == 1) {
            if (m_fancy) m_fancy->setAlphaBalance(m_alphaDest);
            m_alphaSteps = 0;
        } else if (m_alphaSteps > 1) {
            if (m_fancy) m_fancy->setAlphaBalance(curAlpha + (m_alphaDest - curAlpha) / m_alphaSteps);
            --m_alphaSteps;
            ongoing = true;
        }
        util::RectangleNM now;
        if (boundingToMark(now)) {
            if (marksWas)
                addToRect(was, now);
            else
                was = now;
            marksWas = true;
        }
        if (marksWas) addToBounding(was);
    }
    const bool reported = Sprite::nextFrame(t, rect, region);
    if (!ongoing && m_animating) {
        m_animating = false;
        sendFinished();
    }
    return reported;
}

} // namespace sprite
