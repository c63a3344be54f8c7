// SPDX-License-Identifier: MIT
// The options screen built from the shipped lists: the volume slider, the
// colour and pattern squares and the tips setting.
#include "GameMediaFixture.h"
#include "ScreenTestCanvas.h"

#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "lang/TRelease.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "window/AudioClip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using jigsaw::GameTips;
using jigsaw::OptionsDialog;
using lang::TRelease;
using testsupport::ScreenTestCanvas;

namespace {

// Options in memory, with the writes counted.
class MemoryUser : public sprite::User {
public:
    // Answers the stored value, or `def` when the key was never set. Keys are compared by their
    // characters.
    int getIntOption(const lang::String& key, int def) override {
        auto it = values.find(key.c_str());
        return it == values.end() ? def : it->second;
    }
    // Every write is counted, even one that repeats the same value, so tests can prove that
    // nothing was written.
    void setIntOption(const lang::String& key, int v) override {
        values[key.c_str()] = v;
        ++writes[key.c_str()];
    }
    std::map<std::string, int> values;
    std::map<std::string, int> writes;
};

// A clip that only counts `play` calls, so sound effects can be checked without playing anything.
class CountingClip : public window::AudioClip {
public:
    void play() override { ++plays; }
    int plays = 0;
};

// An options screen whose tips banner is the test's.
class TestOptionsDialog : public OptionsDialog {
public:
    using OptionsDialog::OptionsDialog;
    // Returned from `tips()`, so the dialog reads and applies the tips setting through this
    // object; `open` sets it.
    GameTips* banner = nullptr;

protected:
    GameTips* tips() override { return banner; }
};

// Each test gets an 800 by 600 canvas, the memory user, the counting clip and a tips banner.
// Dialogs made by `open` are kept and released in TearDown.
class Options : public testsupport::GameMediaFixture {
protected:
    void SetUp() override {
        GameMediaFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GE(m_images.length, 96);
        m_canvas = new ScreenTestCanvas(800, 600);
        m_user = new MemoryUser();
        m_clip = new CountingClip();
        m_tips = new GameTips(50000, 16);
        // Tips start on so that tests can watch them being turned off.
        m_tips->setUseTips(true);
    }
    void TearDown() override {
        // Dialogs are released before the canvas, user, clip and banner they were built with.
        for (OptionsDialog* dialog : m_dialogs)
            dialog->release();
        // The null checks cover a SetUp that stopped before creating these objects.
        for (lang::Object* o : std::vector<lang::Object*>{m_tips, m_clip, m_user, m_canvas})
            if (o) o->release();
        GameMediaFixture::TearDown();
    }

    // A dialog on the current lists and options, shown; the fixture keeps
    // it.
    TestOptionsDialog& open() {
        // Built from the lists as they are now. A test edits `m_ints` or `m_images` before calling
        // `open` to shape the new dialog; dialogs opened earlier keep their layout.
        auto* dialog = new TestOptionsDialog(m_user, m_canvas, m_images, m_ints, m_clip);
        dialog->banner = m_tips;
        dialog->show(true);
        m_dialogs.push_back(dialog);
        return *dialog;
    }

    // The dialog's own coordinates to the canvas's.
    int down(OptionsDialog& d, int x, int y) {
        // These helpers add the dialog's position, then pass the canvas's answer through
        // unchanged.
        return m_canvas->down(d, d.getX() + x, d.getY() + y);
    }
    bool move(OptionsDialog& d, int x, int y) {
        return m_canvas->move(d, d.getX() + x, d.getY() + y);
    }
    int up(OptionsDialog& d, int x, int y) { return m_canvas->up(d, d.getX() + x, d.getY() + y); }

    // Offsets that the tests add to grid, pattern and mark positions to reach the dialog
    // coordinates used by `colorSquare`, `patternSquare` and presses.
    int ox() const { return m_ints[68]; }
    int oy() const { return m_ints[69]; }
    // Answers -1 for a key never written, which no volume from 0 to 255 can be.
    int stored(const char* key) const {
        auto it = m_user->values.find(key);
        return it == m_user->values.end() ? -1 : it->second;
    }

