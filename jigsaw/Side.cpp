// SPDX-License-Identifier: MIT
#include "jigsaw/Side.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "jigsaw/BigEndian.h"
#include "jigsaw/PieceSprite.h"
#include "lang/Rand.h"
#include "platform/Shims.h"

#include <cstdint>

namespace jigsaw {

// Starting outline settings, in force until the start dialog, setPieceSize or a saved record
// replaces them.
int32_t Side::gBaseX = 4;
int32_t Side::gBaseY = -12;
int32_t Side::gBaseVariability = 5;
int32_t Side::gCornerVariability = 4;
int32_t Side::gLobeHeight = 40;
int32_t Side::gLobeVariability = 7;
int32_t Side::gLobeX = 32;
int32_t Side::gLobeY = 16;
CutStyleT Side::gStyle = CutSmooth;

namespace {

// Up to variability pixels either way, never 0: two draws, the first for
// the distance and the second for the sign.
int jitter(int variability) {
    const int m = lang::rand();
    const int s = lang::rand();
    // The distance is 1 to variability: with variability 5 and a first draw of 12, it is 12 % 5 +
    // 1 = 3, and an odd second draw makes it -3.
    const int d = m % variability + 1;
    return (s & 1) ? -d : d;
}

// The length of the edge a side of this rotation runs along.
int edgeLength(int width, int height, int rotation) {
    // A side turned 90 or 270 degrees runs down the piece, so its length is the height.
    return (rotation == 90 || rotation == 270) ? height : width;
}

bool fits16(int32_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

} // namespace

void Side::addPoint(int x, int y, int variability) {
    if (m_count >= kMaxPoints) {
        OutputDebugString("Too many points\n");
        return;
    }
    tagPOINT p{x, y};
    // Rotation 180 mirrors x across the width: width 100 turns (30, 5) into (70, 5). Rotations 90
    // and 270 swap the axes, and 270 also mirrors across the height.
    switch (m_rotation) {
    case 90:
        p = {y, x};
        break;
    case 180:
        p = {m_width - x, y};
        break;
    case 270:
        p = {y, m_height - x};
        break;
    default:
        break;
    }
    // Zero variability skips the jitter, so the end points draw nothing and jitter never divides
    // by zero.
    if (variability != 0) {
        p.x += jitter(variability);
        p.y += jitter(variability);
    }
    m_points[m_count++] = p;
}

void Side::calculateBezierPoints(int width, int height, int, int, int rotation) {
    m_width = width;
    m_height = height;
    m_rotation = rotation;
    m_count = 0;
    // +1 puts the lobe outside the piece that makes the side; the neighbour
    // that copies it gets the hollow.
    const int dir = (lang::rand() & 1) ? -1 : 1;
    const int c = edgeLength(width, height, rotation);
    addPoint(0, 0, 0);
    if (gStyle != CutStraight) {
        // A lobed side has 7 points, within kMaxPoints. Each of the five jittered ones makes four
        // draws, so a side makes 21 draws in all. With the defaults and c = 100, the x values run
        // 0, 104, -32, 50, 132, -4, 100.
        addPoint(c + gBaseX, dir * gBaseY, gBaseVariability);
        addPoint(-gLobeX, dir * gLobeY, gLobeVariability);
        addPoint(c / 2, dir * gLobeHeight, gLobeVariability);
        addPoint(c + gLobeX, dir * gLobeY, gLobeVariability);
        addPoint(-gBaseX, dir * gBaseY, gBaseVariability);
    }
    addPoint(c, 0, 0);
}

void Side::calculateEdge(int width, int height, int, int, int rotation) {
    m_width = width;
    m_height = height;
    m_rotation = rotation;
    m_count = 0;
    const int c = edgeLength(width, height, rotation);
    addPoint(0, 0, 0);
    addPoint(c, 0, 0);
}

void Side::copyBezierPoints(const Side& other, int rotation) {
    // Reversing in place would overwrite points that have yet to be read, so a side copied onto
    // itself is reversed from a copy.
    if (&other == this) {
        Side copy = other;
        copyBezierPoints(copy, rotation);
        return;
    }
    m_width = other.m_width;
    m_height = other.m_height;
    m_count = other.m_count;
    m_rotation = rotation;
    for (int i = 0; i < m_count; ++i)
        m_points[i] = other.m_points[m_count - 1 - i];
}

void Side::adjustBezierPoints(int dx0, int dy0, int dx1, int dy1) {
    // An empty side is left as it is; with one point, both adjustments move that same point.
    if (m_count == 0) return;
    m_points[0].x += dx0;
    m_points[0].y += dy0;
    m_points[m_count - 1].x += dx1;
    m_points[m_count - 1].y += dy1;
}

void Side::setPoints(const tagPOINT* points, int count, int width, int height) {
    m_count = 0;
    m_width = width;
    m_height = height;
    // Bad input leaves the side empty but with the new size.
    if (!points || count < 0 || count > kMaxPoints) return;
    for (int i = 0; i < count; ++i)
        m_points[i] = points[i];
    m_count = count;
}

bool Side::load(io::InputStream& in) {
    m_count = 0;
    m_width = PieceSprite::gWidth;
    m_height = PieceSprite::gHeight;
    uint8_t count = 0;
    if (!readU8(in, count) || count > kMaxPoints) return false;
    // The points are read into a buffer first, so a short read leaves the side empty rather than
    // half filled.
    tagPOINT points[kMaxPoints];
    for (int i = 0; i < count; ++i) {
        int16_t x = 0;
        int16_t y = 0;
        if (!readI16(in, x) || !readI16(in, y)) return false;
        points[i] = {x, y};
    }
    for (int i = 0; i < count; ++i)
        m_points[i] = points[i];
    m_count = count;
    return true;
}

void Side::saveGlobals(io::OutputStream& out) {
    // The variability settings are not saved, since setPieceSize derives them again.
    writeI32(out, gBaseX);
    writeI32(out, gBaseY);
    writeI32(out, gCornerVariability);
    writeI32(out, gLobeHeight);
    writeI32(out, gLobeX);
    writeI32(out, gLobeY);
    writeU8(out, gStyle);
}

bool Side::loadGlobals(io::InputStream& in, int) {
    int32_t v[6];
    // All six values are read and checked before any is assigned, so a failure leaves every
    // setting as it was.
    for (int32_t& value : v)
        if (!readI32(in, value) || !fits16(value)) return false;
    uint8_t style = 0;
    if (!readU8(in, style)) return false;
    gBaseX = v[0];
    gBaseY = v[1];
    gCornerVariability = v[2];
    gLobeHeight = v[3];
    gLobeX = v[4];
    gLobeY = v[5];
    gStyle = static_cast<CutStyleT>(style);
    return true;
}

} // namespace jigsaw
