// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/PieceSprite.h"
#include "jigsaw/Side.h"
#include "lang/Rand.h"

#include <functional>
#include <utility>
#include <vector>

using Points = std::vector<std::pair<int, int>>;

// A side's curve points as plain pairs, to compare with tables.
inline Points pointsOf(const jigsaw::Side& side) {
    Points out;
    for (int i = 0; i < side.getBezierCount(); ++i)
        out.emplace_back(side.getBezierPoints()[i].x, side.getBezierPoints()[i].y);
    return out;
}

// The outline settings are class-wide: each test that changes them keeps one
// of these, which puts every value back and drops the pieces it built.
struct ShapeSettings {
    ShapeSettings() = default;
    ~ShapeSettings() {
        using jigsaw::PieceSprite;
        using jigsaw::Side;
        PieceSprite::setPuzzleSize(rows, cols);
        Side::gBaseX = baseX;
        Side::gBaseY = baseY;
        Side::gBaseVariability = baseVariability;
        Side::gCornerVariability = cornerVariability;
        Side::gLobeHeight = lobeHeight;
        Side::gLobeVariability = lobeVariability;
        Side::gLobeX = lobeX;
        Side::gLobeY = lobeY;
        Side::gStyle = style;
        PieceSprite::gWidth = width;
        PieceSprite::gHeight = height;
        PieceSprite::gMaxLobe = maxLobe;
        PieceSprite::gRotationAllowed = rotationAllowed;
        PieceSprite::gSlopTolerance = slop;
        PieceSprite::gOverlapTolerance = overlap;
        PieceSprite::gOrigWidth = origWidth;
        PieceSprite::gOrigHeight = origHeight;
        PieceSprite::gScaledWidth = scaledWidth;
        PieceSprite::gScaledHeight = scaledHeight;
    }
    ShapeSettings(const ShapeSettings&) = delete;
    ShapeSettings& operator=(const ShapeSettings&) = delete;

    int32_t baseX = jigsaw::Side::gBaseX;
    int32_t baseY = jigsaw::Side::gBaseY;
    int32_t baseVariability = jigsaw::Side::gBaseVariability;
    int32_t cornerVariability = jigsaw::Side::gCornerVariability;
    int32_t lobeHeight = jigsaw::Side::gLobeHeight;
    int32_t lobeVariability = jigsaw::Side::gLobeVariability;
    int32_t lobeX = jigsaw::Side::gLobeX;
    int32_t lobeY = jigsaw::Side::gLobeY;
    jigsaw::CutStyleT style = jigsaw::Side::gStyle;
    int32_t width = jigsaw::PieceSprite::gWidth;
    int32_t height = jigsaw::PieceSprite::gHeight;
    int32_t maxLobe = jigsaw::PieceSprite::gMaxLobe;
    int32_t rows = jigsaw::PieceSprite::gRows;
    int32_t cols = jigsaw::PieceSprite::gCols;
    uint8_t rotationAllowed = jigsaw::PieceSprite::gRotationAllowed;
    int32_t slop = jigsaw::PieceSprite::gSlopTolerance;
    int32_t overlap = jigsaw::PieceSprite::gOverlapTolerance;
    int32_t origWidth = jigsaw::PieceSprite::gOrigWidth;
    int32_t origHeight = jigsaw::PieceSprite::gOrigHeight;
    int32_t scaledWidth = jigsaw::PieceSprite::gScaledWidth;
    int32_t scaledHeight = jigsaw::PieceSprite::gScaledHeight;
};

// How many values fn drew from the calling thread's generator. The values
// that follow fn are found again in a fresh run of the same sequence; four
// of them (60 bits) leave no room for a chance match.
inline int drawsMadeBy(const std::function<void()>& fn) {
    constexpr unsigned kStart = 20240611;
    constexpr int kSignature = 4;
    constexpr int kLimit = 1 << 20;
    lang::srand(kStart);
    fn();
    int signature[kSignature];
    for (int& v : signature)
        v = lang::rand();
    lang::srand(kStart);
    std::vector<int> seen;
    for (int n = 0; n < kLimit; ++n) {
        while (static_cast<int>(seen.size()) < n + kSignature)
            seen.push_back(lang::rand());
        bool match = true;
        for (int i = 0; i < kSignature && match; ++i)
            match = seen[n + i] == signature[i];
        if (match) return n;
    }
    return -1;
}
