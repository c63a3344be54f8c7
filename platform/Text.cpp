// SPDX-License-Identifier: MIT
#include "platform/Text.h"

#include "platform/FontFace.h"
#include "platform/Port.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Pen positions are kept in 64 bits and far-away text is pulled in to this
// limit, well beyond any buffer, so no sum can overflow.
constexpr int64_t kFar = int64_t(1) << 30;

// Clamps to plus or minus 2^30. For example, a pen at 2^30 + 10 comes back as 2^30, so an int32_t
// cast of the result always holds.
int64_t pulledIn(int64_t v) {
    return std::clamp(v, -kFar, kFar);
}

// The rectangles drawing may touch, in buffer coordinates.
std::vector<Box> clipBoxes(const PixelBuffer& dst, const Region* clip) {
    // With no clip, the only box is the whole buffer. Otherwise each region rectangle is cut to
    // the buffer, and any that end empty are dropped, so later loops never index outside dst.
    std::vector<Box> boxes;
    if (!clip) {
        boxes.push_back(Box{0, 0, dst.width, dst.height});
        return boxes;
    }
    const int n = clip->rectCount();
    boxes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Box b = clip->rectAt(i);
        b.left = std::max(b.left, 0);
        b.top = std::max(b.top, 0);
        b.right = std::min(b.right, dst.width);
        b.bottom = std::min(b.bottom, dst.height);
        if (b.left < b.right && b.top < b.bottom)
            boxes.push_back(b);
    }
    return boxes;
}

// Lays coverage (width x height, rows from the top; null for full coverage)
// whose top-left pixel is (x, y) over dst inside the boxes.
void blendCoverageBlock(const PixelBuffer& dst, const std::vector<Box>& boxes, int64_t x, int64_t y,
                        int width, int height, const uint8_t* coverage, uint32_t argb) {
    // Each box is intersected with the block. Because left >= x and right <= x + width, cov[px -
    // x] and the row offset (py - y) * width stay inside the coverage. Pixels with zero coverage
    // are skipped, so their word is left unchanged.
    for (const Box& b : boxes) {
        const int64_t left = std::max<int64_t>(x, b.left);
        const int64_t right = std::min<int64_t>(x + width, b.right);
        const int64_t top = std::max<int64_t>(y, b.top);
        const int64_t bottom = std::min<int64_t>(y + height, b.bottom);
        if (left >= right || top >= bottom)
            continue;
        for (int64_t py = top; py < bottom; ++py) {
            uint32_t* row = dst.row(static_cast<int32_t>(py));
            const uint8_t* cov =
                coverage ? coverage + static_cast<size_t>(py - y) * width : nullptr;
            for (int64_t px = left; px < right; ++px) {
                const unsigned c = cov ? cov[px - x] : 255;
                if (c)
                    row[px] = blendCoverage(row[px], argb, c);
            }
        }
    }
}

} // namespace

uint32_t blendCoverage(uint32_t dst, uint32_t argb, unsigned coverage) {
    // Full coverage needs no arithmetic: the colour comes back with its alpha forced to 255.
    if (coverage >= 255)
        return argb | 0xFF000000u;
    const unsigned inverse = 255 - coverage;
    uint32_t out = 0xFF000000u;
    // Shifts 0, 8 and 16 are blue, green and red; alpha comes from out's starting value. With s =
    // 255, d = 0 and coverage 128, the result is (32640 + 127) / 255 = 128.
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned s = (argb >> shift) & 0xFF;
        const unsigned d = (dst >> shift) & 0xFF;
        out |= ((s * coverage + d * inverse + 127) / 255) << shift;
    }
    return out;
}

const FontFace& portFace(const Port& port) {
    // A port with no font state set draws in the default face.
    if (const void* state = port.fontState())
        return *static_cast<const FontFace*>(state);
    return FontFace::portDefault();
}

void setPortFace(Port& port, const FontFace* face) {
    port.setFontState(face);
}

namespace {

// Draws the units of a text (bytes or characters) with the pen starting at
// (x, baseline); advance and glyph give each unit's measure and ink.
template <typename Units, typename Advance, typename GlyphOf>
int drawUnits(const PixelBuffer& dst, const Region* clip, const FontFace& face, uint32_t argb,
              int32_t x, int32_t baseline, Units units, int width, Advance advance,
              GlyphOf glyphOf) {
    // The width is answered even when nothing is drawn, so callers always get the pen travel,
    // whatever the clip.
    if (dst.isEmpty() || units.empty())
        return width;
    const std::vector<Box> boxes = clipBoxes(dst, clip);
    if (boxes.empty())
        return width;

    // Nothing of a line can reach further from its baseline than this, so
    // lines wholly above or below the buffer are skipped unrendered.
    const int64_t reach = int64_t(face.size()) * 2 + face.ascent() + face.descent();
    // For example, with reach 40, a baseline at -1000 gives -960 < 0, so the line is skipped
    // without looking up any glyph.
    if (int64_t(baseline) + reach < 0 || int64_t(baseline) - reach >= dst.height)
        return width;

    int64_t pen = x;
    for (const auto unit : units) {
        const int step = advance(unit);
        // Units too far left or right are not drawn, but their advance is still added, so later
        // units keep their true positions.
        if (pen + step + reach >= 0 && pen - reach < dst.width) {
            const FontFace::Glyph& g = glyphOf(unit);
            if (g.width > 0 && g.height > 0)
                blendCoverageBlock(dst, boxes, pen + g.left, int64_t(baseline) - g.top, g.width,
                                   g.height, g.coverage.data(), argb);
        }
        // Clamping keeps pen + step + reach far from int64 overflow, however long the text.
        pen = pulledIn(pen + step);
    }
    // The underline starts at x and spans the whole measured width, not the ink, and the same
    // boxes clip it.
    if ((face.style() & FontFace::kUnderline) && width > 0)
        blendCoverageBlock(dst, boxes, x, int64_t(baseline) + face.underlineOffset(), width,
                           face.underlineThickness(), nullptr, argb);
    return width;
}

} // namespace

