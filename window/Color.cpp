// SPDX-License-Identifier: MIT
#include "window/Color.h"

#include "platform/Shims.h"

namespace window {

Color& Color::blue = *new Color(0, 0, 255);
Color& Color::red = *new Color(204, 0, 0);
Color& Color::green = *new Color(0, 255, 0);
Color& Color::black = *new Color(0, 0, 0);
Color& Color::white = *new Color(255, 255, 255);
Color& Color::orange = *new Color(255, 102, 0);
Color& Color::yellow = *new Color(255, 255, 0);

// The OR sets the top byte whatever rgb held: 0x12345678 gives 0xFF345678, and -1 gives opaque
// white.
Color::Color(int rgb) : m_value(static_cast<uint32_t>(rgb) | 0xFF000000u) {}

// Unsigned shifts, so that an out-of-range component spills over as the
// packed word says rather than being undefined.
Color::Color(int r, int g, int b)
    : m_value(0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
              static_cast<uint32_t>(b)) {}

Color::Color(const Color& other) : lang::Object(other), m_value(other.m_value) {}

// Only the packed value is copied; the lang::Object part of this colour stays as it was.
Color& Color::operator=(const Color& other) {
    m_value = other.m_value;
    return *this;
}

void Color::getMacColor(RGBColor& out) const {
    // The low byte of each result is zero: 128 becomes 32768.
    out.red = static_cast<uint16_t>(getRed() * 256);
    out.green = static_cast<uint16_t>(getGreen() * 256);
    out.blue = static_cast<uint16_t>(getBlue() * 256);
}

bool Color::equals(lang::Object& other) const {
    // The type test runs first, so the cast is made only on an object that answers to "Color".
    return other.typeof(type())&& static_cast<Color&>(other).m_value == m_value;
}

bool Color::typeof(const char* name) const {
    return strcmpi(name, "Color") == 0 || Object::typeof(name);
}

} // namespace window
