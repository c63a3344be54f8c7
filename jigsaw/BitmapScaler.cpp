// SPDX-License-Identifier: MIT
#include "jigsaw/BitmapScaler.h"

#include "lang/Math.h"
#include "platform/Shims.h"
#include "platform/Surface.h"
#include "window/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Positions and weights below are in fixed point, where kOne is one whole pixel and the low 16
// bits are the fraction.
constexpr int64_t kOne = BitmapScaler::kOne;

// Totals of weights can pass 64 bits only for rectangles far larger than
// any picture; sums of channel values never do.
using Wide = unsigned __int128;

// The source pixels one destination pixel covers along one axis: from s0 to
// s0 + step in 16.16, with the covered fraction of the first and last pixel.
// Every pixel between them is covered whole.
struct Span {
    // The default span is empty, last below first, and so is a span built with a step of 0 or
    // less; both give a weight total of 0.
    int64_t first = 0;
    int64_t last = -1;
    int32_t wFirst = 0;
    int32_t wLast = 0;

    Span() = default;
    Span(int64_t s0, int64_t step) {
        if (step <= 0) return;
        const int64_t s1 = s0 + step;
        // With arithmetic shifts a negative position floors, so a box starting at -0.5 covers
        // pixel -1; pixelAt and clip keep such pixels out of the sums.
        first = s0 >> 16;
        // s1 - 1 puts an end lying exactly on a pixel border into the pixel before it: s1 = 3.0
        // gives last 2 with wLast a whole kOne, not an extra pixel of weight 0.
        last = (s1 - 1) >> 16;
        // For s0 = 1.5 and step 1.0, first is 1 and last 2, each covered by half. The min caps
        // wFirst when the span lies inside one pixel: s0 = 1.25 and step 0.5 give first equal to
        // last and wFirst 0.5.
        wFirst = static_cast<int32_t>(std::min(step, kOne - (s0 & 0xFFFF)));
        wLast = static_cast<int32_t>(s1 - (last << 16));
    }

    // p == first is tested before last, so a one-pixel span answers wFirst; pixels strictly
    // between first and last are whole.
    int32_t weight(int64_t p) const {
        if (p == first) return wFirst;
        return p == last ? wLast : static_cast<int32_t>(kOne);
    }
};

// The sum of the weights of one row of xs whose pixels are covered wy down.
Wide rowWeight(const Span& xs, int32_t wy) {
    if (xs.last < xs.first) return 0;
    // A one-pixel row contributes wFirst only; a wider row adds wLast and the whole pixels
    // between, counted by one multiplication instead of a loop.
    Wide sum = static_cast<uint32_t>(BitmapScaler::coverWeight(xs.wFirst, wy));
    if (xs.last > xs.first) {
        sum += static_cast<uint32_t>(BitmapScaler::coverWeight(xs.wLast, wy));
        sum += Wide(static_cast<uint64_t>(xs.last - xs.first - 1)) *
               static_cast<uint32_t>(BitmapScaler::coverWeight(BitmapScaler::kOne, wy));
    }
    return sum;
}

// The total weight of every pixel the box covers, those outside the source
// included: they count as transparent black, not as missing.
Wide boxWeight(const Span& xs, const Span& ys) {
    if (ys.last < ys.first) return 0;
    Wide sum = rowWeight(xs, ys.wFirst);
    // Rows are weighted as columns are: the top and bottom rows by their partial coverage, every
    // middle row at kOne.
    if (ys.last > ys.first) {
        sum += rowWeight(xs, ys.wLast);
        sum +=
            Wide(static_cast<uint64_t>(ys.last - ys.first - 1)) * rowWeight(xs, BitmapScaler::kOne);
    }
    return sum;
}

uint64_t divide(uint64_t sum, Wide total) {
    // The 128-bit division runs only when total needs more than 64 bits; otherwise a 64-bit one
    // gives the same quotient.
    if (static_cast<uint64_t>(total >> 64) == 0) return sum / static_cast<uint64_t>(total);
    return static_cast<uint64_t>(Wide(sum) / total);
}