    ScreenTestCanvas* m_canvas = nullptr;
    MemoryUser* m_user = nullptr;
    CountingClip* m_clip = nullptr;
    GameTips* m_tips = nullptr;
    std::vector<OptionsDialog*> m_dialogs;
};

// Track lengths beside the shipped one: the 100-pixel track of a 20-pixel
// knob, and one longer than there are volumes.
struct TrackCase {
    const char* name;
    // With a range of 0, `m_ints[48]` is left as shipped.
    int range; // 0: as shipped
};
const TrackCase kTracks[] = {{"shipped", 0}, {"100 pixels", 100}, {"400 pixels", 400}};

TEST_F(Options, KnobAndVolumeMapOntoEachOtherBothWays) {
    for (const TrackCase& t : kTracks) {
        SCOPED_TRACE(t.name);
        // Sets `m_ints[48]` to `range` beyond `m_ints[46]`, changing the track length for the next
        // dialog.
        if (t.range) m_ints[48] = m_ints[46] + t.range;
        m_user->values.clear();
        OptionsDialog& d = open();
        const int range = d.knobMax() - d.knobMin();
        EXPECT_EQ(d.positionFor(0), d.knobMin());
        EXPECT_EQ(d.positionFor(255), d.knobMax());
        // Every place of a knob on a track no longer than the volumes
        // stands for a volume that puts the knob back there.
        if (range <= 255) {
            // The round trip is checked only when no two pixels must share a volume. On the
            // 400-pixel track there are more pixels than volumes, so it cannot hold at every
            // pixel.
            for (int x = d.knobMin(); x <= d.knobMax(); ++x)
                ASSERT_EQ(d.positionFor(d.volumeFor(x)), x) << x;
        }

        // The ends of a drag store 0 and 255.
        const int knobY = d.knob()->getY() + 5;
        // Five pixels inside the knob, so the press grabs the knob and starts a drag.
        const int grab = d.knob()->getX() + 5;
        EXPECT_EQ(down(d, grab, knobY), 0);
        // The knob clamps to the track's start, and the volume is stored during the move, not at
        // release.
        EXPECT_TRUE(move(d, grab - 1000, knobY));
        EXPECT_EQ(d.knob()->getX(), d.knobMin());
        EXPECT_EQ(stored("VOLUMEFX"), 0);
        EXPECT_TRUE(move(d, grab + 1000, knobY));
        // The release at the far end ends the drag with 255 stored.
        EXPECT_EQ(up(d, grab + 1000, knobY), 0);
        EXPECT_EQ(d.knob()->getX(), d.knobMax());
        EXPECT_EQ(stored("VOLUMEFX"), 255);
        // The drag is over: moves only hover now.
        move(d, grab - 1000, knobY);
        EXPECT_EQ(d.knob()->getX(), d.knobMax());
    }
}

TEST_F(Options, OpeningAndPressingTheKnobKeepsTheVolume) {
    for (const TrackCase& t : kTracks) {
        if (t.range) m_ints[48] = m_ints[46] + t.range;
        // Volumes at both ends and around the middle, where rounding between volume and pixel is
        // most likely to drift.
        for (int v : {0, 1, 2, 100, 127, 128, 200, 212, 253, 254, 255}) {
            SCOPED_TRACE(std::string(t.name) + ", volume " + std::to_string(v));
            m_user->values = {{"VOLUMEFX", v}};
            // Writes are cleared so the check below counts only this dialog's writes.
            m_user->writes.clear();
            m_clip->plays = 0;
            OptionsDialog& d = open();
            const int x = d.knob()->getX();
            EXPECT_EQ(x, d.positionFor(v));
            // A press and release without movement keeps the knob, writes nothing and plays
            // nothing.
            EXPECT_EQ(down(d, x + 3, d.knob()->getY() + 3), 0);
            EXPECT_EQ(up(d, x + 3, d.knob()->getY() + 3), 0);
            EXPECT_EQ(d.knob()->getX(), x);
            EXPECT_EQ(stored("VOLUMEFX"), v);
            EXPECT_EQ(m_user->writes["VOLUMEFX"], 0);
            EXPECT_EQ(m_clip->plays, 0);
        }
    }
}

TEST_F(Options, TestSoundPlaysOncePerChangeOfVolume) {
    OptionsDialog& d = open();
    const int y = d.knob()->getY() + 5;
    const int grab = d.knob()->getX() + 5;
    // With no stored volume, the knob starts at the track's far end.
    ASSERT_EQ(d.knob()->getX(), d.knobMax());

    // A press on the knob clicks but changes nothing.
    EXPECT_EQ(down(d, grab, y), 0);
    EXPECT_EQ(m_canvas->clicks, 1);
    EXPECT_EQ(m_clip->plays, 0);
    // Moves that land the knob where it already is change nothing, so no sound plays.
    for (int n = 0; n < 3; ++n)
        move(d, grab, y);
    EXPECT_EQ(m_clip->plays, 0);
    // Forty pixels left changes the volume, and exactly one play follows.
    move(d, grab - 40, y);
    EXPECT_EQ(m_clip->plays, 1);
    const int volume = stored("VOLUMEFX");
    EXPECT_LT(volume, 255);
    // Repeating the same place and releasing there neither plays again nor changes the stored
    // value.
    move(d, grab - 40, y);
    up(d, grab - 40, y);
    EXPECT_EQ(m_clip->plays, 1);
    EXPECT_EQ(stored("VOLUMEFX"), volume);

    // A press on the track beside the knob puts the knob's middle at the
    // pointer, clamped to the track's ends.
    const int w = d.knob()->getWidth();
    // The knob's middle goes to the pointer, then clamps: near the track's start this gives
    // `knobMin`, volume 0 and one play.
    EXPECT_EQ(down(d, d.track().x + 1, y), 0);
    EXPECT_EQ(d.knob()->getX(), d.knobMin());
    EXPECT_EQ(stored("VOLUMEFX"), 0);
    EXPECT_EQ(m_clip->plays, 2);
    // The knob's middle is aimed at `knobMin + 60 + w/2`, so its left edge lands at `knobMin +
    // 60`. For example, with w = 20 the press is at `knobMin + 70`.
    EXPECT_EQ(down(d, d.knobMin() + 60 + w / 2, y), 0);
    EXPECT_EQ(d.knob()->getX(), d.knobMin() + 60);
    EXPECT_EQ(m_clip->plays, 3);
    EXPECT_EQ(down(d, d.track().x + d.track().width - 1, y), 0);
    EXPECT_EQ(d.knob()->getX(), d.knobMax());
    EXPECT_EQ(stored("VOLUMEFX"), 255);
    EXPECT_EQ(m_clip->plays, 4);
    // Four presses gave four clicks; the moves added none.
    EXPECT_EQ(m_canvas->clicks, 4);
}

TEST_F(Options, ColourSquaresIncludeTheirFarEdgesAndAnswerInRowOrder) {
    OptionsDialog& d = open();
    const int rows = m_ints[49], cols = m_ints[50], size = m_ints[53];
    // The gap between squares is needed so that `sx + size + 1` falls outside every square.
    ASSERT_GT(m_ints[51], size) << "the shipped grid has gaps";
    for (int n = 1; n <= rows * cols; ++n) {
        SCOPED_TRACE(n);
        // Squares run in row order. With 5 columns, n = 7 gives column 6 % 5 = 1 and row 6 / 5 =
        // 1.
        const int sx = m_ints[54] + ox() + ((n - 1) % cols) * m_ints[51];
        const int sy = m_ints[55] + oy() + ((n - 1) / cols) * m_ints[52];
        EXPECT_EQ(d.colorSquare(sx, sy), n);
        // The far edge at `sx + size` still belongs to the square; one pixel further belongs to
        // none.
        EXPECT_EQ(d.colorSquare(sx + size, sy + size), n);
        EXPECT_EQ(d.colorSquare(sx + size + 1, sy), 0);
        const int clicks = m_canvas->clicks;
        // A press answers the square's number, clicks once and moves the colour marker to the
        // square's corner.
        EXPECT_EQ(down(d, sx + size, sy), n);
        EXPECT_EQ(m_canvas->clicks, clicks + 1);
        EXPECT_EQ(d.colorMarker()->getX(), sx);
        EXPECT_EQ(d.colorMarker()->getY(), sy);
        EXPECT_TRUE(move(d, sx, sy));
    }
    EXPECT_EQ(m_user->writes.count("BACKGROUND"), 0u) << "the canvas stores the colour";

    // Squares of 20 pixels, 10 apart: the first in row order wins.
    m_ints[51] = 10;
    // With a pitch of 10 and a size of 20, neighbouring squares overlap by 10 pixels.
    m_ints[52] = 10;
    m_ints[53] = 20;
    OptionsDialog& overlapping = open();
    const int x0 = m_ints[54] + ox(), y0 = m_ints[55] + oy();
    // x0 + 15 lies in both square 1 (0 to 20) and square 2 (10 to 30), and square 1 wins. x0 + 25
    // lies only in square 2, and y0 + 25 reaches only the second row.
    EXPECT_EQ(overlapping.colorSquare(x0 + 15, y0 + 15), 1);
    EXPECT_EQ(overlapping.colorSquare(x0 + 25, y0 + 15), 2);
    EXPECT_EQ(overlapping.colorSquare(x0 + 5, y0 + 25), cols + 1);
}

TEST_F(Options, ColourGridEdgeCases) {
    // A stored colour beyond the grid follows the same rule, outside it.
    m_user->values = {{"BACKGROUND", 4 * m_ints[50] + 2}};
    // For n = 4·cols + 2, n − 1 = 4·cols + 1, which gives column 1 and row 4. The marker goes
    // there even if the grid has fewer rows.
    OptionsDialog& beyond = open();
    EXPECT_EQ(beyond.colorMarker()->getX(), m_ints[54] + ox() + m_ints[51]);
    EXPECT_EQ(beyond.colorMarker()->getY(), m_ints[55] + oy() + 4 * m_ints[52]);

    // A grid of 10 x 10: its hundredth square would read as the close code.
    m_user->values.clear();
    // In a 10 by 10 grid, square 100 is treated as no square, while square 99 still answers.
    m_ints[49] = 10;
    m_ints[50] = 10;
    OptionsDialog& large = open();
    const int x100 = m_ints[54] + ox() + 9 * m_ints[51];
    const int y100 = m_ints[55] + oy() + 9 * m_ints[52];
    EXPECT_EQ(large.colorSquare(x100, y100), 0);
    EXPECT_EQ(large.colorSquare(x100 - m_ints[51], y100), 99);
    EXPECT_EQ(down(large, x100 + 1, y100 + 1), 0);

    // No columns and squares of no size: nothing answers, nothing divides.
    m_ints[50] = 0;
    // With no columns and squares of size 0, `selectColor` leaves the marker where it was and hit
    // tests answer 0.
    m_ints[53] = 0;
    OptionsDialog& empty = open();
    const int markerX = empty.colorMarker()->getX();
    empty.selectColor(7);
    EXPECT_EQ(empty.colorMarker()->getX(), markerX);
    EXPECT_EQ(empty.colorSquare(m_ints[54] + ox(), m_ints[55] + oy()), 0);
    EXPECT_EQ(down(empty, m_ints[54] + ox(), m_ints[55] + oy()), 0);
}

TEST_F(Options, PatternSquaresAnswerNegativeCodesAndStayInTheirTables) {
    OptionsDialog& d = open();
    const int count = m_ints[56], size = m_ints[57];
    for (int m = 1; m <= count; ++m) {
        SCOPED_TRACE(m);
        // Pattern m reads its position from the pair at 56 + 2m: m = 1 uses 58 and 59, and m = 2
        // uses 60 and 61.
        const int px = m_ints[56 + 2 * m] + ox(), py = m_ints[57 + 2 * m] + oy();
        EXPECT_EQ(d.patternSquare(px, py), m);
        EXPECT_EQ(d.patternSquare(px + size, py + size), m);
        // Patterns answer -m, which keeps them apart from the positive colour numbers.
        EXPECT_EQ(down(d, px + size, py + size), -m);
        EXPECT_EQ(d.patternMarker()->getX(), px);
        EXPECT_EQ(d.patternMarker()->getY(), py);
    }
    // One click was counted for each pattern press.
    EXPECT_EQ(m_canvas->clicks, count);

    // Stored patterns: one of the squares, one beyond them.
    for (auto [pattern, placed] :
         {std::pair{3, true}, std::pair{count + 1, false}, std::pair{99, false}}) {
        SCOPED_TRACE(pattern);
        // Stored pattern 3 places the marker at pattern 3's pair (62, 63). A pattern beyond the
        // count leaves the marker at (0, 0).
        m_user->values = {{"BACKGROUNDPATTERN", pattern}};
        OptionsDialog& reopened = open();
        EXPECT_EQ(reopened.patternMarker()->getX(), placed ? m_ints[62] + ox() : 0);
        EXPECT_EQ(reopened.patternMarker()->getY(), placed ? m_ints[63] + oy() : 0);
    }

    // A data file naming more squares than the tables hold gets ten.
    m_user->values.clear();
    // The count claims 12, but the position tables read here end at pattern 10 (`m_ints[76]` and
    // `m_ints[77]`).
    m_ints[56] = 12;
    OptionsDialog& many = open();
    // Pattern 11 is ignored, so the marker keeps the pattern 1 position it got on opening.
    many.selectPattern(11);
    EXPECT_EQ(many.patternMarker()->getX(), m_ints[58] + ox()) << "unmoved from pattern 1";
    many.selectPattern(10);
    EXPECT_EQ(many.patternMarker()->getX(), m_ints[76] + ox());
}

TEST_F(Options, OnePressActsOnTheFirstControlItHits) {
    // The tips mark laid over the first colour square, the first pattern
    // square laid over the track beside the knob.
    m_ints[70] = m_ints[54] + ox();
    // The tips mark is placed on colour square 1, so one press hits both controls.
    m_ints[71] = m_ints[55] + oy();
    // The first pattern square's y has `oy` taken off, so that adding it back lands it at
    // `m_ints[47]`, on the track.
    m_ints[58] = m_ints[46];
    m_ints[59] = m_ints[47] - oy();
    // Stored pattern 2 puts the marker away from pattern 1, so a pattern 1 press would visibly
    // move it.
    m_user->values = {{"BACKGROUNDPATTERN", 2}};
    OptionsDialog& d = open();
    ASSERT_TRUE(d.tipsOn());
    // The press answers colour 1 and leaves tips on, so the colour square is tested before the
    // tips mark.
    EXPECT_EQ(down(d, m_ints[70] + 2, m_ints[71] + 2), 1);
    EXPECT_TRUE(d.tipsOn());
    EXPECT_TRUE(d.tipsMark()->visible());
    EXPECT_EQ(m_canvas->clicks, 1);

    const int patternX = d.patternMarker()->getX();
    // The track wins over the pattern square: the knob moves and the pattern marker stays.
    EXPECT_EQ(down(d, d.knobMin() + 2, d.knob()->getY() + 2), 0);
    EXPECT_EQ(d.knob()->getX(), d.knobMin());
    EXPECT_EQ(d.patternMarker()->getX(), patternX);
    EXPECT_EQ(m_canvas->clicks, 2);
}

TEST_F(Options, TipsSettingTakesEffectOnlyOnClose) {
    OptionsDialog& d = open();
    sprite::Sprite* mark = d.tipsMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->visible());
    const int mx = mark->getX() + mark->getWidth() / 2, my = mark->getY() + mark->getHeight() / 2;
    sprite::ButtonSprite* close = d.closeButton();
    const int cx = close->getX() + close->getWidth() / 2,
              cy = close->getY() + close->getHeight() / 2;

