// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Raster.h"
#include "platform/Region.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class FontFace;
class Port;

// Text drawn into ports: Windows-1252 bytes, one glyph per byte, in a
// FontFace, with greyscale anti-aliasing blended onto the pixels in the
// port's foreground colour. Every pixel a glyph touches ends with alpha 255;
// pixels it does not cover keep their word. The port's clip region and the
// buffer's bounds cut everything.
//
// The pen starts at x and moves right by each byte's advance, so the text
// covers exactly FontFace::textWidth columns of pen travel (ink may reach a
// pixel or two beyond, as letters overhang). An underlined face draws a
// solid line under that whole travel.

// The face the port draws with: the one set on it, else the default face.
const FontFace& portFace(const Port& port);
// Sets the face the port draws with; null goes back to the default face.
void setPortFace(Port& port, const FontFace* face);

// Draws bytes in the port's face and colour with the pen starting at local
// (x, baseline). Answers the width the pen moved.
int drawText(Port& port, int32_t x, int32_t baseline, std::string_view bytes);

// The same with the top of the line given: the baseline lies the port
// face's ascent below top.
int drawTextFromTop(Port& port, int32_t x, int32_t top, std::string_view bytes);

// Shortens bytes in the middle to width (truncateMiddle) and draws the
// result in the box: left edge at box.left, top of the line at box.top,
// clipped to the box as well as to the port's clip. The box is in local
// coordinates.
void drawTruncated(Port& port, const Box& box, std::string_view bytes);

// The drawing under drawText, in buffer coordinates: clip null means the
// whole buffer.
int drawText(const PixelBuffer& dst, const Region* clip, const FontFace& face, uint32_t argb,
             int32_t x, int32_t baseline, std::string_view bytes);
// The same for characters, such as those of a UTF-8 text (FontFace::glyphOf).
int drawText(const PixelBuffer& dst, const Region* clip, const FontFace& face, uint32_t argb,
             int32_t x, int32_t baseline, std::u32string_view characters);

// The text unchanged when it fits in width pixels. Otherwise the longest
// text made of its first (k + 1) / 2 bytes, an ellipsis and its last k / 2
// bytes that fits: the ellipsis is the font's own character (byte 0x85) when
// it has one, else three full stops. When not even the ellipsis fits, the
// result is empty. The result's width never exceeds width.
std::string truncateMiddle(const FontFace& face, std::string_view bytes, int width);

// One pixel of a glyph: the colour laid over dst with coverage 0 to 255,
// each of red, green and blue rounded to nearest, alpha 255. Coverage 255
// gives the colour itself; coverage 0 gives dst with alpha 255.
uint32_t blendCoverage(uint32_t dst, uint32_t argb, unsigned coverage);

} // namespace platform