// Exact truncating division of several sums by one total, through one
// floating-point reciprocal: the estimate is off by at most one while both
// stay below 2^52, and the step after it makes it exact.
class Divider {
public:
    // From 2^52 up a total goes to divide for every sum, and no reciprocal is made.
    explicit Divider(Wide total)
        : m_total(static_cast<uint64_t>(total)), m_exact(total >= (Wide(1) << 52)),
          m_reciprocal(m_exact ? 0.0 : 1.0 / static_cast<double>(m_total)), m_wide(total) {}

    uint64_t operator()(uint64_t sum) const {
        // Below 2^52 both sum and total convert to double without loss, which the estimate needs.
        if (m_exact || sum >= (uint64_t(1) << 52)) return divide(sum, m_wide);
        uint64_t q = static_cast<uint64_t>(static_cast<double>(sum) * m_reciprocal);
        // If the product for sum 9 and total 3 came out just under 3, truncation would give 2 and
        // the check (2 + 1) * 3 <= 9 would raise it to 3; an estimate one too high is lowered the
        // same way.
        if (q * m_total > sum)
            --q;
        else if ((q + 1) * m_total <= sum)
            ++q;
        return q;
    }

private:
    uint64_t m_total;
    bool m_exact;
    double m_reciprocal;
    Wide m_wide;
};

uint32_t channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// Each channel must already be 0 to 255; a larger value would spill into the channel above.
uint32_t argb(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
    return static_cast<uint32_t>(a << 24 | r << 16 | g << 8 | b);
}

// The covered pixels [from, to) of an axis cut to [lo, hi).
struct Range {
    int64_t from;
    int64_t to;
};
Range clip(const Span& s, int64_t lo, int64_t hi) {
    // last + 1 makes the end exclusive; a span wholly outside gives from >= to, and the loops over
    // it run zero times.
    return {std::max(s.first, lo), std::min(s.last + 1, hi)};
}

} // namespace

BitmapScaler::BitmapScaler(window::Image* source) {
    changeSourceImage(source);
}

BitmapScaler::~BitmapScaler() {
    releaseImage(m_destination);
    releaseImage(m_source);
}

bool BitmapScaler::typeof(const char* name) const {
    return strcmpi(name, "BitmapScaler") == 0 || lang::Object::typeof(name);
}

void BitmapScaler::changeSourceImage(window::Image* source) {
    // Taking the new reference before releasing the old keeps the image alive when source is the
    // current one.
    if (source) source->addRef();
    releaseImage(m_source);
    m_source = source;
    m_sourcePixels = nullptr;
    m_sourceSize = util::Dimension(0, 0);
    m_rowSurplus = 0;
    // Without a buffer the size stays 0 by 0 and m_sourcePixels null, so scale and rotate answer
    // null.
    if (source && source->getImageBuffer()) {
        m_sourcePixels = reinterpret_cast<uint32_t*>(source->getImageBuffer());
        // getImageBufferWidth counts four bytes to a pixel, so width here is the row stride in
        // pixels, and m_rowSurplus the pixels of each row beyond getWidth().
        m_sourceSize = util::Dimension(source->getImageBufferWidth() / 4, source->getHeight());
        m_rowSurplus = m_sourceSize.width - source->getWidth();
    }
}

void BitmapScaler::releaseImage(window::Image* image) {
    if (image) image->release();
}

// The scaler no longer releases this image, so the caller owns the reference and must release it.
window::Image* BitmapScaler::detach() {
    window::Image* image = m_destination;
    m_destination = nullptr;
    return image;
}

void BitmapScaler::xformpoint(int x, int y, int& ox, int& oy) const {
    // After rotate, m_a to m_d hold the inverse matrix, so this maps destination offsets toward
    // the source; the results stay in the fixed-point scale, unshifted.
    ox = static_cast<int>(int64_t(x) * m_a + int64_t(y) * m_b);
    oy = static_cast<int>(int64_t(x) * m_c + int64_t(y) * m_d);
}

window::Image* BitmapScaler::getImage(int w, int h) {
    // On any failure the previous destination stays in place and is not released.
    if (!platform::Surface::sizeAllowed(w, h)) return nullptr;
    auto* image = new window::Image(w, h, 1, false);
    if (!image->valid()) {
        image->release();
        return nullptr;
    }
    image->setHasAlpha(true);
    releaseImage(m_destination);
    m_destination = image;
    m_destinationSize = util::Dimension(w, h);
    return image;
}

