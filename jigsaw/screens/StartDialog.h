// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/Side.h"
#include "sprite/FancyContainer.h"
#include "util/RectangleNM.h"

#include <cstdint>

namespace lang {
class IntArray;
}
namespace sprite {
class AnimateSprite;
class ButtonSprite;
} // namespace sprite
namespace window {
class Event;
class ImageArray;
} // namespace window

namespace jigsaw {

class JigsawCanvas;
class ThumbnailSprite;

// The dialog shown below the cut preview before a new puzzle starts: a
// slider for the number of pieces, the cut style (smooth or straight), the
// corner skew (none, half, full) and whether pieces may turn. Every change
// sets the class-wide piece geometry and asks the canvas for a new preview
// cut. mouseDown answers 2001 to start, 2002 to go back to the gallery and
// 2008 after the rotation was switched.
//
// The slider's knob position is what the options store keeps ("PIECES"),
// not a count: the grid follows from it and the picture's size.
//
// Threads: the canvas builds the dialog on the loading thread, calls show,
// setDestination, setThumbnail and the cut-style and skew setters under its
// monitor, and the render thread runs nextFrame under it too, which so
// guards the glide fields. The mouse handlers run on the input thread, the
// only one that drags the knob; setThumbnail runs while the dialog is
// hidden or before it takes presses. The class-wide piece values carry no
// lock: they are written here while no puzzle is being built.
class StartDialog : public sprite::FancyContainer {
public:
    static constexpr int kResultStart = 2001;
    static constexpr int kResultBack = 2002;
    static constexpr int kResultRotation = 2008;

    StartDialog(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints);
    ~StartDialog() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "StartDialog"; }

    // One glide step, then the container's frame.
    bool nextFrame(int time, util::RectangleNM& rect, util::Region& region) override;
    // Also no glide under way.
    bool atRest() override;
    // Showing rises the dialog from below the canvas's bottom edge over 8
    // frames; hiding is at once.
    void show(bool v) override;
    // A straight glide to (x, y) over frames frames.
    void setDestination(int x, int y, int frames);

    int mouseDown(window::Event* e);
    // Whether the pointer is over something a click acts on, or drags.
    bool mouseMove(window::Event* e);
    // Ends a drag wherever the release happens; answers 0.
    int mouseUp(window::Event* e);

    // The picture size and the slider's range for the current puzzle
    // picture, then a fresh cut from the stored slider position. The
    // argument is not used.
    void setThumbnail(ThumbnailSprite* thumbnail);
    // Rows, columns and piece size for a knob at x; a new grid is cut.
    void piecesFromSlider(int x);
    void setSmooth();
    void setStraight();
    void setJagged();
    // 0 none, 1 half, 2 full.
    void setSkew(int s);

    // --- Read-only views for the canvas and tests ---
    int getSkew() const { return m_skew; }
    CutStyleT getStyle() const { return m_style; }
    // Puts the dialog's own choices back in force (cut style, skew and
    // rotation): resuming a saved puzzle puts that puzzle's settings in
    // force, and the next new puzzle must not inherit them.
    void applySettings();
    int getPictureWidth() const { return m_pictureWidth; }
    int getPictureHeight() const { return m_pictureHeight; }
    int getMaxCols() const { return m_maxCols; }
    int getMaxRows() const { return m_maxRows; }
    bool isDragging() const { return m_dragged != nullptr; }
    const util::RectangleNM& track() const { return m_track; }
    sprite::Sprite* knob() const { return m_knob; }
    sprite::Sprite* rotationMark() const { return m_rotationMark; }
    sprite::ButtonSprite* startButton() const { return m_startButton; }
    sprite::ButtonSprite* backButton() const { return m_backButton; }
    sprite::ButtonSprite* smoothButton() const { return m_smoothButton; }
    sprite::ButtonSprite* straightButton() const { return m_straightButton; }
    sprite::ButtonSprite* hoverButton() const { return m_hoverButton; }
    sprite::ButtonSprite* rotationButton() const { return m_rotationButton; }
    // n is 0, 1 or 2.
    sprite::ButtonSprite* skewButton(int n) const { return m_skewButtons[n]; }

private:
    int option(const char* key, int def) const;
    void setOption(const char* key, int value);
    // x kept within the knob's range.
    int clampToTrack(int x) const;
    // Moves the knob to x (clamped), y unchanged, and cuts for it.
    void slideTo(int x);
    void requestCut();

    JigsawCanvas* m_canvas;
    sprite::ButtonSprite* m_startButton = nullptr;
    sprite::ButtonSprite* m_backButton = nullptr;
    sprite::ButtonSprite* m_smoothButton = nullptr;
    sprite::ButtonSprite* m_straightButton = nullptr;
    sprite::Sprite* m_knob = nullptr;
    util::RectangleNM m_track;
    sprite::ButtonSprite* m_hoverButton = nullptr;
    sprite::ButtonSprite* m_skewButtons[3] = {};
    sprite::ButtonSprite* m_rotationButton = nullptr;
    sprite::Sprite* m_rotationMark = nullptr;
    int32_t m_skew = 1;
    CutStyleT m_style = CutSmooth;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    int32_t m_maxCols = 0;
    int32_t m_maxRows = 0;
    sprite::Sprite* m_dragged = nullptr;
    int32_t m_dragOffset = 0;
    int32_t m_sliderMin = 0;
    int32_t m_sliderMax = 0;
    int32_t m_slideFrames = 0;
    int32_t m_slideX = 0;
    int32_t m_slideY = 0;
};

} // namespace jigsaw
