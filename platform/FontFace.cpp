// SPDX-License-Identifier: MIT
#include "platform/FontFace.h"

#include "platform/PlatformIndependent.h"
#include "platform/RegularFile.h"
#include "platform/Windows1252.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace platform {

namespace {

// Light hinting keeps the letter shapes of the font and only snaps them
// vertically; advances are rounded to whole pixels below in any case.
constexpr FT_Int32 kScalableLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
// A face that is not scalable has only bitmap strikes, which FT_LOAD_NO_BITMAP would exclude, so
// the constructor, renderIndexLocked and advanceOfIndexLocked all choose these flags whenever
// FT_IS_SCALABLE is false.
constexpr FT_Int32 kBitmapLoadFlags = FT_LOAD_DEFAULT;

// The faces tried, in order, when a family cannot be had; both come with
// the fonts the program is installed with.
constexpr const char* kFallbackFamilies[] = {"Liberation Sans", "DejaVu Sans"};
// Reached by find only when fontconfig cannot start or matches neither fallback family; each path
// must first pass the RegularFile check and is opened at face index 0.
constexpr const char* kFallbackFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// FreeType positions are 26.6 fixed point, 64 units to the pixel; adding half a pixel before the
// shift rounds to nearest, so 416 (6.5 px) gives 7 and 415 gives 6.
int roundPixels(FT_Pos v) {
    return static_cast<int>((v + 32) >> 6);
}
// Rounds up to whole pixels: 65 gives 2, 64 gives 1, 0 gives 0.
int ceilPixels(FT_Pos v) {
    return static_cast<int>((v + 63) >> 6);
}

// Tested on the Unicode value, so a byte in 0x80-0x9F counts as control only where the
// Windows-1252 mapping leaves it in that range.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A size of 0 or -5 becomes 12, a size of 5000 becomes 1000, and 14 stays 14.
int normalSize(int size) {
    if (size <= 0)
        return FontFace::kDefaultSize;
    return std::min(size, FontFace::kMaxSize);
}

// Folds ASCII letters only; bytes above 0x7F are left as they are, so cache keys ignore case for
// plain ASCII names alone.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Everything of FreeType and fontconfig, behind one lock: FreeType objects
// must not be used by two threads at once. Never destroyed, so that faces
// handed out stay valid while other threads run during exit.
struct Library {
    // Held around every FreeType and fontconfig call and every read or write of the fields below;
    // the methods named Locked expect their caller to hold it.
    std::mutex lock;
    FT_Library ft = nullptr;
    // Set after one failed start so that later calls neither retry it nor repeat the message.
    bool ftFailed = false;
    int fcState = 0; // 0 not tried, 1 ready, -1 failed
    bool warnedStandIn = false;
    // Owns every face opened from a file, keyed by path, face index within the file, pixel size
    // and style bits.
    std::map<std::tuple<std::string, int, int, int>, std::unique_ptr<FontFace>> opened;
    std::map<std::tuple<std::string, int, int>, const FontFace*> found;
    // Keyed by size * 8 + style; after kStyleMask the style is below 8, so keys never collide,
    // e.g. size 12 with bold and italic gives 99.
    std::map<int, std::unique_ptr<FontFace>> standIns;
    std::map<std::string, int> familyNumbers;
};

// A function-local static is initialised once even when several threads call this first; the
// Library it points to is never freed.
Library& library() {
    static Library* lib = new Library;
    return *lib;
}

// Caller holds the lock.
bool ensureFreeType(Library& lib) {
    if (!lib.ft && !lib.ftFailed) {
        if (FT_Init_FreeType(&lib.ft) != 0) {
            lib.ft = nullptr;
            lib.ftFailed = true;
            std::fprintf(stderr, "pelmaroo: FreeType cannot start; text is not drawn\n");
        }
    }
    return lib.ft != nullptr;
}

// Tries FcInit once and remembers the outcome in fcState.
bool ensureFontconfig(Library& lib) {
    if (lib.fcState == 0) {
        lib.fcState = FcInit() ? 1 : -1;
        if (lib.fcState < 0)
            std::fprintf(stderr, "pelmaroo: fontconfig cannot start; using fixed font files\n");
    }
    return lib.fcState > 0;
}

struct Match {
    std::string file;
    int index = 0;
};

// The installed faces as fontconfig ranks them for the pattern, of the
// style and size; takes the pattern. Null where there are none.
FcFontSet* facesRanked(FcPattern* pattern, int style, double size) {
    // Bold and italic map to fontconfig weight and slant; the underline bit plays no part in
    // matching.
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        (style & FontFace::kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT,
                        (style & FontFace::kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, size);
    // Configuration substitution, then defaults, fill in what the pattern leaves open before
    // ranking.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // With trimming off, FcFontSort ranks every installed font rather than only those that add
    // coverage.
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    // The pattern is destroyed here, so the caller must not touch it after this call.
    FcPatternDestroy(pattern);
    return sorted;
}

// The file of the closest font for a family and style, or nothing. Only
// outline fonts without colour glyphs are taken: where an old bitmap font of
// the same name is installed ("Helvetica" among the X11 fonts), the scalable
// face that fontconfig ranks next is used instead.
bool matchFamily(std::string_view family, int style, int size, Match& out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    // Family names come in Windows-1252, and fontconfig expects UTF-8.
    const std::string utf8 = windows1252ToUtf8(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    FcFontSet* sorted = facesRanked(pattern, style, size);
    if (!sorted)
        return false;
    bool ok = false;
    // The loop ends at the first font that passes every check, which is fontconfig's
    // highest-ranked acceptable one.
    for (int i = 0; i < sorted->nfont && !ok; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcBool scalable = FcFalse;
        FcBool colour = FcFalse;
        FcChar8* file = nullptr;
        if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
            continue;
        if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour)
            continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        out.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        // Variable fonts number their named instances above 0xFFFF; the
        // default instance is what the program wants.
        out.index = index & 0xFFFF;
        ok = true;
    }
    FcFontSetDestroy(sorted);
    return ok;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// fontconfig 2.14 loses a few bytes while parsing its own configuration
// files in FcInit; they are the library's, not ours, and would otherwise fail
// every sanitizer run that touches text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

// Metrics are read from the face's current size, so openLocked must set or select a size before it
// constructs a face.
FontFace::FontFace(FT_FaceRec_* face, std::string file, int size, int style, Synthesis synthesis)
    : m_face(face), m_file(std::move(file)), m_size(size), m_style(style),
      m_embolden(synthesis.embolden), m_oblique(synthesis.oblique) {
    const FT_Size_Metrics& metrics = face->size->metrics;
    m_ascent = std::max(0, ceilPixels(metrics.ascender));
    m_descent = std::max(0, ceilPixels(-metrics.descender));
    // When the font reports no vertical extent, three quarters of the size go above the baseline:
    // size 12 gives ascent 9 and descent 3.
    if (m_ascent + m_descent == 0) {
        m_ascent = size - size / 4;
        m_descent = size / 4;
    }
    // The font's line height less ascent and descent, never negative.
    m_leading = std::max(0, roundPixels(metrics.height) - m_ascent - m_descent);

    const bool scalable = FT_IS_SCALABLE(face);
    const FT_Int32 flags = scalable ? kScalableLoadFlags : kBitmapLoadFlags;
    // All 256 advances are fixed here, under the lock openLocked holds, which is what lets the
    // byte overloads of textWidth run without the lock.
    for (int b = 0; b < 256; ++b) {
        const char32_t c = windows1252ToUnicode(static_cast<unsigned char>(b));
        if (isControl(c)) {
            m_glyphIndex[b] = 0;
            m_advance[b] = 0;
            continue;
        }
        m_glyphIndex[b] = FT_Get_Char_Index(face, c);
        int advance = 0;
        if (FT_Load_Glyph(face, m_glyphIndex[b], flags) == 0) {
            // Emboldening widens the advance, and renderIndexLocked emboldens the same way, so the
            // measured width matches the drawn one.
            if (m_embolden)
                FT_GlyphSlot_Embolden(face->glyph);
            advance = std::max(0, roundPixels(face->glyph->advance.x));
        }
        m_advance[b] = advance;
        m_widMax = std::max(m_widMax, advance);
    }
    // U+2026 is the single-character ellipsis.
    m_hasEllipsis = FT_Get_Char_Index(face, 0x2026) != 0;

    // FT_MulFix scales font units into 26.6 pixels; underline_position is negative below the
    // baseline, hence the negation. Centre 192 and thickness 64 give offset round(160) = 3 and
    // thickness 1.
    if (scalable && face->underline_thickness > 0) {
        const FT_Pos thickness = FT_MulFix(face->underline_thickness, metrics.y_scale);
        const FT_Pos centre = -FT_MulFix(face->underline_position, metrics.y_scale);
        m_underlineThickness = std::max(1, roundPixels(thickness));
        m_underlineOffset = std::max(1, roundPixels(centre - thickness / 2));
    } else {
        // For a bitmap face a descent of 3 gives offset 1, and so does a descent of 0.
        m_underlineThickness = 1;
        m_underlineOffset = std::max(1, m_descent / 2);
    }
}

// Without a FreeType face every advance stays 0 and every glyph rendered is empty, yet ascent and
// descent still give lines a height.
FontFace::FontFace(int size, int style) : m_size(size), m_style(style) {
    m_ascent = size - size / 4;
    m_descent = size / 4;
    m_underlineOffset = std::max(1, m_descent / 2);
}

// Frees the byte glyphs that glyph() published; the glyphs of characters go with m_characters.
FontFace::~FontFace() {
    for (auto& slot : m_glyphs)
        delete slot.load(std::memory_order_relaxed);
    // Only the cache destroys faces, and it does so under the FreeType lock.
    if (m_face)
        FT_Done_Face(m_face);
}

// A null pointer gives 0 whatever count says; the sum is kept in 64 bits and clamped to INT_MAX.
int FontFace::textWidth(const unsigned char* bytes, size_t count) const {
    if (!bytes)
        return 0;
    long long width = 0;
    for (size_t i = 0; i < count; ++i)
        width += m_advance[bytes[i]];
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int FontFace::textWidth(std::string_view bytes) const {
    return textWidth(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Double-checked publication: the acquire load sees a fully built glyph, and the second check
// under the lock stops two threads that both missed from rendering the same byte twice.
const FontFace::Glyph& FontFace::glyph(unsigned char byte) const {
    if (const Glyph* g = m_glyphs[byte].load(std::memory_order_acquire))
        return *g;
    std::lock_guard<std::mutex> guard(library().lock);
    if (const Glyph* g = m_glyphs[byte].load(std::memory_order_relaxed))
        return *g;
    const Glyph* g = renderLocked(byte);
    // Each slot is stored once and never changed, so a reference handed out stays valid for the
    // face's life.
    m_glyphs[byte].store(g, std::memory_order_release);
    return *g;
}

const FontFace::Glyph* FontFace::renderLocked(unsigned char byte) const {
    if (!m_face || isControl(windows1252ToUnicode(byte)))
        return new Glyph();
    return renderIndexLocked(m_glyphIndex[byte]);
}

// The caller owns the returned glyph; every failure yields an empty one rather than null.
const FontFace::Glyph* FontFace::renderIndexLocked(uint32_t index) const {
    auto glyph = std::make_unique<Glyph>();
    if (!m_face)
        return glyph.release();
    const FT_Int32 flags = FT_IS_SCALABLE(m_face) ? kScalableLoadFlags : kBitmapLoadFlags;
    if (FT_Load_Glyph(m_face, index, flags) != 0)
        return glyph.release();
    FT_GlyphSlot slot = m_face->glyph;
    // Slant and weight are applied to the outline before rendering; an outline that is already a
    // bitmap skips the render call.
    if (m_oblique)
        FT_GlyphSlot_Oblique(slot);
    if (m_embolden)
        FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return glyph.release();

    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit gray and 1-bit mono bitmaps are copied; any other pixel mode leaves the glyph
    // empty.
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if ((!gray && !mono) || bitmap.width == 0 || bitmap.rows == 0)
        return glyph.release();

    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->height = static_cast<int>(bitmap.rows);
    glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->height);
    const int pitch = bitmap.pitch;
    // Gray levels are stretched to 0-255: with 16 levels maxGray is 15, so 15 becomes 255 and 7
    // becomes 119.
    const int maxGray = gray ? bitmap.num_grays - 1 : 1;
    for (int y = 0; y < glyph->height; ++y) {
        // A negative pitch means the buffer starts with the bottom row.
        const unsigned char* src =
            bitmap.buffer + (pitch >= 0 ? static_cast<ptrdiff_t>(y) * pitch
                                        : static_cast<ptrdiff_t>(glyph->height - 1 - y) * -pitch);
        uint8_t* dst = glyph->coverage.data() + static_cast<size_t>(y) * glyph->width;
        for (int x = 0; x < glyph->width; ++x) {
            // Mono rows pack eight pixels per byte, leftmost in the top bit: x = 10 reads byte 1
            // with mask 0x20.
            if (mono)
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (maxGray == 255)
                dst[x] = src[x];
            else
                dst[x] = static_cast<uint8_t>(std::min(255, src[x] * 255 / maxGray));
        }
    }
    return glyph.release();
}

// Rounds and emboldens like the constructor, so character advances agree with byte advances.
int FontFace::advanceOfIndexLocked(uint32_t index) const {
    if (!m_face)
        return 0;
    const FT_Int32 flags = FT_IS_SCALABLE(m_face) ? kScalableLoadFlags : kBitmapLoadFlags;
    if (FT_Load_Glyph(m_face, index, flags) != 0)
        return 0;
    if (m_embolden)
        FT_GlyphSlot_Embolden(m_face->glyph);
    return std::max(0, roundPixels(m_face->glyph->advance.x));
}

// An installed face of this one's style and size that has the character,
// as fontconfig ranks them; null when none has it.
const FontFace* FontFace::faceWithLocked(char32_t c) const {
    // Ranks faces for a pattern that asks only for this character at this face's style and size.
    Library& lib = library();
    if (!ensureFontconfig(lib))
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted) {
        if (pattern)
            FcPatternDestroy(pattern);
        if (wanted)
            FcCharSetDestroy(wanted);
        return nullptr;
    }
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcFontSet* sorted = facesRanked(pattern, m_style, m_size);
    if (!sorted)
        return nullptr;
    const FontFace* found = nullptr;
    for (int i = 0; i < sorted->nfont && !found; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcBool scalable = FcFalse;
        FcBool colour = FcFalse;
        FcChar8* file = nullptr;
        FcCharSet* has = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, c) ||
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
            (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        // Opened through the shared cache; the character is checked again in the opened face,
        // since only its charmap decides what gets drawn.
        const FontFace* face =
            openLocked(reinterpret_cast<const char*>(file), index & 0xFFFF, m_size, m_style);
        if (face && face->m_face && FT_Get_Char_Index(face->m_face, c) != 0)
            found = face;
    }
    FcFontSetDestroy(sorted);
    return found;
}

// Memoised per character; std::map nodes do not move, so the returned reference stays valid while
// later characters are added.
FontFace::Character& FontFace::characterLocked(char32_t c) const {
    if (auto it = m_characters.find(c); it != m_characters.end())
        return it->second;
    Character character;
    if (m_face && !isControl(c)) {
        character.face = this;
        // A character no installed face has shows as the replacement
        // character, so that it is seen to be there; fonts often leave
        // their missing-glyph box empty.
        for (const char32_t wanted : {c, kReplacementCharacter}) {
            if (character.index != 0)
                break;
            if (const FT_UInt own = FT_Get_Char_Index(m_face, wanted); own != 0) {
                character.index = own;
            } else if (const FontFace* other = faceWithLocked(wanted)) {
                character.face = other;
                character.index = FT_Get_Char_Index(other->m_face, wanted);
            }
        }
        character.advance = character.face->advanceOfIndexLocked(character.index);
    }
    return m_characters.emplace(c, std::move(character)).first->second;
}

int FontFace::advanceOf(char32_t c) const {
    std::lock_guard<std::mutex> guard(library().lock);
    return characterLocked(c).advance;
}

int FontFace::textWidth(std::u32string_view characters) const {
    std::lock_guard<std::mutex> guard(library().lock);
    long long width = 0;
    for (const char32_t c : characters)
        width += characterLocked(c).advance;
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

const FontFace::Glyph& FontFace::glyphOf(char32_t c) const {
    std::lock_guard<std::mutex> guard(library().lock);
    Character& character = characterLocked(c);
    // Rendered on first request; a null face gives an empty glyph.
    if (!character.glyph)
        character.glyph.reset(character.face ? character.face->renderIndexLocked(character.index)
                                              : new Glyph());
    return *character.glyph;
}

// Failed opens are not stored, so a bad path is tried, and reported, again on each call.
const FontFace* FontFace::openLocked(const std::string& path, int index, int size, int style) {
    Library& lib = library();
    const auto key = std::make_tuple(path, index, size, style);
    if (auto it = lib.opened.find(key); it != lib.opened.end())
        return it->second.get();
    if (!ensureFreeType(lib))
        return nullptr;

    // FreeType opens the path itself, and would wait on a FIFO there for
    // ever; the look first refuses whatever is not a font file's kind.
    FT_Face face = nullptr;
    // RegularFile refuses anything that is not a regular file or is larger than kMaxFileBytes
    // before FreeType sees the path.
    if (!RegularFile(path, kMaxFileBytes).isOpen() ||
        FT_New_Face(lib.ft, path.c_str(), index, &face) != 0 || !face) {
        std::fprintf(stderr, "pelmaroo: cannot open the font file %s\n",
                     wellFormedUtf8(path).c_str());
        return nullptr;
    }
    bool sized = false;
    if (FT_IS_SCALABLE(face)) {
        sized = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0;
    } else if (face->num_fixed_sizes > 0) {
        // A bitmap font: the strike nearest in height.
        int best = 0;
        // Picks the strike nearest in height, the earlier on a tie: with strikes 10, 13 and 16,
        // size 12 takes 13.
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - size) <
                std::abs(face->available_sizes[best].height - size))
                best = i;
        sized = FT_Select_Size(face, best) == 0;
    }
    if (!sized) {
        std::fprintf(stderr, "pelmaroo: the font file %s has no size %d\n",
                     wellFormedUtf8(path).c_str(), size);
        FT_Done_Face(face);
        return nullptr;
    }
    // The result is ignored; a face without a Unicode charmap keeps whatever charmap FreeType
    // selected.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    Synthesis synthesis;
    // Synthesised only when the style asks for it and the file's own face lacks it.
    synthesis.embolden = (style & kBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    synthesis.oblique = (style & kItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    std::unique_ptr<FontFace> made(new FontFace(face, path, size, style, synthesis));
    const FontFace* result = made.get();
    lib.opened.emplace(key, std::move(made));
    return result;
}

// Always face index 0, with size and style normalised like find's.
const FontFace* FontFace::openFile(const std::string& path, int size, int style) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    return openLocked(path, 0, normalSize(size), style & kStyleMask);
}

const FontFace& FontFace::find(std::string_view family, int style, int size) {
    // Normalising before the key is built makes find(f, s, 0) and find(f, s, 12) share one entry.
    size = normalSize(size);
    style &= kStyleMask;
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    const auto key = std::make_tuple(lowered(family), style, size);
    if (auto it = lib.found.find(key); it != lib.found.end())
        return *it->second;

    const FontFace* face = nullptr;
    if (ensureFontconfig(lib)) {
        Match match;
        if (matchFamily(family, style, size, match))
            face = openLocked(match.file, match.index, size, style);
        for (const char* fallback : kFallbackFamilies) {
            if (face)
                break;
            if (matchFamily(fallback, style, size, match))
                face = openLocked(match.file, match.index, size, style);
        }
    }
    for (const char* file : kFallbackFiles) {
        if (face)
            break;
        if (RegularFile(file, kMaxFileBytes).isOpen())
            face = openLocked(file, 0, size, style);
    }
    if (!face) {
        if (!lib.warnedStandIn) {
            lib.warnedStandIn = true;
            std::fprintf(stderr, "pelmaroo: no font can be opened; text is measured but not "
                                 "drawn\n");
        }
        auto& standIn = lib.standIns[size * 8 + style];
        if (!standIn)
            standIn.reset(new FontFace(size, style));
        face = standIn.get();
    }
    lib.found.emplace(key, face);
    return *face;
}

const FontFace& FontFace::portDefault() {
    // A function-local static, resolved once; find never fails, so the reference is always bound.
    static const FontFace& face = find(platform_independent::FontName(), 0, kDefaultSize);
    return face;
}

int FontFace::familyNumber(std::string_view family) {
    // The empty name is always 0 and is never stored.
    if (family.empty())
        return 0;
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    std::string key = lowered(family);
    if (auto it = lib.familyNumbers.find(key); it != lib.familyNumbers.end())
        return it->second;
    // Numbers follow first use: "Geneva" gets 1, "GENEVA" then finds 1, and "Times" gets 2.
    const int number = static_cast<int>(lib.familyNumbers.size()) + 1;
    // Once the count would pass 32767, new names get 0 and are not stored.
    if (number > 32767)
        return 0;
    lib.familyNumbers.emplace(std::move(key), number);
    return number;
}

} // namespace platform