util::RectangleNM BitmapScaler::wholeSource() const {
    return util::RectangleNM(0, 0, m_sourceSize.width - m_rowSurplus, m_sourceSize.height);
}

uint32_t BitmapScaler::pixelAt(int64_t x, int64_t y) const {
    // Pixels beyond the visible width, row padding included, and outside the height read as 0,
    // transparent black.
    if (x < 0 || y < 0 || x >= m_sourceSize.width - m_rowSurplus || y >= m_sourceSize.height)
        return 0;
    return m_sourcePixels[static_cast<size_t>(y) * static_cast<size_t>(m_sourceSize.width) +
                          static_cast<size_t>(x)];
}

window::Image* BitmapScaler::scale(int width, int height, util::RectangleNM* rect, int mode) {
    // A given rect is not cut to the source: its parts outside read as 0 through pixelAt.
    if (!m_sourcePixels || width <= 0 || height <= 0) return nullptr;
    m_sourceRect = rect ? *rect : wholeSource();
    if (!getImage(width, height)) return nullptr;
    // Any other mode answers the new image without drawing into it.
    if (mode == kNearest)
        scaleNearest(m_sourceRect);
    else if (mode == kAreaAverage)
        scaleArea(m_sourceRect);
    return m_destination;
}

void BitmapScaler::scaleNearest(const util::RectangleNM& r) {
    const int w = m_destinationSize.width;
    const int h = m_destinationSize.height;
    // For a 100-wide rect scaled to 50, xStep is 2.0 and column j samples source x = r.x + 2j;
    // scaling 50 up to 100 gives 0.5, and each source column is used twice.
    const int64_t xStep = int64_t(r.width) * kOne / w;
    const int64_t yStep = int64_t(r.height) * kOne / h;
    auto* dst = reinterpret_cast<uint32_t*>(m_destination->getImageBuffer());
    const size_t dstStride = static_cast<size_t>(m_destination->getImageBufferWidth() / 4);
    for (int i = 0; i < h; ++i) {
        // r.y enters before the shift and r.x after it; both are whole numbers, so either order
        // gives the same pixel.
        const int64_t sy = (int64_t(r.y) * kOne + i * yStep) >> 16;
        uint32_t* out = dst + static_cast<size_t>(i) * dstStride;
        for (int j = 0; j < w; ++j)
            out[j] = pixelAt(r.x + ((j * xStep) >> 16), sy);
    }
}

