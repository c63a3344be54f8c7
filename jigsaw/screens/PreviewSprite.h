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
class PreviewOutlines;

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
// Drawing them still takes several frames' time at a thousand pieces. So the
// canvas may order them for a new cut, have them drawn away from the frames
// and hand them over when done; until then the preview goes on showing the
// outlines it showed before, and never draws the ordered ones itself.
//
// Threads: the canvas calls copyPieces, orderOutlines, takeOutlines and
// releasePieces under its monitor (the cut preview's update on the input
// thread); drawSprite runs in the screen update on the main task, which
// holds that monitor too. No lock of its own; the ordered outlines are
// drawn outside it, from references of their own.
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
    // drawn at smoothness. The outlines it kept stay aside, to be shown
    // while those of the new cut are drawn elsewhere.
    void copyPieces(int smoothness);
    // The held piece of (row, col), counted from 1; null when nothing is
    // held there.
    PieceSprite* getPiece(int row, int col);
    void releasePieces();

    // The outlines of the held cut, in lines of the colour rgb, to be drawn
    // by the caller (a new reference) and handed back through takeOutlines.
    // Until then the preview shows the outlines of the cut before, where it
    // had them in the colour it draws in, or none. An order not yet handed
    // back is abandoned by the next one and by a new cut.
    PreviewOutlines* orderOutlines(uint32_t rgb);
    // The outlines ordered last, drawn: kept from now on. False, and nothing
    // taken, when they are not the ones ordered last, or were abandoned.
    bool takeOutlines(PreviewOutlines& drawn);
    // Asks the drawing of the ordered outlines to stop: the game is ending,
    // or the preview is let go. It goes on waiting for them.
    void abandonOutlines();
    // The outlines ordered and not yet handed back; null when none are.
    PreviewOutlines* getOrderedOutlines() const { return m_ordered; }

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
    // The held pieces' outlines in lines of the colour rgb, not yet drawn.
    PreviewOutlines* outlinesOfHeldCut(uint32_t rgb);
    // Each held piece's outline drawn straight into g, as the image holds
    // them.
    void drawOutlines(window::Graphics& g);
    // Sets the pixels of the outline image, where g's clip lets them, in
    // g's image; false (and nothing drawn) when g is not a context whose
    // lines land exactly there.
    bool copyOutlines(window::Graphics& g);
    // The outlines of the cut before, while those of the held cut are
    // drawn elsewhere: copied as copyOutlines copies, where their colour is
    // g's; otherwise none.
    void copyEarlierOutlines(window::Graphics& g);
    // The outline image for lines of the colour rgb: kept, or drawn anew.
    // Null when there is nothing to draw or no image can be had.
    window::Image* outlinesIn(uint32_t rgb);
    void keepOutlines(PreviewOutlines& drawn);
    // Keeps the outlines on show, if any, as those of the cut before.
    void setOutlinesAside();
    void dropOutlines();
    void dropEarlierOutlines();
    void dropPieces();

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
    // Ordered for the held cut and not yet handed back.
    PreviewOutlines* m_ordered = nullptr;
    // The kept outlines of the cut before, shown while m_ordered is drawn.
    window::Image* m_earlier = nullptr;
    int32_t m_earlierX = 0;
    int32_t m_earlierY = 0;
    uint32_t m_earlierColor = 0;
};

} // namespace jigsaw
