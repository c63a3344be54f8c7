// SPDX-License-Identifier: MIT
// The tips banner on a clock of the test's: when tips rise and fall, how the
// wait grows, requests from the game, the banner's layout and the clock's
// wrap past 24.8 days.
#include "GameMediaFixture.h"

#include "jigsaw/screens/GameTips.h"
#include "lang/TRelease.h"
#include "platform/Clock.h"
#include "sprite/RichTTYSprite.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using jigsaw::GameTips;

namespace {

int32_t gNow = 0;
int32_t fakeClock() {
    return gNow;
}

// A reading ms after the current one, wrapping like the real clock.
int32_t later(int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(gNow) + static_cast<uint32_t>(ms));
}

constexpr int kBottom = 600;

class Tips : public testsupport::GameMediaFixture {
protected:
    void SetUp() override {
        GameMediaFixture::SetUp();
        if (HasFatalFailure()) return;
        m_previous = platform::setClockSource(&fakeClock);
        gNow = 0;
        m_tips = new GameTips(50000, 16);
        ASSERT_EQ(m_tips->tipCount(), 16);
        m_tips->setUseTips(true);
        // As the canvas lays it out: beside the menu, as high as the status
        // bar, rising from below the bottom edge.
        m_tips->setMinHeight(18);
        m_tips->setBottom(kBottom);
        m_tips->setAreaInfo(100, kBottom - 30, 400, 30);
        m_tips->Reset();
    }
    void TearDown() override {
        if (m_tips) m_tips->release();
        platform::setClockSource(m_previous);
        GameMediaFixture::TearDown();
    }

    // One canvas frame at time t: the timing step, then the slide.
    void frame(int32_t t) {
        gNow = t;
        m_tips->nextFrame();
        m_tips->nextFrame(m_frames++, m_rect, m_region);
    }
    // Frames 40 ms apart until the slide under way is over.
    void finishSlide() {
        for (int n = 0; n < GameTips::kSlideSteps && m_tips->slideSteps() > 0; ++n)
            frame(later(40));
        ASSERT_EQ(m_tips->slideSteps(), 0);
    }
    // The first game's first frame at time t: the banner, thought up, goes
    // down at once.
    void startPlay(int32_t t) {
        m_tips->Pause(false);
        frame(t);
        ASSERT_FALSE(m_tips->showing());
        ASSERT_FALSE(m_tips->expanded());
        finishSlide();
    }
    // Whole-second frames until the test holds; answers how many it took.
    template <class Test> int secondsUntil(Test test) {
        for (int s = 1; s <= 1000; ++s) {
            frame(later(1000));
            if (test()) return s;
        }
        return -1;
    }

    GameTips* m_tips = nullptr;
    platform::ClockSource m_previous = nullptr;
    int m_frames = 0;
    util::RectangleNM m_rect;
    util::Region m_region;
};

