// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/Side.h"
#include "lang/ObjectArray.h"
#include "sprite/AnimateSprite.h"

#include <atomic>
#include <cstdint>

namespace io {
class InputStream;
class OutputStream;
} // namespace io
namespace lang {
class String;
}
namespace sprite {
class FancyContainer;
class SpriteBase;
} // namespace sprite
namespace util {
class RectangleNM;
}
namespace window {
class Graphics;
class Image;
} // namespace window

namespace jigsaw {

// One piece of the puzzle on the table: an animated sprite of one frame
// whose image is its part of the puzzle picture, cut out along its outline,
// with a light and a dark rim and turned by its rotation. The class also
// keeps the puzzle's geometry (piece size, lobe margin, grid, snapping
// tolerances), the fitted puzzle picture and the table of all pieces.
//
// Groups: pieces with equal group ids move as one. Every group operation
// visits the pieces in row-major order through getPiece.
//
// The outlines of a puzzle are drawn from the C-library-style generator of
// the thread that builds its pieces, right after that thread's
// util::Random::seed, visiting the cells in row-major order. Saved puzzles
// are regenerated from their seed the same way, so that order and every
// draw made here must never change.
//
// Threads: the pieces of one puzzle are built on one thread (the piece
// thread, or the input thread for the cut preview); a piece's unrotated
// image is made there, before the piece is shown. The class-wide geometry
// and outline settings carry no lock; the start dialog and the saved-puzzle
// reader write them while no puzzle is being built. The cut smoothness is an
// atomic. The class-wide pictures are swapped and read under a lock of
// their own (a leaf), and makeImage keeps a reference to the picture while
// it cuts, so a refit on the main task never frees pixels being read. A
// piece's image is swapped under the piece's own monitor, which drawShadow
// also takes; in the engine's lock order it comes after the canvas's, the
// dirty region's and any child list's monitors and before the sprite's own
// dirty lock. Group operations, turning and snapping run on the input thread
// under the canvas's monitor, which also holds off the render thread's
// glide steps; positions follow the sprite's rules.
class PieceSprite : public sprite::AnimateSprite {
public:
    // Indices of the sides, in the order they run around the piece.
    static constexpr int kTop = 0;
    static constexpr int kRight = 1;
    static constexpr int kBottom = 2;
    static constexpr int kLeft = 3;

    // A piece of a new puzzle (isNew) or of the cut preview. When rotation
    // is allowed a new piece first draws its rotation; a preview piece
    // draws none and has no image. Every piece above and to the left must
    // already be registered; this one registers itself in gPieces, which
    // holds its creation reference. Its group id is its index there.
    PieceSprite(int row, int col, bool isNew);
    // A piece of a saved puzzle, from its validated record: position (also
    // the glide's destination), group, cell and rotation in degrees. It
    // registers itself in gPieces, has no image and no outline yet:
    // completeInit (or setSides, for records that store the outline) does
    // the rest.
    PieceSprite(int row, int col, int x, int y, int group, int rotation);
    ~PieceSprite() override;

    bool typeof(const char* name) const override;
    // One object, whoever asks: the table asks every piece in every frame
    // it draws, with this very name, and is answered without comparing it.
    static constexpr char kTypeName[] = "PieceSprite";
    static const char* type() { return kTypeName; }

    void drawSprite(window::Graphics& g) override;
    // Grown by 4 pixels across and down while the piece is raised, so that
    // its shadow is repainted too.
    util::RectangleNM* getBounding() override;

    // Builds the four sides and moves this piece's bottom-right grid corner
    // (cornerDx, cornerDy). The top and left sides are copies of the
    // neighbours' bottom and right sides; the right and bottom sides are
    // new. Each inner corner is moved once, by the piece to its upper left,
    // so all four pieces around it meet there; border corners never move.
    void initSides(int row, int col);
    // Takes a stored outline (records that keep the sides).
    void setSides(const Side sides[4]);
    // Finishes a piece of a saved puzzle: from version 5 on, the rotation
    // draw when rotation is allowed (dropped: the record's rotation stands)
    // and initSides; for every version the image when it has none.
    void completeInit(int version);

