// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Asked again and again while a picture is read for a box, between its rows
// (and between the scans of a JPEG that has several): true gives the reading
// up, and the reader fails as it does for a broken picture. A gallery that
// is closed, or whose thumbnails are replaced, need not wait for a decoder
// to finish a picture nobody will see. Empty: never given up.
using AbandonReading = std::function<bool()>;

// How a picture is read for a box it is shown in (a gallery's thumbnail):
// reduced by the largest of 2, 4 and 8 that leaves it no smaller than the
// box in either direction where it was larger (the steps of libjpeg's
// scaled decoding), then cut to the box from its top left corner, the part
// the box shows. A picture that fits the box is taken whole and unchanged,
// pixel for pixel. So a puzzle file whose thumbnail is as large as a
// picture may be costs about what a thumbnail costs, not a whole picture.
//
// The readers that reduce by themselves (PNG, GIF) hand every full-size
// pixel of the kept part to add; each reduced pixel is the average of its
// square, its colours weighted by alpha so that transparent pixels lend no
// colour.
class PictureReduction {
public:
    // How far a picture is reduced and what of it is kept, without the
    // buffers: for readers that reduce by themselves (libjpeg's), and for
    // code that must not hold objects with destructors (a decode that
    // libjpeg may jump out of).
    struct Extent {
        int factor;
        // The kept part, in reduced pixels.
        int width;
        int height;
        // The full-size columns and rows it is made from.
        int sourceWidth;
        int sourceHeight;
    };
    // A box of 0 or less either way keeps the picture whole.
    static Extent measure(int width, int height, int boxWidth, int boxHeight);

    PictureReduction(int width, int height, int boxWidth, int boxHeight);

    int factor() const { return m_factor; }
    // The kept part, in reduced pixels.
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The full-size columns and rows the kept part is made from.
    int sourceWidth() const { return m_sourceWidth; }
    int sourceHeight() const { return m_sourceHeight; }

    // Takes the full-size pixel (x, y), 0xAARRGGBB, inside the source area.
    void add(int x, int y, uint32_t argb) {
        if (m_factor == 1) {
            m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + x] = argb;
            return;
        }
        uint32_t* sum =
            &m_sums[(static_cast<std::size_t>(y / m_factor) * static_cast<std::size_t>(m_width) +
                     static_cast<std::size_t>(x / m_factor)) *
                    4];
        const uint32_t alpha = argb >> 24;
        sum[0] += alpha;
        sum[1] += ((argb >> 16) & 0xFF) * alpha;
        sum[2] += ((argb >> 8) & 0xFF) * alpha;
        sum[3] += (argb & 0xFF) * alpha;
    }

    // A new block of width() x height() pixels 0xAARRGGBB, allocated with
    // malloc (the caller frees it), or null when there is no memory for it.
    // Pixels never added stay transparent black.
    unsigned char* finish();

private:
    int m_factor = 1;
    int m_width = 0;
    int m_height = 0;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    // Unreduced: the kept pixels themselves. Reduced: per reduced pixel the
    // sums of alpha and of each colour times alpha.
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_sums;
};