// Area averaging: every source pixel a destination pixel's box touches adds
// its channels weighted by the area covered. Channels are averaged each on
// its own, not premultiplied, which is what anti-aliases the piece masks.
void BitmapScaler::scaleArea(const util::RectangleNM& r) {
    const int w = m_destinationSize.width;
    const int h = m_destinationSize.height;
    const int64_t xStep = int64_t(r.width) * kOne / w;
    const int64_t yStep = int64_t(r.height) * kOne / h;
    const int64_t srcWidth = m_sourceSize.width - m_rowSurplus;
    const int64_t srcHeight = m_sourceSize.height;
    const size_t srcStride = static_cast<size_t>(m_sourceSize.width);

    // The column spans are the same for every row, so they are built once. A 3-wide rect into 2
    // columns gives xStep 1.5: column 0 covers pixel 0 whole and pixel 1 by half, column 1 pixel 1
    // by half and pixel 2 whole.
    std::vector<Span> columns(static_cast<size_t>(w));
    for (int j = 0; j < w; ++j)
        columns[j] = Span(int64_t(r.x) * kOne + j * xStep, xStep);

    auto* dst = reinterpret_cast<uint32_t*>(m_destination->getImageBuffer());
    const size_t dstStride = static_cast<size_t>(m_destination->getImageBufferWidth() / 4);
    for (int i = 0; i < h; ++i) {
        const Span ys(int64_t(r.y) * kOne + i * yStep, yStep);
        const Range rows = clip(ys, 0, srcHeight);
        uint32_t* out = dst + static_cast<size_t>(i) * dstStride;
        for (int j = 0; j < w; ++j) {
            const Span& xs = columns[j];
            const Wide total = boxWeight(xs, ys);
            // A zero total comes only from an empty span, where a step rounded to 0.
            if (total == 0) {
                out[j] = 0;
                continue;
            }
            const Range cols = clip(xs, 0, srcWidth);
            uint64_t a = 0, red = 0, green = 0, blue = 0;
            for (int64_t py = rows.from; py < rows.to; ++py) {
                const int32_t wy = ys.weight(py);
                const uint32_t* row = m_sourcePixels + static_cast<size_t>(py) * srcStride;
                for (int64_t px = cols.from; px < cols.to; ++px) {
                    const uint64_t weight = static_cast<uint32_t>(coverWeight(xs.weight(px), wy));
                    const uint32_t p = row[px];
                    // Each term is shifted down 16 bits as it is added and the sum back up before
                    // dividing; since each term is at most its weight times 255 and the total
                    // holds the same weights, plus any outside the source, the quotient cannot
                    // pass 255.
                    a += (weight * channel(p, 24)) >> 16;
                    red += (weight * channel(p, 16)) >> 16;
                    green += (weight * channel(p, 8)) >> 16;
                    blue += (weight * channel(p, 0)) >> 16;
                }
            }
            // One Divider serves all four channels of a pixel, so its reciprocal is made once per
            // pixel.
            const Divider by(total);
            out[j] = argb(by(a << 16), by(red << 16), by(green << 16), by(blue << 16));
        }
    }
}

