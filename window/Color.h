// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace window {

// A colour as the old drawing interfaces take it: 16-bit components, of
// which the high byte is the 8-bit component.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// One packed colour 0xAARRGGBB. Every constructor but the default one makes
// an opaque colour.
//
// Threads: the shared colours are made before main, never change and are
// never destroyed; any thread may read them, also while the program ends.
class Color : public lang::Object {
public:
    // Transparent black.
    Color() = default;
    // The low 24 bits of rgb, opaque whatever rgb's top byte held.
    explicit Color(int rgb);
    // Opaque. The components are not masked: each must lie in 0 to 255, or
    // it spills into its neighbour.
    Color(int r, int g, int b);
    Color(const Color& other);
    Color& operator=(const Color& other);

    unsigned int getRGB() const { return m_value; }
    int getRed() const { return static_cast<int>((m_value >> 16) & 0xFF); }
    int getGreen() const { return static_cast<int>((m_value >> 8) & 0xFF); }
    int getBlue() const { return static_cast<int>(m_value & 0xFF); }
    // Each component times 256, so 255 gives 65280.
    void getMacColor(RGBColor& out) const;

    // Same value, alpha included, and the other object is a colour.
    bool equals(lang::Object& other) const override;
    bool typeof(const char* name) const override;
    static const char* type() { return "Color"; }

    static Color& blue;
    static Color& red;
    static Color& green;
    static Color& black;
    static Color& white;
    static Color& orange;
    static Color& yellow;

private:
    uint32_t m_value = 0;
};

} // namespace window
