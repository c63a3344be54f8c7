// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"
#include "util/Vector.h"

#include <cstdint>

namespace sprite {
class RichTTYSprite;
}

namespace jigsaw {

class GameTip;

// The tips banner of play: it slides up from the bottom edge of the table
// beside the in-game menu, shows one tip for a little over ten seconds and
// slides down again. The wait between tips is 30 s until every tip has had
// its turn, then grows by 30 s with each round, up to 330 s. The game turns
// some tips on and off by what the player does and may ask for one at once.
//
// Time is kept as differences of the millisecond clock, taken modulo 2^32
// and summed in 64 bits, so that a clock that wraps past 24.8 days of a run,
// or a long stay away from play, neither stalls nor floods the banner.
//
// Threads: every field is guarded by the canvas's monitor. The render
// thread runs both nextFrame operations (the timing and the slide) under it;
// the canvas calls everything else (SetCurrTip, SetEnabled, GetEnabled,
// GetCount, collapse on a pointer move, setUseTips from the options screen,
// setAreaInfo at a re-layout, Reset, Pause) under it too, from the input
// thread, the piece thread or the main task. No lock of its own; the text
// box guards its text with its own lock.
class GameTips : public sprite::FancyContainer {
public:
    static constexpr int kSlideSteps = 6;

    // A banner of the tips with text resources first to first + count - 1
    // that exist and are not empty, in that order.
    GameTips(int first, int count);
    ~GameTips() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "GameTips"; }

    // The slide, then the container's own step.
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also no slide under way.
    bool atRest() override;
    // Shows or hides the text only: the banner is hidden with the table.
    void show(bool v) override;

    void Init();
    void PrepareTips(int first, int count);
    // A missing or empty text adds nothing.
    void Add(int id, bool enabled);
    // False when there is no such tip.
    bool GetEnabled(int id);
    void SetEnabled(int id, bool enabled);
    // How often the tip was shown in this game; -1 when there is none.
    int GetCount(int id);
    // Asks for the tip at once, when it exists and is enabled: a tip that
    // is up slides down first. The flag is not used.
    void SetCurrTip(int id, bool flag);
    // Before each game: the choice and the waits start over.
    void Reset();
    void Pause(bool paused);
    // Turning tips off lets a banner that is up slide down.
    void setUseTips(bool use);
    bool getUseTips() const { return m_useTips; }
    void setMinHeight(int h) { m_minHeight = h; }
    void setBottom(int y) { m_bottom = y; }
    // Where the banner goes up to and its size. It grows upward when the
    // current tip needs more height. A slide under way ends at the new
    // place.
    void setAreaInfo(int x, int y, int w, int h);
    // The timing step, once per frame of play.
    void nextFrame();
    // How long from now until the timing step changes the banner, when
    // frames of play go on meanwhile (0 when at once or while it slides).
    int64_t msUntilTurn() const;
    void expand();
    void collapse();
    void setDestination(int x, int y, int steps);

    // The wait before the next tip, in seconds.
    int getInterval() const;
    // Chooses the next enabled tip and lays the banner out for it; false
    // when there is none.
    bool nextTip();

    // Views for the canvas and the tests.
    sprite::RichTTYSprite* textBox() const { return m_textBox; }
    int tipCount() const { return m_tipList.size(); }
    int current() const { return m_current; }
    int requested() const { return m_requested; }
    bool expanded() const { return m_expanded; }
    bool showing() const { return m_showing; }
    int slideSteps() const { return m_slideSteps; }
    int expandedY() const { return m_expandedY; }

private:
    GameTip* tipAt(int i) const;
    // The index of the first tip with the id, or -1.
    int indexOf(int id) const;
    // Clears the text box and writes the current tip's text into it.
    void layOutCurrent();

    bool m_useTips = true;
    bool m_paused = true;
    bool m_showing = true;
    int64_t m_waited = 0;
    int32_t m_lastCall = 0;
    int32_t m_interval = 30;
    int32_t m_displayTime = 10;
    int32_t m_current = 0;
    int32_t m_requested = -1;
    util::Vector m_tipList{10};
    int32_t m_cycles = 0;
    int32_t m_intervalStep = 30;
    int32_t m_maxCycles = 10;
    int32_t m_minHeight = 18;
    int32_t m_bottom = 0;
    bool m_expanded = false;
    int32_t m_collapsedX = 0;
    int32_t m_collapsedY = 0;
    int32_t m_expandedX = 0;
    int32_t m_expandedY = 0;
    int32_t m_slideSteps = 0;
    int32_t m_targetX = 0;
    int32_t m_targetY = 0;
    // Held with a reference of the banner's own as well as the container's.
    sprite::RichTTYSprite* m_textBox = nullptr;
};

} // namespace jigsaw