    // Pressing the mark toggles the dialog's own setting only. The banner keeps its value and
    // nothing is written.
    EXPECT_TRUE(move(d, mx, my));
    EXPECT_EQ(down(d, mx, my), 0);
    EXPECT_FALSE(d.tipsOn());
    EXPECT_FALSE(mark->visible());
    EXPECT_TRUE(m_tips->getUseTips());
    EXPECT_EQ(m_user->writes.count("SHOWTIPS"), 0u);

    // Close applies the toggle: the banner turns tips off and `SHOWTIPS` is stored as 0.
    EXPECT_EQ(down(d, cx, cy), OptionsDialog::kClose);
    EXPECT_FALSE(m_tips->getUseTips());
    EXPECT_EQ(stored("SHOWTIPS"), 0);
    d.show(false);

    // Reopened: the banner's setting again; a toggle left unclosed is
    // forgotten at the next opening.
    d.show(true);
    // Reopening reads the banner's setting, which is now off.
    EXPECT_FALSE(d.tipsOn());
    EXPECT_EQ(down(d, mx, my), 0);
    EXPECT_TRUE(d.tipsOn());
    EXPECT_TRUE(mark->visible());
    d.show(false);
    d.show(true);
    // A toggle that was not followed by close is dropped at the next showing.
    EXPECT_FALSE(d.tipsOn());
    EXPECT_FALSE(mark->visible());
    // Three clicks: two mark presses and the close.
    EXPECT_EQ(m_canvas->clicks, 3);
}

