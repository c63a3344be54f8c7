// SPDX-License-Identifier: MIT
#include "jigsaw/screens/GameTips.h"

#include "jigsaw/screens/GameTip.h"
#include "lang/String.h"
#include "lang/System.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "sprite/RichTTYSprite.h"
#include "window/Color.h"

#include <algorithm>
#include <limits>

namespace jigsaw {

namespace {

constexpr int kBorder = 2;
// The text box's lines at most this high.
constexpr int kLineHeight = 12;
// Room the banner keeps around its text: the border on both sides and a
// pixel more each way.
constexpr int kFrame = 6;

} // namespace

GameTips::GameTips(int first, int count) : FancyContainer(10, 40) {
    Init();
    PrepareTips(first, count);
}

// This drops only the banner's own reference; the container's child list holds a separate one.
GameTips::~GameTips() {
    if (m_textBox) m_textBox->release();
}

bool GameTips::typeof(const char* name) const {
    return strcmpi(name, "GameTips") == 0 || FancyContainer::typeof(name);
}

// Can run again on a live banner: the old text box leaves the child list before a new one is
// added, so exactly one text box remains. m_useTips and the tip list are left as they were.
void GameTips::Init() {
    m_paused = true;
    m_showing = true;
    m_waited = 0;
    m_lastCall = 0;
    m_interval = 30;
    m_displayTime = 10;
    m_current = 0;
    m_requested = -1;
    m_cycles = 0;
    m_intervalStep = 30;
    m_maxCycles = 10;
    m_minHeight = 18;
    m_bottom = 0;
    m_expanded = false;
    m_slideSteps = 0;
    // The black of the banner shows as a border round the white text.
    setBGColor(window::Color::black);
    if (m_textBox) {
        remove(m_textBox);
        m_textBox->release();
    }
    m_textBox = new sprite::RichTTYSprite(200, 40, kLineHeight, &window::Color::black,
                                          &window::Color::white, true);
    m_textBox->setPosition(kBorder, kBorder);
    add(m_textBox);
}

void GameTips::PrepareTips(int first, int count) {
    for (int id = first; id < first + count; ++id)
        Add(id, true);
}

// Ids are not checked for duplicates; indexOf and GetCount then see only the first, while
// SetEnabled changes all of them.
void GameTips::Add(int id, bool enabled) {
    if (lang::String::getResourceString(static_cast<unsigned int>(id)).length() == 0) return;
    lang::TRelease<GameTip> tip(new GameTip(id, enabled));
    m_tipList.addElement(tip);
}

GameTip* GameTips::tipAt(int i) const {
    return static_cast<GameTip*>(m_tipList.elementAtUnsafe(i));
}

int GameTips::indexOf(int id) const {
    for (int i = 0; i < m_tipList.size(); ++i)
        if (tipAt(i)->id == id) return i;
    return -1;
}

bool GameTips::GetEnabled(int id) {
    const int i = indexOf(id);
    return i >= 0 && tipAt(i)->enabled;
}

void GameTips::SetEnabled(int id, bool enabled) {
    for (int i = 0; i < m_tipList.size(); ++i)
        if (tipAt(i)->id == id) tipAt(i)->enabled = enabled;
}

int GameTips::GetCount(int id) {
    const int i = indexOf(id);
    return i >= 0 ? tipAt(i)->timesShown : -1;
}

// With tips off, only the starting point moves. nextTip increments before it looks, so the tip
// after i is the next one shown, not i.
void GameTips::SetCurrTip(int id, bool) {
    const int i = indexOf(id);
    if (i < 0 || !tipAt(i)->enabled) return;
    if (m_useTips) {
        m_requested = i;
        // The asked-for tip rises as soon as the banner is down.
        if (m_expanded) collapse();
    } else {
        m_current = i;
    }
}

// m_current is set one past the end so that the first nextTip wraps to 0. With 3 tips, 3 becomes
// 4, which is at least the count, so it becomes 0. A pending request is kept.
void GameTips::Reset() {
    m_current = m_tipList.size();
    m_cycles = 0;
    m_interval = 30;
    m_displayTime = 10;
    for (int i = 0; i < m_tipList.size(); ++i)
        tipAt(i)->timesShown = 0;
}

void GameTips::Pause(bool paused) {
    m_paused = paused;
}

void GameTips::setUseTips(bool use) {
    m_useTips = use;
    if (!use && m_expanded) collapse();
}

void GameTips::show(bool v) {
    m_textBox->show(v);
}

// With the defaults (30 s, step 30, at most 10 rounds), the wait is 60 s after one round and 330 s
// after ten or more.
int GameTips::getInterval() const {
    if (m_cycles == 0 || m_intervalStep <= 0) return m_interval;
    return m_interval + m_intervalStep * std::min(m_maxCycles, m_cycles);
}

// m_lastCall moves on every call, so time spent paused, sliding or with tips off is never added to
// m_waited.
void GameTips::nextFrame() {
    const int32_t now = lang::System::currentTimeMillis();
    if (!m_paused && m_slideSteps == 0 && m_useTips) {
        // Modulo 2^32: right across the clock's wrap, and never negative.
        m_waited += static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastCall);
        // Whole seconds only, so a 10 s display turns once 11000 ms have passed (seconds must
        // exceed the limit).
        const int64_t seconds = m_waited / 1000;
        if (m_showing) {
            if (seconds > m_displayTime) {
                m_waited = 0;
                collapse();
            }
        } else if (seconds > getInterval() || m_requested != -1) {
            m_waited = 0;
            if (nextTip()) expand();
        }
    }
    m_lastCall = now;
}