int drawText(const PixelBuffer& dst, const Region* clip, const FontFace& face, uint32_t argb,
             int32_t x, int32_t baseline, std::string_view bytes) {
    // Casting each byte to unsigned char makes bytes 0x80 and above measure and draw as 128 to 255
    // rather than negative values.
    return drawUnits(
        dst, clip, face, argb, x, baseline, bytes, face.textWidth(bytes),
        [&](char ch) { return face.charWidth(static_cast<unsigned char>(ch)); },
        [&](char ch) -> const FontFace::Glyph& {
            return face.glyph(static_cast<unsigned char>(ch));
        });
}

int drawText(const PixelBuffer& dst, const Region* clip, const FontFace& face, uint32_t argb,
             int32_t x, int32_t baseline, std::u32string_view characters) {
    return drawUnits(
        dst, clip, face, argb, x, baseline, characters, face.textWidth(characters),
        [&](char32_t c) { return face.advanceOf(c); },
        [&](char32_t c) -> const FontFace::Glyph& { return face.glyphOf(c); });
}

int drawText(Port& port, int32_t x, int32_t baseline, std::string_view bytes) {
    // Local coordinates become buffer coordinates by subtracting the port origin; clamping keeps
    // the int32_t casts in range.
    const int64_t bx = pulledIn(int64_t(x) - port.originX());
    const int64_t by = pulledIn(int64_t(baseline) - port.originY());
    return drawText(port.target(), &port.deviceClip(), portFace(port), port.foreColor(),
                    static_cast<int32_t>(bx), static_cast<int32_t>(by), bytes);
}

int drawTextFromTop(Port& port, int32_t x, int32_t top, std::string_view bytes) {
    // The baseline lies the face's ascent below top.
    const int64_t baseline = pulledIn(int64_t(top) + portFace(port).ascent());
    return drawText(port, x, static_cast<int32_t>(baseline), bytes);
}

void drawTruncated(Port& port, const Box& box, std::string_view bytes) {
    // An empty or inverted box draws nothing.
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    const FontFace& face = portFace(port);
    const int64_t width = int64_t(box.right) - box.left;
    const std::string text =
        truncateMiddle(face, bytes, static_cast<int>(std::min<int64_t>(width, kFar)));
    // This is a copy, so intersecting it with the box leaves the port's own clip unchanged.
    Region clip = port.deviceClip();
    const int64_t ox = port.originX();
    const int64_t oy = port.originY();
    clip.intersectRect(static_cast<int32_t>(pulledIn(box.left - ox)),
                       static_cast<int32_t>(pulledIn(box.top - oy)),
                       static_cast<int32_t>(pulledIn(box.right - ox)),
                       static_cast<int32_t>(pulledIn(box.bottom - oy)));
    // The baseline is box.top plus the ascent, and the text starts at box.left, both moved into
    // buffer coordinates.
    drawText(port.target(), &clip, face, port.foreColor(),
             static_cast<int32_t>(pulledIn(box.left - ox)),
             static_cast<int32_t>(pulledIn(box.top - oy + face.ascent())), text);
}

std::string truncateMiddle(const FontFace& face, std::string_view bytes, int width) {
    if (face.textWidth(bytes) <= width)
        return std::string(bytes);
    const std::string_view ellipsis = face.hasEllipsis() ? "\x85" : "...";
    const int64_t ellipsisWidth = face.textWidth(ellipsis);
    // The ellipsis alone is wider than width, so nothing is shown.
    if (ellipsisWidth > width)
        return std::string();

    // prefix[i] is the width of the first i bytes.
    const size_t n = bytes.size();
    // The widths are summed in int64, so long texts cannot overflow.
    std::vector<int64_t> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + face.charWidth(static_cast<unsigned char>(bytes[i]));

    // Widths only grow with the bytes kept, so the first fit from the top is
    // the longest.
    for (size_t k = n; k-- > 0;) {
        // When k is odd, the head takes the extra byte. With n = 10 and k = 5, the head is 3 bytes
        // and the tail 2: w = prefix[3] + (prefix[10] - prefix[8]) + ellipsisWidth.
        const size_t head = (k + 1) / 2;
        const size_t tail = k / 2;
        // At k = 0 the candidate is the ellipsis alone, which already passed the check above.
        const int64_t w = prefix[head] + (prefix[n] - prefix[n - tail]) + ellipsisWidth;
        if (w <= width) {
            std::string out(bytes.substr(0, head));
            out.append(ellipsis);
            out.append(bytes.substr(n - tail));
            return out;
        }
    }
    return std::string(ellipsis);
}

} // namespace platform
