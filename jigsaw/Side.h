// SPDX-License-Identifier: MIT
#pragma once

#include "window/tagPOINT.h"

#include <cstdint>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace jigsaw {

// How pieces are cut. Stored as one byte in saved puzzles, so the values
// must stay as they are.
enum CutStyleT : uint8_t {
    CutStraight = 0,
    CutSmooth = 1,
    // Lobed like CutSmooth; it looks coarse only because the start dialog
    // pairs it with a low Bezier smoothness.
    CutJagged = 2,
};

// One side of a piece: a single Bezier curve of up to eight control points,
// relative to the side's own corner of the grid cell (top and left sides:
// the top-left corner; right: the top-right; bottom: the bottom-left). Taken
// top, right, bottom, left the four sides run clockwise around the piece.
// A side shared by two pieces is one curve, seen backwards by the second.
//
// Saved puzzles keep only the seed: outlines are drawn again from the
// calling thread's C-library-style generator, so the order and number of
// draws made here must never change.
//
// Threads: a side belongs to the thread building its piece. The class-wide
// settings carry no lock; the start dialog and the saved-puzzle reader write
// them while no outline is being made.
class Side {
public:
    static constexpr int kMaxPoints = 8;

    Side() = default;

    // Appends a point given in the top side's frame (x along the edge, y
    // across it), mapped to this side's rotation and then jittered by up to
    // variability pixels on each axis (four draws; none when variability
    // is 0). A full side keeps its points and draws nothing.
    void addPoint(int x, int y, int variability);
    // A new side for a piece of width x height: lobed, or straight under
    // CutStraight. Always draws the lobe's direction first, so a straight
    // cut still makes one draw per inner side. a and b are unused.
    void calculateBezierPoints(int width, int height, int a, int b, int rotation);
    // A straight border side; draws nothing. a and b are unused.
    void calculateEdge(int width, int height, int a, int b, int rotation);
    // This side becomes other run backwards in the same frame: the view of
    // a shared side from the neighbouring piece.
    void copyBezierPoints(const Side& other, int rotation);
    // Moves the first point by (dx0, dy0) and the last by (dx1, dy1).
    void adjustBezierPoints(int dx0, int dy0, int dx1, int dy1);
    // A stored outline for a piece of width x height: the first count points
    // (at most kMaxPoints) as they are, neither mapped nor jittered.
    void setPoints(const tagPOINT* points, int count, int width, int height);

    int getBezierCount() const { return m_count; }
    tagPOINT* getBezierPoints() { return m_points; }
    const tagPOINT* getBezierPoints() const { return m_points; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getRotation() const { return m_rotation; }

    // Reads a side stored with a version-4 record (count, then x and y of
    // each point) and takes the class-wide piece size as its own. Answers
    // false, with the side left empty, when the record ends early or claims
    // more than eight points.
    bool load(io::InputStream& in);

    static void setStyle(CutStyleT style) { gStyle = style; }
    // Called whenever a puzzle picture is set up; outlines need no
    // preparation.
    static void start() {}
    // The settings record of saved puzzles: base x, base y, corner
    // variability, lobe height, lobe x, lobe y, style.
    static void saveGlobals(io::OutputStream& out);
    // Applies a settings record (the same in every version). Answers false
    // and changes nothing when the record ends early or holds an offset
    // outside 16 bits, which no cut makes.
    static bool loadGlobals(io::InputStream& in, int version);

    // Class-wide outline settings; setPieceSize of PieceSprite derives all
    // but the corner variability and the style from the piece size.
    static int32_t gBaseX;
    static int32_t gBaseY;
    static int32_t gBaseVariability;
    // Jitter bound of the inner grid corners (the start dialog's skew).
    static int32_t gCornerVariability;
    static int32_t gLobeHeight;
    static int32_t gLobeVariability;
    static int32_t gLobeX;
    static int32_t gLobeY;
    static CutStyleT gStyle;

private:
    tagPOINT m_points[kMaxPoints] = {};
    int32_t m_count = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rotation = 0;
};

} // namespace jigsaw
