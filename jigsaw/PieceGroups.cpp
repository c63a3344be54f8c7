// SPDX-License-Identifier: MIT
// Groups of pieces: moving, stacking, the snapping test, joining and
// turning.
#include "jigsaw/PieceSprite.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "sprite/FancyContainer.h"
#include "window/Image.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

namespace jigsaw {

namespace {

// Every group operation visits the pieces in row-major order, the order
// stacking and sliding have always followed.
template <class Visit> void forEachPiece(Visit visit) {
    // Rows and columns are numbered from 1 up to getRows() and getCols(), and cells with no piece
    // are skipped.
    for (int row = 1; row <= PieceSprite::getRows(); ++row)
        for (int col = 1; col <= PieceSprite::getCols(); ++col)
            if (PieceSprite* piece = PieceSprite::getPiece(row, col)) visit(*piece);
}

// Walks the whole grid on every call and picks out the members of the group, so each group
// operation costs a full scan whatever the group's size.
template <class Visit> void forEachInGroup(int group, Visit visit) {
    forEachPiece([&](PieceSprite& piece) {
        if (piece.getGroup() == group) visit(piece);
    });
}

// How this piece lies beside other in the grid.
enum class Relation { None, Above, Below, LeftOf, RightOf };

// At most one of these holds, since each needs the same row or column and an adjacent index; Above
// means other sits one row further down in the grid.
Relation relationOf(const PieceSprite& piece, const PieceSprite& other) {
    if (piece.fitsAbove(other)) return Relation::Above;
    if (piece.fitsBelow(other)) return Relation::Below;
    if (piece.fitsLeftOf(other)) return Relation::LeftOf;
    if (piece.fitsRightOf(other)) return Relation::RightOf;
    return Relation::None;
}

// At 0 and 180 a piece's grid width lies along the screen's x axis; at 90 and 270 the axes swap.
bool upright(int rotation) {
    return rotation == 0 || rotation == 180;
}

} // namespace

// Every piece of this piece's group takes other's group number, so other's group keeps its number.
void PieceSprite::add(PieceSprite& other) {
    changeGroup(m_group, other.m_group);
}

// Relabels by scanning for from; with from equal to to nothing changes.
void PieceSprite::changeGroup(int from, int to) {
    forEachInGroup(from, [&](PieceSprite& piece) { piece.m_group = to; });
}

// False when the grid has no piece at (1, 1); otherwise every piece is compared with that first
// piece's group.
bool PieceSprite::allInOneGroup() {
    const PieceSprite* first = getPiece(1, 1);
    if (!first) return false;
    bool one = true;
    forEachPiece([&](PieceSprite& piece) { one = one && piece.m_group == first->m_group; });
    return one;
}

void PieceSprite::bringGroupToFront(sprite::FancyContainer& container) {
    bringGroupToFront(m_group, container);
}

// Each member is passed to container.add in row-major order, so that order sets how the group's
// pieces stack among themselves.
void PieceSprite::bringGroupToFront(int group, sprite::FancyContainer& container) {
    forEachInGroup(group, [&](PieceSprite& piece) { container.add(&piece); });
}

// The anchor is skipped so it is never added relative to itself.
void PieceSprite::moveBackTo(sprite::FancyContainer& container, sprite::SpriteBase* anchor) {
    forEachInGroup(m_group, [&](PieceSprite& piece) {
        if (&piece != anchor) container.add(&piece, anchor);
    });
}

void PieceSprite::moveGroupBy(int dx, int dy) {
    moveGroupBy(m_group, dx, dy);
}

// The destination is saved before movePosition and, only while a slide is still in progress
// (m_steps above 0), restored shifted by the same offset, so the slide carries on toward a target
// that moved with the group.
void PieceSprite::moveGroupBy(int group, int dx, int dy) {
    forEachInGroup(group, [&](PieceSprite& piece) {
        const int destX = piece.m_destX;
        const int destY = piece.m_destY;
        piece.movePosition(dx, dy);
        if (piece.m_steps > 0) {
            piece.m_destX = destX + dx;
            piece.m_destY = destY + dy;
        }
    });
}

// The offset comes from this piece, so it lands at (x, y) and the rest of the group keeps its
// layout around it.
void PieceSprite::moveGroupTo(int x, int y) {
    moveGroupBy(x - getX(), y - getY());
}

// Shifts destinations, not current positions, so the group glides to its new place rather than
// jumping.
void PieceSprite::slideGroupBy(int group, int dx, int dy) {
    forEachInGroup(group, [&](PieceSprite& piece) {
        piece.setDestination(piece.getDestinationX() + dx, piece.getDestinationY() + dy, 4);
    });
}

// Inclusive bounds in grid cells; e.g. members at (row 2, col 3), (3, 3) and (3, 4) give columns 3
// to 4 and rows 2 to 3.
void PieceSprite::getGroupRange(int& minCol, int& minRow, int& maxCol, int& maxRow) {
    minCol = maxCol = m_col;
    minRow = maxRow = m_row;
    forEachInGroup(m_group, [&](PieceSprite& piece) {
        minCol = std::min(minCol, static_cast<int>(piece.m_col));
        maxCol = std::max(maxCol, static_cast<int>(piece.m_col));
        minRow = std::min(minRow, static_cast<int>(piece.m_row));
        maxRow = std::max(maxRow, static_cast<int>(piece.m_row));
    });
}

// Scans the given cell range row-major and reports through fitting the first member of this group
// that can join other; fitting is left untouched when the answer is false.
bool PieceSprite::okToJoinGroupTo(PieceSprite& other, PieceSprite*& fitting, int minCol, int minRow,
                                  int maxCol, int maxRow) {
    for (int row = minRow; row <= maxRow; ++row)
        for (int col = minCol; col <= maxCol; ++col) {
            PieceSprite* piece = getPiece(row, col);
            if (piece && piece->m_group == m_group && piece->okToJoinTo(other)) {
                fitting = piece;
                return true;
            }
        }
    return false;
}

// Pieces already in one group, turned differently, or joined to a hidden piece never snap.
bool PieceSprite::okToJoinTo(PieceSprite& other) {
    if (other.m_group == m_group || other.m_rotation != m_rotation || !other.visible())
        return false;
    int dx = 0;
    int dy = 0;
    getRotatedDimensions(dx, dy);
    const int cx = getCenterX();
    const int cy = getCenterY();
    const int ox = other.getCenterX();
    const int oy = other.getCenterY();
    // a is the offset across the joint, b the one along it.
    int a = 0;
    int b = 0;
    // dx and dy are signed, so one formula serves both 0 and 180. For example, at rotation 0 with
    // gHeight 50, centres (100, 100) and (103, 148) for Above give a = -3 and b = 2.
    switch (relationOf(*this, other)) {
    case Relation::None:
        return false;
    case Relation::Above:
        if (upright(m_rotation)) {
            a = cx - ox;
            b = cy + dy - oy;
        } else {
            a = cy - oy;
            b = cx - ox - dx;
        }
        break;
    case Relation::Below:
        if (upright(m_rotation)) {
            a = cx - ox;
            b = cy - oy - dy;
        } else {
            a = cy - oy;
            b = cx + dx - ox;
        }
        break;
    case Relation::LeftOf:
        if (upright(m_rotation)) {
            a = cy - oy;
            b = cx + dx - ox;
        } else {
            a = cx - ox;
            b = cy + dy - oy;
        }
        break;
    case Relation::RightOf:
        if (upright(m_rotation)) {
            a = cy - oy;
            b = cx - ox - dx;
        } else {
            a = cx - ox;
            b = cy - oy - dy;
        }
        break;
    }
    // Both limits are inclusive.
    return std::abs(a) <= gSlopTolerance && std::abs(b) <= gOverlapTolerance;
}

// The target is taken from other's destination centre, so a piece still sliding is met where it
// will rest. For example, at rotation 0, Above, with other's destination centre (200, 300) and
// gHeight 50, the target is (200, 250).
void PieceSprite::joinTo(PieceSprite& other) {
    int dx = 0;
    int dy = 0;
    getRotatedDimensions(dx, dy);
    const int ox = other.getCenterDestX();
    const int oy = other.getCenterDestY();
    int tx = getCenterDestX();
    int ty = getCenterDestY();
    const bool up = upright(m_rotation);
    switch (relationOf(*this, other)) {
    case Relation::None:
        break;
    case Relation::Above:
        tx = up ? ox : ox + dx;
        ty = up ? oy - dy : oy;
        break;
    case Relation::Below:
        tx = up ? ox : ox - dx;
        ty = up ? oy + dy : oy;
        break;
    case Relation::LeftOf:
        tx = up ? ox - dx : ox;
        ty = up ? oy : oy - dy;
        break;
    case Relation::RightOf:
        tx = up ? ox + dx : ox;
        ty = up ? oy : oy + dy;
        break;
    }
    // With no grid relation the shift is zero, but the groups still merge below.
    slideGroupBy(m_group, tx - getCenterDestX(), ty - getCenterDestY());
    add(other);
    m_connected = 1;
    other.m_connected = 1;
}

// Trusts m_connected without counting, so the flag must be current (joinTo, calcConnected or
// calcAllConnected set it).
int PieceSprite::piecesInGroup() {
    if (!m_connected) return 1;
    int n = 0;
    forEachInGroup(m_group, [&](PieceSprite&) { ++n; });
    return n;
}

void PieceSprite::calcConnected() {
    bool connected = false;
    // Set once any other piece shares the group.
    forEachInGroup(m_group, [&](PieceSprite& piece) { connected = connected || &piece != this; });
    m_connected = connected ? 1 : 0;
}

// Counts group sizes in a first pass, then flags every piece in a second. Returns the largest
// size, or 0 with no pieces, so the answer equals the piece count once the puzzle is whole.
int PieceSprite::calcAllConnected() {
    std::unordered_map<int32_t, int> sizes;
    forEachPiece([&](PieceSprite& piece) { ++sizes[piece.m_group]; });
    int largest = 0;
    forEachPiece([&](PieceSprite& piece) {
        const int n = sizes[piece.m_group];
        piece.m_connected = n > 1 ? 1 : 0;
        largest = std::max(largest, n);
    });
    return largest;
}

bool PieceSprite::isEdgePiece() const {
    return m_row == 1 || m_row == gRows || m_col == 1 || m_col == gCols;
}

bool PieceSprite::isConnectedToEdge() {
    // A lone edge piece answers false, since the connection is checked first.
    if (!m_connected) return false;
    if (isEdgePiece()) return true;
    bool edge = false;
    forEachInGroup(m_group, [&](PieceSprite& piece) { edge = edge || piece.isEdgePiece(); });
    return edge;
}

bool PieceSprite::fitsAbove(const PieceSprite& other) const {
    return m_col == other.m_col && other.m_row == m_row + 1;
}

bool PieceSprite::fitsBelow(const PieceSprite& other) const {
    return m_col == other.m_col && m_row == other.m_row + 1;
}

bool PieceSprite::fitsLeftOf(const PieceSprite& other) const {
    return m_row == other.m_row && other.m_col == m_col + 1;
}

bool PieceSprite::fitsRightOf(const PieceSprite& other) const {
    return m_row == other.m_row && m_col == other.m_col + 1;
}

// These are signed screen offsets from a piece's centre to its grid neighbours' centres; any
// rotation other than 90, 180 or 270 is treated as 0.
void PieceSprite::getRotatedDimensions(int& dx, int& dy) const {
    switch (m_rotation) {
    case 90:
        dx = gHeight;
        dy = gWidth;
        break;
    case 180:
        dx = -gWidth;
        dy = -gHeight;
        break;
    case 270:
        dx = -gHeight;
        dy = -gWidth;
        break;
    default:
        dx = gWidth;
        dy = gHeight;
        break;
    }
}

// The image is made before the lock is taken. m_width is read after setImage. For example, about
// (100, 100), a sprite at (120, 100) with width 40 turns clockwise to (60, 120), and the
// counter-clockwise formula takes it back.
void PieceSprite::rotate(int px, int py, bool clockwise) {
    m_rotation = clockwise ? (m_rotation + 90) % 360 : (m_rotation + 270) % 360;
    lang::TRelease<window::Image> image(makeImage());
    lang::Lock lock(*this, lang::Lock::NoRef);
    if (image)
        setImage(image, 1, 1);
    else
        addToBounding();
    // The square sprite turns a quarter about (px, py); a counter-clockwise
    // turn undoes a clockwise one.
    if (clockwise)
        setPosition(px + py - m_y - m_width, py + m_x - px);
    else
        setPosition(px - py + m_y, px + py - m_x - m_width);
}

void PieceSprite::rotateGroup(int px, int py, bool clockwise) {
    // Every member turns about the same point under this piece's lock, so the group keeps its
    // shape.
    lang::Lock lock(*this, lang::Lock::NoRef);
    forEachInGroup(m_group, [&](PieceSprite& piece) { piece.rotate(px, py, clockwise); });
}

void PieceSprite::setGroupShadow(bool on) {
    setGroupShadow(m_group, on);
}

void PieceSprite::setGroupShadow(int group, bool on) {
    forEachInGroup(group, [&](PieceSprite& piece) { piece.setHasShadow(on); });
}

} // namespace jigsaw