    // A new piece image, the caller's reference, or null without a puzzle
    // picture.
    virtual window::Image* makeImage();
    // Replaces the image with a freshly made one.
    virtual void setupImage();
    // Sets the alpha of a sprite-sized image from the outline, moved by
    // (dx, dy) and subtracted when either is non-zero; drawn at the cut
    // smoothness. flag is unused.
    void fillMask(window::Image& image, int flag, int dx, int dy);
    // The piece's shadow, 4 pixels down and right, at a quarter strength.
    void drawShadow(window::Graphics& g);
    // The four cut lines at the piece's position in g's colour, curves of
    // smoothness segments.
    void drawEdges(window::Graphics& g, int smoothness);
    // A box of corners, each edge included; empty while left > right.
    struct CornerBox {
        int64_t left = INT64_MAX;
        int64_t top = INT64_MAX;
        int64_t right = INT64_MIN;
        int64_t bottom = INT64_MIN;
        bool isEmpty() const { return left > right || top > bottom; }
    };
    // Widens box to hold every corner drawEdges draws its lines through at
    // smoothness, before g's offset: the lines never leave that box.
    void addEdgeCorners(int smoothness, CornerBox& box) const;
    // Three quarters of the sprite's width and height about its centre.
    util::RectangleNM getActualBounds();

    int getRow() const { return m_row; }
    int getCol() const { return m_col; }
    int getRotation() const { return m_rotation; }
    int getCornerDx() const { return m_cornerDx; }
    int getCornerDy() const { return m_cornerDy; }
    // kTop, kRight, kBottom or kLeft.
    const Side& getSide(int which) const { return m_sides[which]; }
    Side& getSide(int which) { return m_sides[which]; }
    int getLeft() { return getX(); }
    int getTop() { return getY(); }
    int getCenterX() { return getX() + m_halfWidth; }
    int getCenterY() { return getY() + m_halfHeight; }
    int getCenterDestX() const { return getDestinationX() + m_halfWidth; }
    int getCenterDestY() const { return getDestinationY() + m_halfHeight; }
    int getHalfWidth() const { return m_halfWidth; }
    int getHalfHeight() const { return m_halfHeight; }
    int getGroup() const { return m_group; }
    bool hasShadow() const { return m_hasShadow != 0; }
    // Marks the area with and without the shadow, so that the shadow's
    // pixels are repainted when it goes.
    void setHasShadow(bool on);
    bool isConnected() const { return m_connected != 0; }

    // --- Groups ---
    // This piece's group takes other's id.
    void add(PieceSprite& other);
    static void changeGroup(int from, int to);
    static bool allInOneGroup();
    // Adds every piece of the group to the container again, each on top.
    void bringGroupToFront(sprite::FancyContainer& container);
    static void bringGroupToFront(int group, sprite::FancyContainer& container);
    // Puts every piece of this group but anchor directly above anchor.
    void moveBackTo(sprite::FancyContainer& container, sprite::SpriteBase* anchor);
    // A piece still gliding keeps gliding, to its destination moved as
    // well, so that it ends in its place relative to the rest.
    void moveGroupBy(int dx, int dy);
    static void moveGroupBy(int group, int dx, int dy);
    void moveGroupTo(int x, int y);
    // Every piece of the group glides by (dx, dy) from its destination in
    // 4 frames.
    static void slideGroupBy(int group, int dx, int dy);
    void getGroupRange(int& minCol, int& minRow, int& maxCol, int& maxRow);
    // The first piece of this group in the range that fits other.
    bool okToJoinGroupTo(PieceSprite& other, PieceSprite*& fitting, int minCol, int minRow,
                         int maxCol, int maxRow);
    // The snapping test: a grid neighbour of the same rotation within the
    // tolerances.
    bool okToJoinTo(PieceSprite& other);
    // Slides this group into place beside other and merges it into other's.
    void joinTo(PieceSprite& other);
    int piecesInGroup();
    void calcConnected();
    // calcConnected for every piece of the grid in one pass over it (one
    // call per piece would pass over the grid once for each); answers the
    // number of pieces of the largest group, 0 without pieces.
    static int calcAllConnected();
    bool isEdgePiece() const;
    bool isConnectedToEdge();
    bool isInSameGroup(const PieceSprite& other) const { return m_group == other.m_group; }
    bool fitsAbove(const PieceSprite& other) const;
    bool fitsBelow(const PieceSprite& other) const;
    bool fitsLeftOf(const PieceSprite& other) const;
    bool fitsRightOf(const PieceSprite& other) const;
    // The screen offset between grid neighbours at this piece's rotation.
    void getRotatedDimensions(int& dx, int& dy) const;
    // A quarter turn about (px, py).
    void rotate(int px, int py, bool clockwise);
    void rotateGroup(int px, int py, bool clockwise);
    void setGroupShadow(bool on);
    static void setGroupShadow(int group, bool on);

