// SPDX-License-Identifier: MIT
#pragma once

#include "sprite/Sprite.h"

#include <cstdint>

namespace sprite {
class SpriteArray;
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

private:
    // Column by column, as the class-wide table: (row, col) at
    // row + (col - 1) x rows - 1.
    sprite::SpriteArray* m_heldPieces = nullptr;
    int32_t m_heldRows = 0;
    int32_t m_heldCols = 0;
    int32_t m_smoothness = 41;
};

} // namespace jigsaw
