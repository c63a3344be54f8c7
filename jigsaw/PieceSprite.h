// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/Side.h"
#include "lang/Object.h"
#include "lang/ObjectArray.h"

#include <cstdint>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace jigsaw {

// One piece of the puzzle: its grid cell, its rotation and its outline,
// and the class-wide geometry of the whole puzzle (piece size, lobe margin,
// grid, snapping tolerances and the table of all pieces).
//
// The outlines of a puzzle are drawn from the C-library-style generator of
// the thread that builds its pieces, right after that thread's
// util::Random::seed, visiting the cells in row-major order. Saved puzzles
// are regenerated from their seed the same way, so that order and every
// draw made here must never change.
//
// Threads: the pieces of one puzzle are built on one thread. The class-wide
// values carry no lock; the start dialog and the saved-puzzle reader write
// them while no puzzle is being built.
class PieceSprite : public lang::Object {
public:
    // Indices of the sides, in the order they run around the piece.
    static constexpr int kTop = 0;
    static constexpr int kRight = 1;
    static constexpr int kBottom = 2;
    static constexpr int kLeft = 3;

    // A piece of a new puzzle (isNew) or of the cut preview. When rotation
    // is allowed a new piece first draws its rotation; a preview piece
    // draws none. Every piece above and to the left must already be
    // registered; this one registers itself in gPieces, which holds its
    // creation reference.
    PieceSprite(int row, int col, bool isNew);
    ~PieceSprite() override;
    PieceSprite(const PieceSprite&) = delete;
    PieceSprite& operator=(const PieceSprite&) = delete;

    bool typeof(const char* name) const override;
    static const char* type() { return "PieceSprite"; }

    // Builds the four sides and moves this piece's bottom-right grid corner
    // (cornerDx, cornerDy). The top and left sides are copies of the
    // neighbours' bottom and right sides; the right and bottom sides are
    // new. Each inner corner is moved once, by the piece to its upper left,
    // so all four pieces around it meet there; border corners never move.
    void initSides(int row, int col);

    int getRow() const { return m_row; }
    int getCol() const { return m_col; }
    int getRotation() const { return m_rotation; }
    int getCornerDx() const { return m_cornerDx; }
    int getCornerDy() const { return m_cornerDy; }
    // kTop, kRight, kBottom or kLeft.
    const Side& getSide(int which) const { return m_sides[which]; }
    Side& getSide(int which) { return m_sides[which]; }

    // The piece of a cell, counted from 1; null when the cell is empty or
    // outside the grid.
    static PieceSprite* getPiece(int row, int col);

    // Sets the piece size and every outline setting derived from it, the
    // tolerances and the lobe margin.
    static void setPieceSize(int w, int h);
    static void calculateTolerance();
    // Drops the current pieces and gives gPieces rows x cols empty cells.
    static void setPuzzleSize(int rows, int cols);
    // Releases every piece's creation reference and empties every cell.
    static void releasePieces();

    // The geometry record of saved puzzles: picture and fitted sizes, rows,
    // columns, piece height, piece width, lobe margin, rotation allowed.
    static void saveGlobals(io::OutputStream& out);
    // Applies a geometry record of the given version (the picture sizes come
    // first from version 6). Answers false and changes nothing when the
    // record ends early or describes a grid no saved puzzle can hold.
    static bool loadGlobals(io::InputStream& in, int version);

    // A piece sprite's size and the range a piece is placed in.
    static int getMaxWidth() { return gWidth + 2 * gMaxLobe; }
    static int getMaxHeight() { return gHeight + 2 * gMaxLobe; }
    static int getWidthWithLobe() { return gWidth + gMaxLobe; }
    static int getHeightWithLobe() { return gHeight + gMaxLobe; }
    static int getMaxLobe() { return gMaxLobe; }
    static int getPieceWidth() { return gWidth; }
    static int getPieceHeight() { return gHeight; }
    static int getRows() { return gRows; }
    static int getCols() { return gCols; }
    static bool getRotationAllowed() { return gRotationAllowed != 0; }
    static void setRotationAllowed(bool allowed) { gRotationAllowed = allowed ? 1 : 0; }
    static int getOrigWidth() { return gOrigWidth; }
    static int getOrigHeight() { return gOrigHeight; }
    static int getScaledWidth() { return gScaledWidth; }
    static int getScaledHeight() { return gScaledHeight; }

    static int32_t gWidth;
    static int32_t gHeight;
    // Margin around the grid cell inside a piece's sprite, room for lobes.
    static int32_t gMaxLobe;
    static int32_t gRows;
    static int32_t gCols;
    static uint8_t gRotationAllowed;
    static int32_t gSlopTolerance;
    static int32_t gOverlapTolerance;
    // The picture as read from the puzzle file and as fitted to the table.
    static int32_t gOrigWidth;
    static int32_t gOrigHeight;
    static int32_t gScaledWidth;
    static int32_t gScaledHeight;
    // Every piece of the current puzzle or preview, column by column: the
    // cell (row, col) is at row + (col - 1) x gRows - 1.
    static lang::ObjectArray gPieces;

private:
    int32_t m_row;
    int32_t m_col;
    // Degrees clockwise: 0, 90, 180 or 270.
    int32_t m_rotation = 0;
    int32_t m_cornerDx = 0;
    int32_t m_cornerDy = 0;
    Side m_sides[4];
};

} // namespace jigsaw
