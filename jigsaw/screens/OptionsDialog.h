// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/FancyContainer.h"
#include "util/RectangleNM.h"

#include <cstdint>

namespace lang {
class IntArray;
}
namespace sprite {
class ButtonSprite;
class User;
} // namespace sprite
namespace window {
class AudioClip;
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

class GameTips;
class JigsawCanvas;

// The options screen: the table's colour from a grid of squares, its
// pattern from a row of squares, the effects volume on a slider that plays
// a test sound, and the tips banner on or off. Colour and pattern go to the
// canvas as result codes, which the canvas applies and stores; the volume
// and the tips setting are stored here.
//
// The knob's place and the volume map onto each other one way only (see
// positionFor and volumeFor): the knob's right end is 255, and a knob that
// has not moved keeps the stored volume exactly, whatever the track's
// length.
//
// Threads: built on the loading thread. The canvas calls show, centre and
// the mouse handlers under its monitor (the handlers on the input thread,
// which so also sets the effects volume and plays the test sound; centre on
// the main task at a resize); the render thread steps the children under
// the same monitor. No lock of its own.
class OptionsDialog : public sprite::FancyContainer {
public:
    static constexpr int kClose = 100;
    // The two tables of pattern places hold this many.
    static constexpr int kMaxPatterns = 10;

    // Places the knob by the stored volume and the markers by the stored
    // colour and pattern. testSound may be null.
    OptionsDialog(sprite::User* user, JigsawCanvas* canvas, window::ImageArray& images,
                  lang::IntArray& ints, window::AudioClip* testSound);
    ~OptionsDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "OptionsDialog"; }

    // Showing centres the dialog and takes the tips setting from the tips
    // banner afresh, so a toggle not closed with the close button is
    // forgotten.
    void show(bool v) override;
    // kClose for the close button, n >= 1 for colour square n, -m for
    // pattern square m, else 0. The first control hit takes the press.
    int mouseDown(window::Event* e);
    // Drags the knob, or answers whether the pointer is over something that
    // reacts to a press.
    bool mouseMove(window::Event* e);
    // Ends a drag of the knob. Answers 0.
    int mouseUp(window::Event* e);
    void centre();

    // The colour square under (x, y), first in row order, or 0. A square's
    // far edges belong to it.
    int colorSquare(int x, int y) const;
    // The pattern square under (x, y), or 0.
    int patternSquare(int x, int y) const;
    // Moves the colour marker onto square n; nothing for n < 1.
    void selectColor(int n);
    // Moves the pattern marker onto square m; nothing for a square the
    // dialog does not have.
    void selectPattern(int m);
    // Stores the volume the knob's place stands for, sets the effects
    // volume and plays the test sound, when the volume changed.
    void setAudioVolume();

    // The knob's x for volume v (0 to 255).
    int positionFor(int v) const;
    // The volume for the knob at x; the current volume where x is its
    // place.
    int volumeFor(int x) const;

    sprite::ButtonSprite* closeButton() const { return m_closeButton; }
    sprite::Sprite* knob() const { return m_knob; }
    sprite::Sprite* colorMarker() const { return m_colorMarker; }
    sprite::Sprite* patternMarker() const { return m_patternMarker; }
    // Null with fewer than 96 images.
    sprite::Sprite* tipsMark() const { return m_tipsMark; }
    bool tipsOn() const { return m_tipsOn; }
    int volume() const { return m_volume; }
    const util::RectangleNM& track() const { return m_track; }
    int knobMin() const { return m_knobMin; }
    int knobMax() const { return m_knobMax; }

protected:
    // The canvas's tips banner, or null; a test stands in here.
    virtual GameTips* tips();

private:
    // x clamped to the knob's range.
    int clampKnob(int x) const;
    void moveKnob(int x);

    sprite::User* m_user;
    JigsawCanvas* m_canvas;
    sprite::ButtonSprite* m_closeButton = nullptr;
    sprite::Sprite* m_colorMarker = nullptr;
    sprite::Sprite* m_patternMarker = nullptr;
    sprite::Sprite* m_knob = nullptr;
    sprite::Sprite* m_tipsMark = nullptr;
    bool m_tipsOn = true;
    util::RectangleNM m_track;
    // Held with a reference of the dialog's own.
    window::AudioClip* m_testSound = nullptr;
    int32_t m_colorRows = 0;
    int32_t m_colorCols = 0;
    int32_t m_colorStepX = 0;
    int32_t m_colorStepY = 0;
    int32_t m_colorSize = 0;
    int32_t m_colorX = 0;
    int32_t m_colorY = 0;
    int32_t m_patternCount = 0;
    int32_t m_patternX[kMaxPatterns] = {};
    int32_t m_patternY[kMaxPatterns] = {};
    int32_t m_patternSize = 0;
    sprite::Sprite* m_dragged = nullptr;
    int32_t m_dragOffset = 0;
    int32_t m_knobMin = 0;
    int32_t m_knobMax = 0;
    // The volume the knob stands for, as last stored (0 to 255).
    int32_t m_volume = 255;
};

} // namespace jigsaw