TEST_F(Options, WithoutTheTipsImageThereIsNoTipsMark) {
    // With only 95 images there is no tips mark, and its place neither answers presses nor reacts
    // to moves.
    m_images.setSize(95);
    m_tips->setUseTips(false);
    OptionsDialog& d = open();
    EXPECT_EQ(d.tipsMark(), nullptr);
    EXPECT_EQ(down(d, m_ints[70] + 2, m_ints[71] + 2), 0);
    EXPECT_EQ(m_canvas->clicks, 0);
    EXPECT_FALSE(move(d, m_ints[70] + 2, m_ints[71] + 2));
    sprite::ButtonSprite* close = d.closeButton();
    // Close still stores the banner's current setting, which is 0 here.
    EXPECT_EQ(down(d, close->getX() + 2, close->getY() + 2), OptionsDialog::kClose);
    EXPECT_EQ(stored("SHOWTIPS"), 0);
    EXPECT_FALSE(m_tips->getUseTips());
}

TEST_F(Options, ShownCentredAndTellsWhatReactsToAPress) {
    OptionsDialog& d = open();
    EXPECT_EQ(d.getX(), (800 - d.getWidth()) / 2);
    EXPECT_EQ(d.getY(), (600 - d.getHeight()) / 2);
    // `centre` recomputes the position from the canvas's new size.
    m_canvas->setSize(1024, 768);
    d.centre();
    EXPECT_EQ(d.getX(), (1024 - d.getWidth()) / 2);
    EXPECT_EQ(d.getY(), (768 - d.getHeight()) / 2);

    // The knob and a pattern square react to hover; the bare background does not.
    EXPECT_TRUE(move(d, d.knob()->getX() + 1, d.knob()->getY() + 1));
    EXPECT_TRUE(move(d, m_ints[58] + ox(), m_ints[59] + oy()));
    EXPECT_FALSE(move(d, 2, 2)) << "the background";
    // The type check matches the class name regardless of letter case.
    EXPECT_TRUE(d.typeof("optionsdialog"));
}

} // namespace