window::Image* BitmapScaler::rotate(double angle, util::RectangleNM* rect, int mode,
                                    double factor) {
    if (!m_sourcePixels || !std::isfinite(angle) || !std::isfinite(factor)) return nullptr;
    if (factor == 1.0) {
        // Within half a degree of a quarter turn counts as one: 1.57 radians is 89.95 degrees and
        // rounds to 90. Zero and full turns go the general way.
        const double degrees = std::round(180.0 * angle / lang::Math::PI);
        if (degrees == 90.0 || degrees == -270.0 || degrees == 180.0 || degrees == -180.0 ||
            degrees == 270.0 || degrees == -90.0) {
            const int turn = degrees == 90.0 || degrees == -270.0    ? 90
                             : degrees == 180.0 || degrees == -180.0 ? 180
                                                                     : 270;
            // rect and mode do not apply on this path.
            quarterTurn(turn);
            return m_destination;
        }
    }
    // Both the matrix and its inverse must stay inside 16.16.
    const double size = std::fabs(factor);
    if (size <= 1.0 / 32768.0 || size >= 32768.0) return nullptr;

    m_sourceRect = rect ? *rect : wholeSource();
    const util::RectangleNM& r = m_sourceRect;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // The forward matrix only sizes the destination; it is replaced by the inverse below before
    // any pixel is drawn.
    m_a = toFixed(cosine * factor);
    m_b = toFixed(-sine * factor);
    m_c = toFixed(sine * factor);
    m_d = toFixed(cosine * factor);

    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Corners are taken relative to the rect's own origin; the corner at (0, 0) keeps 0 inside
    // every bound.
    const int64_t corners[4][2] = {{0, 0}, {0, r.height}, {r.width, 0}, {r.width, r.height}};
    for (const auto& corner : corners) {
        const int64_t x = corner[0] * m_a + corner[1] * m_b;
        const int64_t y = corner[0] * m_c + corner[1] * m_d;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Bounds are whole pixels at both ends, so an unturned 10 by 5 rect at factor 1 gives an image
    // 11 by 6.
    const long long w = (maxX >> 16) - (minX >> 16) + 1;
    const long long h = (maxY >> 16) - (minY >> 16) + 1;
    // sizeAllowed sees the full long long values before they are narrowed to int.
    if (!platform::Surface::sizeAllowed(w, h) ||
        !getImage(static_cast<int>(w), static_cast<int>(h)))
        return nullptr;

    // The inverse, a turn by -angle scaled by 1/factor, maps each destination pixel back to the
    // source, so every destination pixel gets a value.
    m_a = toFixed(cosine / factor);
    m_b = toFixed(sine / factor);
    m_c = toFixed(-sine / factor);
    m_d = toFixed(cosine / factor);
    if (mode == kNearest)
        rotateNearest(r);
    else if (mode == kAreaAverage)
        rotateArea(r);
    return m_destination;
}

// Turns copy without arithmetic, tile by tile so that both sides stay in the
// cache. W counts the pixels of a whole buffer row.
void BitmapScaler::quarterTurn(int degrees) {
    const int W = m_sourceSize.width;
    const int H = m_sourceSize.height;
    // 180 keeps the shape; 90 and 270 swap width and height.
    if (!(degrees == 180 ? getImage(W, H) : getImage(H, W))) return;
    auto* dst = reinterpret_cast<uint32_t*>(m_destination->getImageBuffer());
    const size_t dstStride = static_cast<size_t>(m_destination->getImageBufferWidth() / 4);
    const uint32_t* src = m_sourcePixels;
    const size_t srcStride = static_cast<size_t>(W);

    if (degrees == 180) {
        for (int y = 0; y < H; ++y) {
            const uint32_t* in = src + static_cast<size_t>(y) * srcStride;
            // Row y lands reversed in row H - 1 - y: pixel x goes to column W - 1 - x.
            uint32_t* out = dst + static_cast<size_t>(H - 1 - y) * dstStride + (W - 1);
            for (int x = 0; x < W; ++x)
                *(out - x) = in[x];
        }
        return;
    }
    constexpr int kTile = 16;
    for (int y0 = 0; y0 < H; y0 += kTile) {
        const int y1 = std::min(H, y0 + kTile);
        for (int x0 = 0; x0 < W; x0 += kTile) {
            // Tiles at the right and bottom edges are cut by min to W and H, so they may be
            // smaller than 16.
            const int x1 = std::min(W, x0 + kTile);
            for (int x = x0; x < x1; ++x) {
                const uint32_t* in = src + x;
                if (degrees == 90) {
                    // (x, y) goes to (H - 1 - y, x): the top row becomes the
                    // right column.
                    uint32_t* out = dst + static_cast<size_t>(x) * dstStride + (H - 1);
                    for (int y = y0; y < y1; ++y)
                        *(out - y) = in[static_cast<size_t>(y) * srcStride];
                } else {
                    // (x, y) goes to (y, W - 1 - x).
                    uint32_t* out = dst + static_cast<size_t>(W - 1 - x) * dstStride;
                    for (int y = y0; y < y1; ++y)
                        out[y] = in[static_cast<size_t>(y) * srcStride];
                }
            }
        }
    }
}

BitmapScaler::RotationSource BitmapScaler::rotationSource(const util::RectangleNM& r) const {
    // Points are taken from the rect, and never from outside the source.
    return RotationSource{r.x + r.width / 2,
                          r.y + r.height / 2,
                          std::max<int64_t>(r.x, 0),
                          std::max<int64_t>(r.y, 0),
                          std::min<int64_t>(int64_t(r.x) + r.width, m_sourceSize.width - m_rowSurplus),
                          std::min<int64_t>(int64_t(r.y) + r.height, m_sourceSize.height)};
}

void BitmapScaler::rotateNearest(const util::RectangleNM& r) {
    const int w = m_destinationSize.width;
    const int h = m_destinationSize.height;
    const auto [cx, cy, x0, y0, x1, y1] = rotationSource(r);
    auto* dst = reinterpret_cast<uint32_t*>(m_destination->getImageBuffer());
    const size_t dstStride = static_cast<size_t>(m_destination->getImageBufferWidth() / 4);
    for (int i = 0; i < h; ++i) {
        // -h / 2 truncates toward zero, so for h = 11 rows v runs from -5 to 5, and for h = 10
        // from -5 to 4.
        const int64_t v = i + (-h / 2);
        uint32_t* out = dst + static_cast<size_t>(i) * dstStride;
        for (int j = 0; j < w; ++j) {
            const int64_t u = j + (-w / 2);
            // Adding 0x8000, half a pixel, before the shift rounds to the nearest source pixel
            // instead of flooring.
            const int64_t sx = ((u * m_a + v * m_b + 0x8000) >> 16) + cx;
            const int64_t sy = ((u * m_c + v * m_d + 0x8000) >> 16) + cy;
            out[j] = sx >= x0 && sx < x1 && sy >= y0 && sy < y1 ? pixelAt(sx, sy) : 0;
        }
    }
}

// The box of one destination pixel is the axis-aligned hull of the inverse
// matrix's columns. Alpha is averaged over the whole box, counting points
// outside the rect as transparent; colours only over opaque pixels, so that
// the black of transparent pixels does not darken the edges.
void BitmapScaler::rotateArea(const util::RectangleNM& r) {
    const int w = m_destinationSize.width;
    const int h = m_destinationSize.height;
    const auto [cx, cy, x0, y0, x1, y1] = rotationSource(r);
    const int64_t a = m_a, b = m_b, c = m_c, d = m_d;
    // The inverse maps a destination pixel's unit square to a parallelogram with corners 0, (a,
    // c), (b, d) and (a + b, c + d); boxLeft and boxWidth are the least x and the span of x,
    // boxTop and boxHeight the same for y.
    const int64_t boxLeft = std::min({int64_t(0), a, b, a + b});
    const int64_t boxWidth = std::max({int64_t(0), a, b, a + b}) - boxLeft;
    const int64_t boxTop = std::min({int64_t(0), c, d, c + d});
    const int64_t boxHeight = std::max({int64_t(0), c, d, c + d}) - boxTop;
    const size_t srcStride = static_cast<size_t>(m_sourceSize.width);
    auto* dst = reinterpret_cast<uint32_t*>(m_destination->getImageBuffer());
    const size_t dstStride = static_cast<size_t>(m_destination->getImageBufferWidth() / 4);

    for (int i = 0; i < h; ++i) {
        const int64_t v = i + (-h / 2);
        uint32_t* out = dst + static_cast<size_t>(i) * dstStride;
        for (int j = 0; j < w; ++j) {
            const int64_t u = j + (-w / 2);
            // Every box has the same size; only its start moves, by the mapped pixel corner plus
            // boxLeft and boxTop.
            const Span xs(cx * kOne + u * a + v * b + boxLeft, boxWidth);
            const Span ys(cy * kOne + u * c + v * d + boxTop, boxHeight);
            const Wide total = boxWeight(xs, ys);
            const Range cols = clip(xs, x0, x1);
            const Range rows = clip(ys, y0, y1);
            uint64_t alpha = 0, red = 0, green = 0, blue = 0, colourWeight = 0;
            for (int64_t py = rows.from; py < rows.to; ++py) {
                const int32_t wy = ys.weight(py);
                const uint32_t* row = m_sourcePixels + static_cast<size_t>(py) * srcStride;
                for (int64_t px = cols.from; px < cols.to; ++px) {
                    const uint64_t weight = static_cast<uint32_t>(coverWeight(xs.weight(px), wy));
                    const uint32_t p = row[px];
                    // Terms are not shifted here, unlike scaleArea: alpha is divided by the full
                    // total, points outside included, while colours use only colourWeight.
                    alpha += weight * channel(p, 24);
                    // Any pixel with a nonzero alpha byte adds colour: a box half over an opaque
                    // red pixel and half over a transparent one gives alpha 127 and pure red, not
                    // dark red.
                    if (p >= 0x1000000u) {
                        red += weight * channel(p, 16);
                        green += weight * channel(p, 8);
                        blue += weight * channel(p, 0);
                        colourWeight += weight;
                    }
                }
            }
            // The min bounds each result to 255 for argb, and a zero total gives alpha 0.
            const uint64_t outAlpha = total ? std::min<uint64_t>(255, divide(alpha, total)) : 0;
            uint64_t outRed = 0, outGreen = 0, outBlue = 0;
            if (colourWeight) {
                outRed = std::min<uint64_t>(255, red / colourWeight);
                outGreen = std::min<uint64_t>(255, green / colourWeight);
                outBlue = std::min<uint64_t>(255, blue / colourWeight);
            }
            out[j] = argb(outAlpha, outRed, outGreen, outBlue);
        }
    }
}
