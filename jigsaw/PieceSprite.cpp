// SPDX-License-Identifier: MIT
#include "jigsaw/PieceSprite.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "jigsaw/BigEndian.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "lang/Rand.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "window/Image.h"

#include <algorithm>

namespace jigsaw {

int32_t PieceSprite::gWidth = 64;
int32_t PieceSprite::gHeight = 48;
int32_t PieceSprite::gMaxLobe = 24;
int32_t PieceSprite::gRows = 0;
int32_t PieceSprite::gCols = 0;
uint8_t PieceSprite::gRotationAllowed = 0;
int32_t PieceSprite::gSlopTolerance = 7;
int32_t PieceSprite::gOverlapTolerance = 7;
int32_t PieceSprite::gOrigWidth = 0;
int32_t PieceSprite::gOrigHeight = 0;
int32_t PieceSprite::gScaledWidth = 0;
int32_t PieceSprite::gScaledHeight = 0;
lang::ObjectArray& PieceSprite::gPieces = *new lang::ObjectArray;

namespace {

// Saved puzzles store a piece's row and column in one byte each.
constexpr int32_t kMaxGridSide = 255;
// Positions and outline points of saved puzzles are 16-bit.
constexpr int32_t kMaxLength = INT16_MAX;

// The jitter bounds follow the piece size alone. Saved puzzles do not store
// them, so loading derives them again; otherwise a puzzle resumed after
// another grid was chosen would get outlines other than those it was cut
// with.
void setVariabilities(int w, int h) {
    Side::gBaseVariability = std::min(5, w / 16);
    Side::gLobeVariability = std::min(7, ((3 * h) / 5) / 4);
}

// The entry of gPieces for a cell, or null outside the grid.
lang::Object** cellOf(int row, int col) {
    if (row < 1 || row > PieceSprite::gRows || col < 1 || col > PieceSprite::gCols) return nullptr;
    const int i = row + (col - 1) * PieceSprite::gRows - 1;
    if (i >= PieceSprite::gPieces.length) return nullptr;
    return &PieceSprite::gPieces[i];
}

// The corner draws: two for each moved axis, also when the skew is 0, so
// that the skew does not change the sequence of later pieces.
int cornerOffset() {
    if (Side::gCornerVariability == 0) {
        lang::rand();
        lang::rand();
        return 0;
    }
    const int m = lang::rand();
    const int s = lang::rand();
    const int d = m % Side::gCornerVariability + 1;
    return (s & 1) ? -d : d;
}

} // namespace

PieceSprite::PieceSprite(int row, int col, bool isNew) : m_row(row), m_col(col) {
    initSprite();
    if (gRotationAllowed && isNew) m_rotation = (lang::rand() % 4) * 90;
    m_group = row + (col - 1) * gRows - 1;
    initSides(row, col);
    if (isNew) {
        window::Image* image = makeImage();
        if (image) {
            setImage(image, 1, 1);
            image->release();
        }
    }
    registerPiece();
}

PieceSprite::PieceSprite(int row, int col, int x, int y, int group, int rotation)
    : m_group(group), m_row(row), m_col(col), m_rotation(rotation) {
    initSprite();
    setPosition(x, y);
    registerPiece();
}

PieceSprite::~PieceSprite() {
    if (m_unrotatedImage) m_unrotatedImage->release();
}

void PieceSprite::initSprite() {
    int w = getMaxWidth();
    int h = getMaxHeight();
    // A turnable piece is square, so that a quarter turn keeps its size.
    if (gRotationAllowed) w = h = std::max(w, h);
    m_width = w;
    m_height = h;
    m_halfWidth = w / 2;
    m_halfHeight = h / 2;
    m_cols = 1;
    m_rows = 1;
    m_cells = 1;
    m_last = 0;
}

void PieceSprite::registerPiece() {
    if (lang::Object** cell = cellOf(m_row, m_col)) {
        if (*cell && *cell != this) (*cell)->release();
        *cell = this;
    }
}

bool PieceSprite::typeof(const char* name) const {
    return name == kTypeName || strcmpi(name, kTypeName) == 0 || AnimateSprite::typeof(name);
}

void PieceSprite::initSides(int row, int col) {
    Side& top = m_sides[kTop];
    Side& right = m_sides[kRight];
    Side& bottom = m_sides[kBottom];
    Side& left = m_sides[kLeft];

    // A neighbour can only be missing when the caller broke the build order;
    // its side is then taken as a border.
    PieceSprite* above = row > 1 ? getPiece(row - 1, col) : nullptr;
    if (above)
        top.copyBezierPoints(above->m_sides[kBottom], 0);
    else
        top.calculateEdge(gWidth, gHeight, gMaxLobe, gMaxLobe, 0);

    if (col >= gCols) {
        right.calculateEdge(gWidth, gHeight, gMaxLobe, gMaxLobe, 90);
    } else {
        right.calculateBezierPoints(gWidth, gHeight, gMaxLobe, gMaxLobe, 90);
        if (above) right.adjustBezierPoints(above->m_cornerDx, above->m_cornerDy, 0, 0);
    }

    PieceSprite* before = col > 1 ? getPiece(row, col - 1) : nullptr;
    if (before)
        left.copyBezierPoints(before->m_sides[kRight], 270);
    else
        left.calculateEdge(gWidth, gHeight, gMaxLobe, gMaxLobe, 270);

    if (row >= gRows) {
        bottom.calculateEdge(gWidth, gHeight, gMaxLobe, gMaxLobe, 180);
    } else {
        bottom.calculateBezierPoints(gWidth, gHeight, gMaxLobe, gMaxLobe, 180);
        if (before) bottom.adjustBezierPoints(0, 0, before->m_cornerDx, before->m_cornerDy);
    }

    // The bottom-right corner is the last point of the right side and the
    // first of the bottom side.
    int dx = 0;
    if (col < gCols) {
        dx = cornerOffset();
        if (row >= gRows) {
            dx = 0;
        } else {
            right.adjustBezierPoints(0, 0, dx, 0);
            bottom.adjustBezierPoints(dx, 0, 0, 0);
        }
    }
    int dy = 0;
    if (row < gRows) {
        dy = cornerOffset();
        if (col >= gCols) {
            dy = 0;
        } else {
            right.adjustBezierPoints(0, 0, 0, dy);
            bottom.adjustBezierPoints(0, dy, 0, 0);
        }
    }
    m_cornerDx = dx;
    m_cornerDy = dy;
}

PieceSprite* PieceSprite::getPiece(int row, int col) {
    lang::Object** cell = cellOf(row, col);
    return cell ? static_cast<PieceSprite*>(*cell) : nullptr;
}

void PieceSprite::setPieceSize(int w, int h) {
    gWidth = w;
    gHeight = h;
    Side::gBaseX = w / 16;
    Side::gBaseY = -(h / 4);
    Side::gLobeHeight = static_cast<int32_t>(0.7333333333333334 * std::min(w, h) - 1.0);
    Side::gLobeX = w / 2;
    Side::gLobeY = h / 3;
    setVariabilities(w, h);
    calculateTolerance();
    gMaxLobe = h / 2 + 1;
}

void PieceSprite::calculateTolerance() {
    const int t = gHeight / 11;
    gSlopTolerance = std::max(7, t);
    gOverlapTolerance = std::max(7, t);
}

void PieceSprite::setPuzzleSize(int rows, int cols) {
    releasePieces();
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    gPieces.setSize(0);
    gPieces.setSize(rows * cols);
    gRows = rows;
    gCols = cols;
}

void PieceSprite::releasePieces() {
    for (int i = 0; i < gPieces.length; ++i) {
        lang::Object* piece = gPieces[i];
        gPieces[i] = nullptr;
        if (piece) piece->release();
    }
}

void PieceSprite::save(io::OutputStream& out) {
    const SavedPuzzleRecord::Piece piece = SavedPuzzleRecord::pieceOf(*this);
    writeI16(out, piece.x);
    writeI16(out, piece.y);
    writeI32(out, piece.group);
    writeU8(out, piece.row);
    writeU8(out, piece.col);
    writeU8(out, piece.quarterTurns);
}

void PieceSprite::saveGlobals(io::OutputStream& out) {
    writeI32(out, gOrigWidth);
    writeI32(out, gOrigHeight);
    writeI32(out, gScaledWidth);
    writeI32(out, gScaledHeight);
    writeI32(out, gRows);
    writeI32(out, gCols);
    writeI32(out, gHeight);
    writeI32(out, gWidth);
    writeI32(out, gMaxLobe);
    writeU8(out, gRotationAllowed);
}

bool PieceSprite::loadGlobals(io::InputStream& in, int version) {
    int32_t picture[4] = {gOrigWidth, gOrigHeight, gScaledWidth, gScaledHeight};
    if (version >= 6) {
        for (int32_t& size : picture)
            if (!readI32(in, size) || size < 0) return false;
    }
    int32_t rows = 0, cols = 0, height = 0, width = 0, maxLobe = 0;
    uint8_t rotationAllowed = 0;
    if (!readI32(in, rows) || !readI32(in, cols) || !readI32(in, height) || !readI32(in, width) ||
        !readI32(in, maxLobe) || !readU8(in, rotationAllowed))
        return false;
    if (rows < 1 || rows > kMaxGridSide || cols < 1 || cols > kMaxGridSide) return false;
    if (width < 1 || width > kMaxLength || height < 1 || height > kMaxLength) return false;
    if (maxLobe < 0 || maxLobe > kMaxLength) return false;

    gOrigWidth = picture[0];
    gOrigHeight = picture[1];
    gScaledWidth = picture[2];
    gScaledHeight = picture[3];
    setPuzzleSize(rows, cols);
    gHeight = height;
    gWidth = width;
    gMaxLobe = maxLobe;
    gRotationAllowed = rotationAllowed;
    setVariabilities(width, height);
    calculateTolerance();
    return true;
}

util::RectangleNM* PieceSprite::getBounding() {
    util::RectangleNM* r = AnimateSprite::getBounding();
    if (m_hasShadow) {
        r->width += 4;
        r->height += 4;
    }
    return r;
}

void PieceSprite::setHasShadow(bool on) {
    if ((m_hasShadow != 0) == on) return;
    addToBounding();
    m_hasShadow = on ? 1 : 0;
    addToBounding();
}

util::RectangleNM PieceSprite::getActualBounds() {
    const int a = (3 * m_width) / 4;
    const int b = (3 * m_height) / 4;
    return util::RectangleNM(getCenterX() - a / 2, getCenterY() - b / 2, a, b);
}

void PieceSprite::setSides(const Side sides[4]) {
    for (int i = 0; i < 4; ++i)
        m_sides[i] = sides[i];
}

void PieceSprite::completeInit(int version) {
    if (version >= 5) {
        // The draw of the cut is repeated and dropped: the stored rotation
        // stands, and the outlines follow the same sequence.
        if (gRotationAllowed) lang::rand();
        initSides(m_row, m_col);
    }
    lang::TRelease<window::Image> current(holdImage());
    if (current) return;
    window::Image* image = makeImage();
    if (image) {
        setImage(image, 1, 1);
        image->release();
    }
}

} // namespace jigsaw