    // --- The puzzle and its picture ---
    // Reads the puzzle file's picture and fits it to width x height (it
    // shrinks only when larger in both); throws a lang::Exception when the
    // file cannot be read or its picture not decoded, leaving the pictures
    // in force. The picture as read is kept, so that refit needs no reading;
    // the file it came from, unchanged since (same path, size and
    // modification time), is not read again, and a fitted picture made from
    // it at the size asked is kept as it is.
    static void start(const lang::String& file, int width, int height);
    // Fits the picture last read by start to width x height again; without
    // one it does nothing. Never reads a file and never throws.
    static void refit(int width, int height);
    // The size a picture of w x h is fitted to in width x height: the
    // pieces' picture, and the picture the start dialog lays its grid over.
    static void fittedSize(int w, int h, int width, int height, int& fittedWidth,
                           int& fittedHeight);
    // Drops the picture as read and the fitted one.
    static void clearPictures();
    // Keeps a reference to image (which may be null) and loads its pixels.
    // Puzzle pictures are opaque: pieces take their colours and never
    // their alpha.
    static void setPuzzleImage(window::Image* image);
    // No reference is added.
    static window::Image* getPuzzleImage();
    // The smoothness piece outlines are drawn with while images are made;
    // fixed when a cut starts, so that nothing else changes it meanwhile.
    static void setCutSmoothness(int smoothness);
    static int getCutSmoothness();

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

    // This piece's record in a saved puzzle (version 6): where it comes to
    // rest (x, y as i16), its group (i32), row, column and quarter turns (u8
    // each). It is the piece record SavedPuzzleRecord writes.
    void save(io::OutputStream& out);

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
    // cell (row, col) is at row + (col - 1) x gRows - 1. Never destroyed:
    // the program may end while the game's threads still use the pieces.
    static lang::ObjectArray& gPieces;

private:
    // The sprite's size, centre and one-frame layout from the class-wide
    // geometry.
    void initSprite();
    // Registers this piece in its cell of gPieces.
    void registerPiece();
    // Where side k (kTop to kLeft) begins: its points are relative to it.
    void sideOrigin(int k, int& x, int& y) const;
    // The unrotated piece image cut from picture, or null when it cannot be
    // had.
    window::Image* cutImage(window::Image& picture);
    // The fitted picture with a reference for the caller, or null.
    static window::Image* holdPuzzleImage();

    static std::atomic<int> gCutSmoothness;

    int32_t m_group = 0;
    int32_t m_halfWidth = 0;
    int32_t m_halfHeight = 0;
    uint8_t m_hasShadow = 0;
    uint8_t m_connected = 0;
    int32_t m_row;
    int32_t m_col;
    // Degrees clockwise: 0, 90, 180 or 270.
    int32_t m_rotation = 0;
    window::Image* m_unrotatedImage = nullptr;
    int32_t m_cornerDx = 0;
    int32_t m_cornerDy = 0;
    Side m_sides[4];
};

} // namespace jigsaw
