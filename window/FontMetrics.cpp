// SPDX-License-Identifier: MIT
#include "window/FontMetrics.h"

#include "platform/FontFace.h"
#include "platform/Shims.h"
#include "window/Font.h"

namespace window {

namespace {

const platform::FontFace& faceOf(const Font* font) {
    return font ? font->face() : platform::FontFace::portDefault();
}

} // namespace

// A null font falls back to the port's default face. The four measures are read once here and
// narrowed to 16 bits.
FontMetrics::FontMetrics(Font* font) : m_font(font), m_face(&faceOf(font)) {
    const platform::FontFace& face = *m_face;
    m_ascent = static_cast<int16_t>(face.ascent());
    m_descent = static_cast<int16_t>(face.descent());
    m_widMax = static_cast<int16_t>(face.widMax());
    m_leading = static_cast<int16_t>(face.leading());
}

int FontMetrics::stringWidth(const lang::String& s) const {
    if (s.length() <= 0)
        return 0;
    // Exactly length() bytes are measured, so the measurement does not depend on where a
    // terminator falls.
    return m_face->textWidth(reinterpret_cast<const unsigned char*>(s.c_str()),
                             static_cast<size_t>(s.length()));
}

int FontMetrics::bytesWidth(unsigned char* bytes, int offset, int count) const {
    if (count <= 0 || !bytes)
        return 0;
    // The offset is added without a check, so the count bytes from bytes + offset must all lie in
    // the caller's buffer.
    return m_face->textWidth(bytes + offset, static_cast<size_t>(count)) + 1;
}

bool FontMetrics::typeof(const char* name) const {
    return strcmpi(name, "FontMetrics") == 0 || Object::typeof(name);
}

} // namespace window
