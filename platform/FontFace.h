// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;

namespace platform {

// One font at one pixel size, with the measurements and glyphs of the 256
// Windows-1252 bytes the program's texts are made of.
//
// Faces come from a process-wide cache and live until the process ends, so a
// pointer to one may be kept anywhere (a port's font slot, a font object).
//
// Widths are whole pixels: every byte has one advance, rounded from the
// hinted advance of its glyph, and the width of a text is the sum of the
// advances of its bytes. Drawing moves the pen by the same advances, so
// a text measured is exactly as wide as the same text drawn. No kerning is
// applied. Control bytes (0x00-0x1F, 0x7F and the C1 range 0x80-0x9F that
// Windows-1252 leaves undefined) have no width and no ink; a character the
// font lacks is drawn as the font's missing-glyph box with that box's width.
//
// Texts that hold what the system names (a path in an alert) are UTF-8 and
// go by characters instead (advanceOf, glyphOf): any character the face
// lacks comes from an installed face of the same style and size that has
// it, where fontconfig finds one; else it shows as U+FFFD (or, failing
// that too, the missing-glyph box).
//
// Threads: measuring bytes is lock-free (advances are fixed when the face is
// opened). FreeType and fontconfig are reached only under one process-wide
// lock: opening a face, rendering a glyph the first time it is drawn, and
// every measure of a character.
class FontFace {
public:
    // Style bits of a font.
    static constexpr int kBold = 1;
    static constexpr int kItalic = 2;
    static constexpr int kUnderline = 4;
    static constexpr int kStyleMask = kBold | kItalic | kUnderline;

    // A size of 0 or less asks for the usual size; sizes above the maximum
    // are cut to it so that a bad size from a data file cannot ask for
    // glyphs of gigabytes.
    static constexpr int kDefaultSize = 12;
    static constexpr int kMaxSize = 1000;
    // The largest font file that is opened; collections of Chinese,
    // Japanese and Korean faces pass 100 MB.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(256) << 20;

    // The coverage of one glyph, 0 (none) to 255 (full), rows from the top.
    // left is the column of the first coverage column relative to the pen;
    // top is how many rows above the baseline the first coverage row lies.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> coverage;
    };

    // The face of a family (matched by fontconfig, "Helvetica" and "Verdana"
    // included) with the style bits and the size in pixels. A family that
    // cannot be had falls back to Liberation Sans, then DejaVu Sans; when no
    // font at all can be opened, a face without glyphs (widths 0) stands in
    // and the reason goes to standard error once. Never fails.
    static const FontFace& find(std::string_view family, int style, int size);

    // The face of one font file (its first face) at a size, bold and italic
    // synthesised when asked for and the file lacks them. Null, with a
    // message on standard error, when the file cannot be opened as a font.
    // Tests pin their metrics with this, independent of fontconfig's setup.
    static const FontFace* openFile(const std::string& path, int size, int style = 0);

    // The face a port draws with before any font is set on it: the interface
    // family at the usual size.
    static const FontFace& portDefault();

    // A number standing for a family name, the same for every spelling that
    // differs only in ASCII case: 0 for "", then 1, 2, ... in the order names
    // are first asked for (0 again once 32767 names are taken).
    static int familyNumber(std::string_view family);

    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    int size() const { return m_size; }
    int style() const { return m_style; }
    // The font file, or "" for the stand-in face without glyphs.
    const std::string& file() const { return m_file; }
    // Whether glyphs are made bolder, respectively slanted, by this program
    // because the font file has no such face of its own.
    bool emboldened() const { return m_embolden; }
    bool slanted() const { return m_oblique; }

    // Pixels above and below the baseline, the extra space between lines,
    // and the widest advance.
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int leading() const { return m_leading; }
    int widMax() const { return m_widMax; }

    int charWidth(unsigned char byte) const { return m_advance[byte]; }
    int textWidth(const unsigned char* bytes, size_t count) const;
    int textWidth(std::string_view bytes) const;

    // A character's advance, and the width of characters, measured as the
    // bytes are; control characters have no width and no ink.
    int advanceOf(char32_t c) const;
    int textWidth(std::u32string_view characters) const;
    // The glyph of a character, from the face that has it, rendered on
    // first use.
    const Glyph& glyphOf(char32_t c) const;

    // Whether the font has the one-character ellipsis (byte 0x85).
    bool hasEllipsis() const { return m_hasEllipsis; }

    // The glyph of a byte, rendered on first use.
    const Glyph& glyph(unsigned char byte) const;

    // Where an underline goes: its first row below the baseline (at least 1)
    // and its thickness (at least 1).
    int underlineOffset() const { return m_underlineOffset; }
    int underlineThickness() const { return m_underlineThickness; }

private:
    struct Synthesis {
        bool embolden = false;
        bool oblique = false;
    };

    FontFace(FT_FaceRec_* face, std::string file, int size, int style, Synthesis synthesis);
    // The stand-in without glyphs.
    FontFace(int size, int style);

    // A character as this face draws it: the face whose glyph it takes
    // (this one, one that has it, or null for none), the glyph's index
    // there, its advance, and the glyph once rendered.
    struct Character {
        const FontFace* face = nullptr;
        uint32_t index = 0;
        int advance = 0;
        std::unique_ptr<const Glyph> glyph;
    };

    static const FontFace* openLocked(const std::string& path, int index, int size, int style);
    const Glyph* renderLocked(unsigned char byte) const;
    const Glyph* renderIndexLocked(uint32_t index) const;
    int advanceOfIndexLocked(uint32_t index) const;
    Character& characterLocked(char32_t c) const;
    const FontFace* faceWithLocked(char32_t c) const;

    FT_FaceRec_* m_face = nullptr;
    std::string m_file;
    int m_size;
    int m_style;
    bool m_embolden = false;
    bool m_oblique = false;
    int m_ascent = 0;
    int m_descent = 0;
    int m_leading = 0;
    int m_widMax = 0;
    int m_underlineOffset = 1;
    int m_underlineThickness = 1;
    bool m_hasEllipsis = false;
    std::array<uint32_t, 256> m_glyphIndex{};
    std::array<int, 256> m_advance{};
    // Published once each, under the FreeType lock; read without it.
    mutable std::array<std::atomic<const Glyph*>, 256> m_glyphs{};
    // Guarded by the FreeType lock.
    mutable std::map<char32_t, Character> m_characters;
};

} // namespace platform
