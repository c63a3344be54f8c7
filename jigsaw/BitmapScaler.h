// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "util/Dimension.h"
#include "util/RectangleNM.h"

#include <cstdint>

namespace window {
class Image;
}

// Resamples 0xAARRGGBB images: scales a rectangle of the source to a new
// size (nearest neighbour or area averaging) and rotates, exactly by quarter
// turns or by any angle. Everything is integer 16.16 fixed point, so that the
// results are the same on every machine: piece masks and saved puzzles rely
// on them bit for bit.
//
// Each scale or rotate replaces the previous result, which the scaler owns
// until detach(). Pixels outside the source image read as 0 (transparent
// black).
//
// Threads: one thread at a time; the source must not change while read.
class BitmapScaler : public lang::Object {
public:
    // Resampling modes.
    static constexpr int kNearest = 0;
    static constexpr int kAreaAverage = 1;

    // 1.0 in 16.16.
    static constexpr int32_t kOne = 0x10000;

    explicit BitmapScaler(window::Image* source);
    ~BitmapScaler() override;
    BitmapScaler(const BitmapScaler&) = delete;
    BitmapScaler& operator=(const BitmapScaler&) = delete;

    void changeSourceImage(window::Image* source);

    // The rect of the source (all of it when null) resampled to width x
    // height; the result stays the scaler's. Any other mode gives a cleared
    // image. No image without source pixels, for a size of 0 or less, or for
    // a size no picture may have.
    window::Image* scale(int width, int height, util::RectangleNM* rect, int mode);
    // Rotates clockwise on screen by angle radians and resizes by factor.
    // At factor 1.0 and a whole quarter turn the pixels are copied exactly,
    // ignoring rect. No image for a factor of 0 or one so extreme that the
    // matrix leaves 16.16.
    window::Image* rotate(double angle, util::RectangleNM* rect, int mode, double factor);

    // Hands the last result to the caller, who adopts its reference.
    window::Image* detach();

    // (ox, oy) = (x a + y b, x c + y d) with the current matrix.
    void xformpoint(int x, int y, int& ox, int& oy) const;

    static void releaseImage(window::Image* image);

    bool typeof(const char* name) const override;

    // The weight of a source pixel covered wx across and wy down (16.16
    // each, 0x10000 meaning whole): a pixel cut in both directions rounds
    // through ((wx >> 1) (wy >> 1)) >> 14.
    static int32_t coverWeight(int32_t wx, int32_t wy) {
        if (wx == kOne) return wy;
        if (wy == kOne) return wx;
        return static_cast<int32_t>((int64_t(wx >> 1) * int64_t(wy >> 1)) >> 14);
    }

    // 16.16 truncated toward zero.
    static int32_t toFixed(double v) { return static_cast<int32_t>(v * kOne); }

private:
    // A new cleared destination with alpha, replacing the previous one.
    window::Image* getImage(int w, int h);
    util::RectangleNM wholeSource() const;
    // The source pixel at (x, y), 0 outside the source image.
    uint32_t pixelAt(int64_t x, int64_t y) const;

    void scaleNearest(const util::RectangleNM& rect);
    void scaleArea(const util::RectangleNM& rect);
    void quarterTurn(int degrees);
    void rotateNearest(const util::RectangleNM& rect);
    void rotateArea(const util::RectangleNM& rect);

    // What a rotation of rect reads: its centre, and the part of it inside
    // the source, [x0, x1) x [y0, y1).
    struct RotationSource {
        int64_t cx, cy, x0, y0, x1, y1;
    };
    RotationSource rotationSource(const util::RectangleNM& rect) const;

    uint32_t* m_sourcePixels = nullptr;
    window::Image* m_source = nullptr;
    // Width in pixels per buffer row; height in rows.
    util::Dimension m_sourceSize;
    int32_t m_rowSurplus = 0;
    window::Image* m_destination = nullptr;
    util::Dimension m_destinationSize;
    util::RectangleNM m_sourceRect;
    int32_t m_a = 0;
    int32_t m_b = 0;
    int32_t m_c = 0;
    int32_t m_d = 0;
};