TEST_F(Tips, FirstFrameLowersTheBannerAndTheFirstTipRisesAfter31Seconds) {
    // Paused until the first game starts: nothing moves.
    frame(10'000);
    EXPECT_TRUE(m_tips->showing());
    EXPECT_EQ(m_tips->slideSteps(), 0);

    // The previous call's time counts, however long ago it was: here the
    // whole run so far.
    startPlay(50'000);
    EXPECT_EQ(m_tips->getY(), kBottom);
    const int32_t down = gNow;
    frame(later(30'999));
    EXPECT_FALSE(m_tips->expanded());
    frame(later(1));
    EXPECT_TRUE(m_tips->expanded());
    EXPECT_TRUE(m_tips->showing());
    EXPECT_EQ(static_cast<int32_t>(gNow - down), 31'000);
    EXPECT_EQ(m_tips->current(), 0) << "the first tip after a reset";
    EXPECT_EQ(m_tips->GetCount(50000), 1);
    finishSlide();
    EXPECT_EQ(m_tips->getX(), 100);
    EXPECT_EQ(m_tips->getY(), m_tips->expandedY());
    EXPECT_EQ(m_tips->getY() + m_tips->getHeight(), kBottom);

    // Up for more than ten whole seconds, then down again.
    EXPECT_EQ(secondsUntil([&] { return !m_tips->showing(); }), 11);
    finishSlide();
    EXPECT_EQ(m_tips->getY(), kBottom);
}

TEST_F(Tips, WaitGrowsAfterEachRoundUpTo330Seconds) {
    startPlay(20'000);
    for (int choice = 1; choice <= 17; ++choice) {
        SCOPED_TRACE(choice);
        // A round of 16 choices ends with the 16th; only then does the wait
        // grow to 60 s.
        EXPECT_EQ(secondsUntil([&] { return m_tips->expanded(); }), choice <= 16 ? 31 : 61);
        EXPECT_EQ(m_tips->current(), (choice - 1) % 16);
        finishSlide();
        EXPECT_EQ(secondsUntil([&] { return !m_tips->showing(); }), 11);
        finishSlide();
    }
    EXPECT_EQ(m_tips->getInterval(), 60);
    // Ten rounds and more: 30 + 10 x 30 s at most.
    std::vector<int> waits;
    for (int choice = 18; choice <= 16 * 12; ++choice) {
        ASSERT_TRUE(m_tips->nextTip());
        if (choice % 16 == 0) waits.push_back(m_tips->getInterval());
    }
    EXPECT_EQ(waits, (std::vector<int>{90, 120, 150, 180, 210, 240, 270, 300, 330, 330, 330}));

    // A new game starts the waits over.
    m_tips->Reset();
    EXPECT_EQ(m_tips->getInterval(), 30);
    EXPECT_EQ(m_tips->GetCount(50000), 0);
}

TEST_F(Tips, RequestWhileATipIsUpLowersItAndRaisesTheAskedOneNext) {
    startPlay(20'000);
    secondsUntil([&] { return m_tips->expanded(); });
    finishSlide();
    ASSERT_EQ(m_tips->current(), 0);

    m_tips->SetCurrTip(50001, true);
    EXPECT_FALSE(m_tips->expanded());
    EXPECT_EQ(m_tips->slideSteps(), GameTips::kSlideSteps);
    EXPECT_EQ(m_tips->requested(), 1);
    finishSlide();
    EXPECT_EQ(m_tips->getY(), kBottom);
    frame(later(40));
    EXPECT_TRUE(m_tips->expanded());
    EXPECT_EQ(m_tips->current(), 1);
    EXPECT_EQ(m_tips->GetCount(50001), 1);
    EXPECT_EQ(m_tips->requested(), -1);

    // A disabled or missing tip is not asked for.
    m_tips->SetEnabled(50003, false);
    EXPECT_FALSE(m_tips->GetEnabled(50003));
    m_tips->SetCurrTip(50003, true);
    m_tips->SetCurrTip(59999, true);
    EXPECT_EQ(m_tips->requested(), -1);
    EXPECT_TRUE(m_tips->expanded());

    // Tips turned off: the banner goes down, and a request only marks the
    // tip as the current one.
    m_tips->setUseTips(false);
    EXPECT_FALSE(m_tips->expanded());
    finishSlide();
    m_tips->SetCurrTip(50002, true);
    EXPECT_EQ(m_tips->requested(), -1);
    EXPECT_EQ(m_tips->current(), 2);
    EXPECT_EQ(secondsUntil([&] { return m_tips->expanded(); }), -1);
}

TEST_F(Tips, TextTallerThanTheBannerGrowsItUpwardFromTheBottom) {
    // A narrow banner: the first tip wraps onto many lines.
    m_tips->setAreaInfo(100, kBottom - 30, 120, 30);
    ASSERT_TRUE(m_tips->nextTip());
    sprite::RichTTYSprite* text = m_tips->textBox();
    const int needed = text->getYDesired();
    EXPECT_GT(needed, 30);
    EXPECT_EQ(m_tips->getHeight(), needed + 6);
    EXPECT_EQ(m_tips->expandedY(), kBottom - (needed + 6));
    EXPECT_EQ(text->getHeight(), needed + 2);
    EXPECT_EQ(text->getWidth(), 120 - 4);
    m_tips->expand();
    finishSlide();
    EXPECT_EQ(m_tips->getY() + m_tips->getHeight(), kBottom);
    m_tips->collapse();
    finishSlide();
    EXPECT_EQ(m_tips->getY(), kBottom);
}

TEST_F(Tips, ClockPast24DaysKeepsTheTiming) {
    // A period that runs across the clock's wrap.
    startPlay(std::numeric_limits<int32_t>::max() - 20'000);
    const int32_t down = gNow;
    frame(later(30'999));
    EXPECT_LT(gNow, down) << "the clock wrapped";
    EXPECT_FALSE(m_tips->expanded());
    frame(later(1));
    EXPECT_TRUE(m_tips->expanded());
    finishSlide();
    EXPECT_EQ(secondsUntil([&] { return !m_tips->showing(); }), 11);

    // The first call of a run older than 24.8 days reads a clock that has
    // wrapped already: the run's whole time still counts.
    lang::TRelease<GameTips> late(new GameTips(50000, 16));
    late->setUseTips(true);
    late->Pause(false);
    gNow = std::numeric_limits<int32_t>::min() + 5'000;
    late->nextFrame();
    EXPECT_FALSE(late->showing());
    EXPECT_EQ(late->slideSteps(), GameTips::kSlideSteps);
}

TEST_F(Tips, ResizeDuringASlideEndsItAtTheNewPlace) {
    startPlay(20'000);
    secondsUntil([&] { return m_tips->expanded(); });
    frame(later(40));
    frame(later(40));
    ASSERT_GT(m_tips->slideSteps(), 0);
    m_tips->setAreaInfo(200, kBottom - 40, 300, 40);
    finishSlide();
    EXPECT_EQ(m_tips->getX(), 200);
    EXPECT_EQ(m_tips->getY(), m_tips->expandedY());
    EXPECT_EQ(m_tips->getY() + m_tips->getHeight(), kBottom);

    // Going down when the canvas grows: the banner lands below the new
    // bottom edge and stays there.
    m_tips->collapse();
    frame(later(40));
    m_tips->setBottom(kBottom + 100);
    m_tips->setAreaInfo(150, kBottom + 70, 300, 30);
    EXPECT_EQ(m_tips->slideSteps(), 0);
    for (int n = 0; n < 10; ++n)
        frame(later(40));
    EXPECT_EQ(m_tips->getX(), 150);
    EXPECT_EQ(m_tips->getY(), kBottom + 100);
}

TEST_F(Tips, TinyAreasKeepATextBoxAndEmptyListsNeverRise) {
    for (auto [w, h] : {std::pair{2, 2}, std::pair{0, 0}, std::pair{-20, -5}}) {
        SCOPED_TRACE(w);
        m_tips->setAreaInfo(0, 0, w, h);
        EXPECT_GE(m_tips->textBox()->getWidth(), 1);
        EXPECT_GE(m_tips->textBox()->getHeight(), 1);
        EXPECT_TRUE(m_tips->nextTip());
    }

    // Texts that do not exist are skipped; a list with every tip turned off
    // starts its wait over without rising.
    lang::TRelease<GameTips> some(new GameTips(50014, 10));
    EXPECT_EQ(some->tipCount(), 2);
    EXPECT_EQ(some->GetCount(50016), -1);
    EXPECT_FALSE(some->GetEnabled(50016));
    some->SetEnabled(50014, false);
    some->SetEnabled(50015, false);
    EXPECT_FALSE(some->nextTip());
    lang::TRelease<GameTips> none(new GameTips(60000, 5));
    EXPECT_EQ(none->tipCount(), 0);
    EXPECT_FALSE(none->nextTip());
    EXPECT_TRUE(none->typeof("gametips"));
}

} // namespace
