// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/Side.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jigsaw {

class PieceSprite;

// A puzzle as the options store keeps it: a plain record, its decoder (bytes
// in, a checked record out) and its encoder (always version 6).
//
// The bytes (big-endian two's complement, as records were first written):
// version (4, 5 or 6), kind (1 in progress, 15 completed: then only the end
// mark follows); from version 5 the seed (i32) and a rotation-allowed byte;
// from version 6 the picture's size as read and as fitted (4 x i32); the
// geometry (rows, columns, piece height, piece width, lobe margin: 5 x i32,
// and rotation allowed again, u8); the outline settings (base x, base y,
// corner variability, lobe height, lobe x, lobe y: 6 x i32, and the style,
// u8); the piece count (i32) and the pieces, lowest on the table first; the
// elapsed milliseconds (i32); the end mark 't'. A piece is x, y (i16 each),
// group (u8 in version 4, else i32), row, column and quarter turns (u8
// each), and in version 4 its four sides, each a point count (u8, at most 8)
// and the points (i16 x, i16 y).
//
// The decoder reads a record whole and checks it before anything may use
// it; the encoder refuses what the decoder would refuse, so that nothing is
// written that cannot be read back.
//
// Threads: a record belongs to whoever made it. captureGlobals and
// applyGlobals touch the class-wide values of PieceSprite and Side, which
// their callers serialise (no puzzle is being built meanwhile).
class SavedPuzzleRecord {
public:
    static constexpr uint8_t kVersion = 6;
    static constexpr uint8_t kInProgress = 1;
    static constexpr uint8_t kCompleted = 15;
    static constexpr uint8_t kEndMark = 't';
    // A piece's row and column are stored in a byte each.
    static constexpr int kMaxGridSide = 255;

    struct Piece {
        // The sprite's top-left corner, margin included.
        int16_t x = 0;
        int16_t y = 0;
        int32_t group = 0;
        // The cell, counted from 1.
        uint8_t row = 0;
        uint8_t col = 0;
        // Clockwise, 0 to 3.
        uint8_t quarterTurns = 0;
        // The outline: only version 4 records keep it; later ones draw it
        // again from the seed.
        std::array<Side, 4> sides{};
    };

    // The version read; encode writes version 6 whatever it says.
    uint8_t version = kVersion;
    bool completed = false;
    int32_t seed = 0;
    // The first of the two rotation-allowed bytes (versions 5 and 6); the
    // second, rotationAllowed, is the one in force.
    uint8_t leadingRotationAllowed = 0;
    // The picture's size as read and as fitted (version 6).
    int32_t origWidth = 0;
    int32_t origHeight = 0;
    int32_t scaledWidth = 0;
    int32_t scaledHeight = 0;
    int32_t rows = 0;
    int32_t cols = 0;
    int32_t pieceHeight = 0;
    int32_t pieceWidth = 0;
    int32_t maxLobe = 0;
    uint8_t rotationAllowed = 0;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t cornerVariability = 0;
    int32_t lobeHeight = 0;
    int32_t lobeX = 0;
    int32_t lobeY = 0;
    uint8_t style = CutSmooth;
    // Lowest on the table first.
    std::vector<Piece> pieces;
    int32_t elapsed = 0;

    // The record of a finished puzzle: 06 0F 74.
    static SavedPuzzleRecord completedRecord();

    // Reads a whole record. Answers null, with the record in out, when the
    // bytes are a record that a real puzzle can have; otherwise a short
    // reason, and out is unchanged. Bytes after the end mark are ignored.
    static const char* decode(const uint8_t* bytes, size_t length, SavedPuzzleRecord& out);
    // Appends the record's bytes as version 6 to out. Answers null, or the
    // reason it refuses (the decoder's reasons), leaving out unchanged.
    const char* encode(std::vector<uint8_t>& out) const;
    // Null when the record is one that a real puzzle can have, else why
    // not: the decoder's checks but the byte layout's.
    const char* check() const;

    // Fills the picture sizes, geometry and outline settings from the
    // class-wide values in force.
    void captureGlobals();
    // Puts the record's geometry and outline settings in force: the grid
    // (dropping the pieces of the old one), piece size, lobe margin,
    // rotation, tolerances and the jitter bounds that follow the piece
    // size; the picture sizes from version 6 on.
    void applyGlobals() const;
    // A piece's record as it lies on the table.
    static Piece pieceOf(PieceSprite& piece);
};

} // namespace jigsaw
