// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

#include <cstdint>

namespace platform {
class FontFace;
}

namespace window {

class Font;

// The measurements of a font, in whole pixels. A text's width is the sum of
// its bytes' advances (Windows-1252, no kerning), trailing spaces included,
// exactly the distance drawing the text moves the pen. bytesWidth answers one
// pixel more than stringWidth for the same non-empty text; layouts that
// advance by it (runs of rich text) keep that gap.
//
// Threads: fixed once made; any thread may measure, no port is needed.
class FontMetrics : public lang::Object {
public:
    // The metrics of font, which must outlive them (it holds them). A null
    // font measures in the face a port has before any font is set.
    explicit FontMetrics(Font* font);

    int getAscent() const { return m_ascent; }
    int getDescent() const { return m_descent; }
    // Ascent, descent and leading: the distance from line to line.
    int getHeight() const { return m_ascent + m_descent + m_leading; }

    // 0 for the empty string.
    int stringWidth(const lang::String& s) const;
    // The count bytes from bytes + offset; 0 when count <= 0 or bytes is
    // null, else their width plus 1.
    int bytesWidth(unsigned char* bytes, int offset, int count) const;

    bool typeof(const char* name) const override;
    static const char* type() { return "FontMetrics"; }

private:
    // The font measured, kept as a plain pointer; the face below is what is read.
    [[maybe_unused]] Font* m_font;
    // Faces live as long as the process, so measuring never depends on the
    // font still being there.
    const platform::FontFace* m_face;
    int16_t m_ascent;
    int16_t m_descent;
    int16_t m_widMax;
    int16_t m_leading;
};

} // namespace window