// Example: showing, 10 s display, 4000 ms waited. The step turns at 11000 ms, so this answers
// 7000. If frames have lapsed past that, it answers 0.
int64_t GameTips::msUntilTurn() const {
    if (m_slideSteps != 0) return 0;
    if (m_paused || !m_useTips) return std::numeric_limits<int64_t>::max();
    if (!m_showing && m_requested != -1) return 0;
    const int32_t now = lang::System::currentTimeMillis();
    const int64_t waited =
        m_waited + (static_cast<uint32_t>(now) - static_cast<uint32_t>(m_lastCall));
    // The step turns once the whole seconds waited pass the limit.
    const int64_t limit = m_showing ? m_displayTime : getInterval();
    return std::max<int64_t>(0, (limit + 1) * 1000 - waited);
}

void GameTips::layOutCurrent() {
    m_textBox->clearText();
    m_textBox->appendText(
        lang::String::getResourceString(static_cast<unsigned int>(tipAt(m_current)->id)));
}

// At most count tries, so with no tip enabled it answers false after one pass. A request is used
// on the first try even if that tip was disabled since.
bool GameTips::nextTip() {
    const int count = m_tipList.size();
    if (count == 0) return false;
    bool found = false;
    for (int tries = 0; tries < count && !found; ++tries) {
        if (m_requested != -1) {
            m_current = m_requested;
            m_requested = -1;
        } else {
            ++m_current;
        }
        // Landing on the last index counts one round, which lengthens getInterval. An index past
        // the end wraps to 0.
        if (m_current == count - 1)
            ++m_cycles;
        else if (m_current >= count || m_current < 0)
            m_current = 0;
        GameTip* tip = tipAt(m_current);
        if (tip->enabled) {
            ++tip->timesShown;
            found = true;
        }
    }
    if (!found) return false;

    // Grows upward when the text needs more than the height minus the frame. Example: height 40,
    // needed 50 gives an area 56 high starting 56 above the current y. Otherwise it shrinks to
    // m_minHeight when needed is at least that.
    layOutCurrent();
    const int height = getHeight();
    const int needed = m_textBox->getYDesired();
    if (needed > height - kFrame)
        setAreaInfo(getX(), getY() - (needed + kFrame), getWidth(), needed + kFrame);
    else if (needed < height && needed >= m_minHeight)
        setAreaInfo(getX(), getY() - m_minHeight, getWidth(), m_minHeight);
    return true;
}

// Lays out the current tip at the new width. When it does not fit, the text box takes needed + 2
// and the banner grows upward by the shortfall. Example: h 40, needed 50 moves y up 16 and makes h
// 56.
void GameTips::setAreaInfo(int x, int y, int w, int h) {
    // A canvas too small for the banner still gets a text box with an
    // area, however tiny.
    const int textWidth = std::max(1, w - 2 * kBorder);
    m_textBox->setPosition(kBorder, kBorder);
    m_textBox->setSize(textWidth, std::max(1, h - 2 * kBorder));
    if (m_current >= 0 && m_current < m_tipList.size()) {
        layOutCurrent();
        const int needed = m_textBox->getYDesired();
        if (needed > h - kFrame) {
            m_textBox->setSize(textWidth, needed + 2);
            layOutCurrent();
            y -= needed + kFrame - h;
            h = needed + kFrame;
        }
    }
    m_expandedX = x;
    m_expandedY = y;
    m_collapsedX = x;
    m_collapsedY = m_bottom;
    if (m_expanded) {
        if (m_slideSteps == 0) {
            setPosition(x, y);
        } else {
            // Mid-slide, only the target changes; the remaining steps carry the banner to the new
            // place.
            m_targetX = x;
            m_targetY = y;
        }
    } else {
        // Down, or going down: a slide under way would otherwise carry the
        // banner on to where the old layout put it.
        m_slideSteps = 0;
        setPosition(x, m_bottom);
    }
    setSize(w, h);
}

void GameTips::expand() {
    setDestination(m_expandedX, m_expandedY, kSlideSteps);
    m_expanded = true;
    m_showing = true;
}

// A hidden banner does not slide; it is only marked as down, and setAreaInfo later puts it at
// m_bottom.
void GameTips::collapse() {
    if (visible()) setDestination(m_collapsedX, m_collapsedY, kSlideSteps);
    m_expanded = false;
    m_showing = false;
}

void GameTips::setDestination(int x, int y, int steps) {
    m_targetX = x;
    m_targetY = y;
    m_slideSteps = steps;
    wake();
}

bool GameTips::atRest() {
    return m_slideSteps <= 0 && FancyContainer::atRest();
}

bool GameTips::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    // Example: 7 px with 6 steps moves 1, 1, 1, 1, 1, then 2, because each step divides the
    // remaining distance by the steps left.
    if (m_slideSteps > 0) {
        // Integer steps toward the target; the last lands on it exactly.
        setPosition(getX() + (m_targetX - getX()) / m_slideSteps,
                    getY() + (m_targetY - getY()) / m_slideSteps);
        --m_slideSteps;
    }
    return FancyContainer::nextFrame(time, rect, region);
}

} // namespace jigsaw
