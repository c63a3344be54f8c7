// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"

#include <cstdint>

namespace sprite {
class SpriteArray;
}
namespace window {
class Image;
}

namespace jigsaw {

class PieceSprite;

// The cut preview: the puzzle picture (its image, set and placed by the
// canvas) with the outlines of the pieces as they would be cut now. It holds
// its own reference to each preview piece, so that the canvas may replace
// the class-wide piece table while the preview still draws the old cut.
// The outlines are drawn with the smoothness the pieces were cut with,
// passed to each drawing; the class-wide smoothness is never touched.
//
// A large cut has a thousand outlines, and every frame that changes any part
// of the preview (the progress bar over it while the puzzle is cut) would
// draw them all again. So they are drawn once per cut and colour into an
// image of their own, clear but for the outlines' pixels, whose pixels are
// then set where the frame's clip lets them: the very pixels, in the very
// colour, the lines would have set.
//
// Threads: the canvas calls copyPieces and releasePieces under its monitor
// (the cut preview's update on the input thread); drawSprite runs in the
// screen update on the main task, which holds that monitor too. No lock of
// its own.
class PreviewSprite : public sprite::Sprite {
public:
    PreviewSprite();
    // Releases the pieces first.
    ~PreviewSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "PreviewSprite"; }

    // The picture, then each held piece's cut lines at its position
    // relative to the preview's top-left corner, row by row.
    void drawSprite(window::Graphics& g) override;

    // Drops what it holds and takes a reference to every piece of the
    // class-wide table (an empty cell stays empty); the outlines will be
    // drawn at smoothness.
    void copyPieces(int smoothness);
    // The held piece of (row, col), counted from 1; null when nothing is
    // held there.
    PieceSprite* getPiece(int row, int col);
    void releasePieces();

    int getHeldRows() const { return m_heldRows; }
    int getHeldCols() const { return m_heldCols; }
    int getSmoothness() const { return m_smoothness; }
    // The outlines as last drawn into their own image, and where its top
    // left lies relative to the preview's; null until a drawing made it,
    // and again after every new cut.
    window::Image* getOutlineImage() const { return m_outlines; }
    int getOutlineX() const { return m_outlinesX; }
    int getOutlineY() const { return m_outlinesY; }

private:
    // Each held piece's outline drawn straight into g, as the image holds
    // them.
    void drawOutlines(window::Graphics& g);
    // Sets the pixels of the outline image, where g's clip lets them, in
    // g's image; false (and nothing drawn) when g is not a context whose
    // lines land exactly there.
    bool copyOutlines(window::Graphics& g);
    // The outline image for lines of the colour rgb: kept, or drawn anew.
    // Null when there is nothing to draw or no image can be had.
    window::Image* outlinesIn(uint32_t rgb);
    void dropOutlines();

    // Column by column, as the class-wide table: (row, col) at
    // row + (col - 1) x rows - 1.
    sprite::SpriteArray* m_heldPieces = nullptr;
    int32_t m_heldRows = 0;
    int32_t m_heldCols = 0;
    int32_t m_smoothness = 41;
    window::Image* m_outlines = nullptr;
    int32_t m_outlinesX = 0;
    int32_t m_outlinesY = 0;
    // 0xRRGGBB of the lines in m_outlines.
    uint32_t m_outlinesColor = 0;
};

} // namespace jigsaw
