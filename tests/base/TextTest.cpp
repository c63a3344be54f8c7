// SPDX-License-Identifier: MIT
#include "platform/Text.h"
#include "platform/FontFace.h"
#include "platform/Port.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::Box;
using platform::FontFace;
using platform::Port;
using platform::Surface;

namespace {

// From fonts-dejavu-core, which the install script puts in place; pinning the
// file keeps the measurements independent of fontconfig's configuration.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Opens the pinned file at the given size and style; a missing file throws, failing the test with
// a message instead of dereferencing null. openFile returns the same face for the same file and
// size, so callers share one face.
const FontFace& pinned(int size = 12, int style = 0) {
    const FontFace* face = FontFace::openFile(kDejaVu, size, style);
    if (!face)
        throw std::runtime_error("the DejaVu Sans font file is missing");
    return *face;
}

// A surface filled with one word and a port on it.
struct Canvas {
    static constexpr uint32_t kPaper = 0x12345678; // not opaque, so untouched pixels show

    // port is declared after surface, so members initialise in that order and the port binds to a
    // surface that already exists; swapping the declarations would dereference an empty pointer.
    Canvas(int w, int h) : surface(Surface::create(w, h)), port(*surface) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                surface->row(y)[x] = kPaper;
    }

    uint32_t at(int x, int y) const { return surface->pixels()[y * surface->width() + x]; }
    bool inked(int x, int y) const { return at(x, y) != kPaper; }

    // The bounding box of every pixel that changed; all zeros when none did.
    Box ink() const {
        // The box starts inverted so the first inked pixel sets all four edges; right and bottom
        // are one past the last inked pixel.
        Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int y = 0; y < surface->height(); ++y)
            for (int x = 0; x < surface->width(); ++x)
                if (inked(x, y)) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        // With no ink, left is still INT32_MAX and exceeds right, so an all-zero box is returned;
        // tests therefore read right > 0 as "something was drawn".
        return b.left > b.right ? Box{0, 0, 0, 0} : b;
    }

    std::vector<uint32_t> pixels() const {
        return std::vector<uint32_t>(surface->pixels(),
                                     surface->pixels() + surface->width() * surface->height());
    }

    std::unique_ptr<Surface> surface;
    Port port;
};

} // namespace

TEST(FontFace, PinnedFileMeasuresWholePixels) {
    const FontFace& face = pinned();
    EXPECT_EQ(face.size(), 12);
    EXPECT_GT(face.ascent(), 0);
    EXPECT_GT(face.descent(), 0);
    EXPECT_GE(face.leading(), 0);
    // At size 12, ascent plus descent stays within 24 pixels.
    EXPECT_LE(face.ascent() + face.descent(), 2 * 12);
    EXPECT_GE(face.widMax(), face.charWidth('W'));

    // A trailing space counts once: its own advance, no more.
    const int a = face.charWidth('a');
    const int space = face.charWidth(' ');
    EXPECT_GT(space, 0);
    EXPECT_EQ(face.textWidth("a "), a + space);
    // With two trailing spaces each adds its full advance; none is dropped or doubled.
    EXPECT_EQ(face.textWidth("a  "), a + 2 * space);
    EXPECT_EQ(face.textWidth(""), 0);

    // No kerning: a pair known to kern in the font measures as its parts.
    EXPECT_EQ(face.textWidth("AV"), face.charWidth('A') + face.charWidth('V'));

    // The same file and size is the same cached face.
    EXPECT_EQ(&face, FontFace::openFile(kDejaVu, 12));
    // A size of 0 falls back to kDefaultSize, landing on the same cached face.
    EXPECT_EQ(FontFace::openFile(kDejaVu, 0), FontFace::openFile(kDejaVu, FontFace::kDefaultSize));
    // An oversized request is clamped to kMaxSize.
    EXPECT_EQ(FontFace::openFile(kDejaVu, 1 << 20)->size(), FontFace::kMaxSize);
}

TEST(FontFace, FileThatIsNoFontIsRefused) {
    // Both a missing path and a file that is not a font yield nullptr instead of a face.
    EXPECT_EQ(FontFace::openFile("/nonexistent/font.ttf", 12), nullptr);
    const std::string path = ::testing::TempDir() + "pelmaroo-not-a-font.ttf";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\0\1\0\0 this is no font", f);
    std::fclose(f);
    EXPECT_EQ(FontFace::openFile(path, 12), nullptr);
    std::remove(path.c_str());
}

TEST(FontFace, FamiliesTheProgramAsksForAreUsable) {
    for (const char* family : {"Helvetica", "Verdana", "No Such Family At All"}) {
        SCOPED_TRACE(family);
        // Even a family that does not exist yields a usable face with a font file behind it, so
        // find returns a reference rather than null.
        const FontFace& face = FontFace::find(family, 0, 12);
        EXPECT_FALSE(face.file().empty());
        EXPECT_GT(face.ascent(), 0);
        EXPECT_GT(face.textWidth("Hello"), 0);
        // A second find with the same arguments returns the same face.
        EXPECT_EQ(&face, &FontFace::find(family, 0, 12));

        Canvas canvas(80, 24);
        platform::setPortFace(canvas.port, &face);
        platform::drawText(canvas.port, 2, 16, "Hello");
        EXPECT_GT(canvas.ink().right, 0);
    }
    // Case does not matter to the family, and sizes of 0 or less are the
    // usual size.
    EXPECT_EQ(&FontFace::find("helvetica", 0, 0), &FontFace::find("HELVETICA", 0, 12));
    // Family numbers ignore case and tell families apart; an empty name is 0.
    EXPECT_EQ(FontFace::familyNumber("Verdana"), FontFace::familyNumber("verdana"));
    EXPECT_NE(FontFace::familyNumber("Verdana"), FontFace::familyNumber("Helvetica"));
    EXPECT_EQ(FontFace::familyNumber(""), 0);
}

TEST(FontFace, StyleBitsChangeTheDrawing) {
    // Each style against plain, through fontconfig and with synthesis on the
    // pinned file (which has no bold or italic of its own).
    struct Source {
        const char* name;
        // A plain function pointer is enough, since captureless lambdas convert to one.
        const FontFace& (*face)(int style);
    } sources[] = {
        {"Verdana",
         [](int style) -> const FontFace& { return FontFace::find("Verdana", style, 14); }},
        {"pinned", [](int style) -> const FontFace& { return pinned(14, style); }},
    };
    for (const Source& source : sources) {
        // The plain rendering is drawn once per source and each style is compared against it; any
        // differing pixel counts.
        Canvas plain(120, 24);
        platform::setPortFace(plain.port, &source.face(0));
        platform::drawText(plain.port, 2, 16, "Hello");
        for (int style : {FontFace::kBold, FontFace::kItalic, FontFace::kUnderline}) {
            SCOPED_TRACE(std::string(source.name) + " style " + std::to_string(style));
            const FontFace& face = source.face(style);
            EXPECT_EQ(face.style(), style);
            Canvas styled(120, 24);
            platform::setPortFace(styled.port, &face);
            platform::drawText(styled.port, 2, 16, "Hello");
            EXPECT_NE(styled.pixels(), plain.pixels());
        }
    }
    // The pinned file has no bold or italic, so these flags show that boldness and slant were
    // synthesised.
    EXPECT_TRUE(pinned(14, FontFace::kBold).emboldened());
    EXPECT_TRUE(pinned(14, FontFace::kItalic).slanted());
    // Synthesised bold also widens the measured text.
    EXPECT_GT(pinned(14, FontFace::kBold).textWidth("Hello"), pinned(14).textWidth("Hello"));

    // The underline runs under the whole pen travel, below the baseline.
    const FontFace& underlined = pinned(14, FontFace::kUnderline);
    Canvas canvas(120, 24);
    platform::setPortFace(canvas.port, &underlined);
    const int width = platform::drawText(canvas.port, 2, 16, "Hello");
    // The underline row is the baseline plus the face's underline offset.
    const int row = 16 + underlined.underlineOffset();
    for (int x = 2; x < 2 + width; ++x)
        ASSERT_EQ(canvas.at(x, row), 0xFF000000u) << "column " << x;
    // The column just past the returned width is untouched, so the underline ends exactly where
    // the pen stops.
    EXPECT_FALSE(canvas.inked(2 + width, row));
}

TEST(Text, InkSitsOnTheBaselineWithinAscentAndDescent) {
    const FontFace& face = pinned();
    const int baseline = 20;
    // Flat cases must end exactly on the baseline, Descends cases below it, and Any cases are held
    // only to the ascent and descent bounds.
    enum Bottom { Flat, Descends, Any };
    struct Case {
        const char* text;
        Bottom bottom;
    } cases[] = {{"HIME", Flat}, {"\xC9L\xCA", Flat}, {"Hg", Descends}, {"t\xE9\x80", Any}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Canvas canvas(100, 40);
        platform::setPortFace(canvas.port, &face);
        // drawText returns the pen advance, which must equal the measured width.
        EXPECT_EQ(platform::drawText(canvas.port, 10, baseline, c.text), face.textWidth(c.text));
        const Box ink = canvas.ink();
        ASSERT_GT(ink.right, ink.left);
        EXPECT_GE(ink.top, baseline - face.ascent());
        EXPECT_LE(ink.bottom, baseline + face.descent());
        if (c.bottom == Descends) {
            EXPECT_GT(ink.bottom, baseline);
        } else if (c.bottom == Flat) {
            EXPECT_EQ(ink.bottom, baseline); // flat letters stand on the baseline
        }
        // One pixel of slack on each side allows ink that spills slightly past the pen's start and
        // end.
        EXPECT_GE(ink.left, 10 - 1);
        EXPECT_LE(ink.right, 10 + face.textWidth(c.text) + 1);
    }
}

TEST(Text, DrawingAdvancesByTheMeasuredWidths) {
    // Drawing a text is drawing its bytes one by one at the measured pen
    // positions, so what is measured is what is drawn.
    const FontFace& face = pinned(13);
    const std::string text = "AVATAR Wolf, j\xE9r\xF4me \x80 10";
    Canvas whole(300, 30);
    platform::setPortFace(whole.port, &face);
    platform::drawText(whole.port, 3, 20, text);

    Canvas pieces(300, 30);
    platform::setPortFace(pieces.port, &face);
    int pen = 3;
    // Each byte is drawn alone at the pen position left by the previous one.
    for (char c : text)
        pen += platform::drawText(pieces.port, pen, 20, std::string(1, c));
    EXPECT_EQ(pen - 3, face.textWidth(text));
    // Identical images mean no byte's drawing depends on its neighbours, the pair AV included.
    EXPECT_EQ(whole.pixels(), pieces.pixels());
}

TEST(Text, Windows1252BytesDrawAndControlsDoNot) {
    const FontFace& face = pinned();
    for (const char* text : {"\xE9", "\x80", "\x85", "\xFF"}) {
        SCOPED_TRACE(static_cast<unsigned>(static_cast<unsigned char>(text[0])));
        EXPECT_GT(face.textWidth(text), 0);
        Canvas canvas(40, 30);
        platform::setPortFace(canvas.port, &face);
        platform::drawText(canvas.port, 5, 20, text);
        EXPECT_GT(canvas.ink().right, 0);
    }
    EXPECT_EQ(face.charWidth(0xE9), face.charWidth('e'));
    // Controls, 0x7F and 0x81 included, measure 0 and leave no ink.
    for (unsigned char control : {0x00, 0x09, 0x0D, 0x7F, 0x81}) {
        SCOPED_TRACE(static_cast<unsigned>(control));
        EXPECT_EQ(face.charWidth(control), 0);
        Canvas canvas(40, 30);
        platform::setPortFace(canvas.port, &face);
        platform::drawText(canvas.port, 5, 20, std::string(1, static_cast<char>(control)));
        EXPECT_EQ(canvas.ink().right, 0);
    }
}

// A UTF-8 text (an alert naming a path) goes by characters: those the face
// lacks come from an installed face that has them, else show as U+FFFD;
// none is left out unseen. Controls have no ink.
TEST(Text, CharactersBeyondWindows1252DrawFromAFaceThatHasThem) {
    const FontFace* liberation =
        FontFace::openFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 13);
    // The assertion stops the test when the Liberation file is absent.
    ASSERT_NE(liberation, nullptr) << "fonts-liberation2 is installed with the game";
    const FontFace& dejaVu = pinned(13);
    const auto inkOf = [](const FontFace& face, std::u32string_view text) {
        Canvas canvas(60, 30);
        // inkOf uses the lower-level drawText on the port's target with an explicit face and
        // colour, taking UTF-32 text.
        platform::drawText(canvas.port.target(), nullptr, face, 0xFF000000, 5, 20, text);
        return canvas.ink();
    };
    const struct {
        const char* name;
        char32_t c;
    } cases[] = {
        {"Turkish dotless i", 0x0131}, {"Turkish g with breve", 0x011F},
        {"e acute", 0x00E9},           {"a snowman, which only DejaVu has", 0x2603},
        {"the replacement", 0xFFFD},   {"a Japanese letter", 0x5199},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(liberation->advanceOf(c.c), 0);
        // Two copies measure exactly twice one advance, so no pair adjustment applies between code
        // points.
        EXPECT_EQ(liberation->textWidth(std::u32string(2, c.c)), 2 * liberation->advanceOf(c.c));
        EXPECT_GT(inkOf(*liberation, std::u32string(1, c.c)).right, 0);
    }
    // The snowman's advance matches DejaVu's, showing the fallback face's width is used.
    EXPECT_EQ(liberation->advanceOf(0x2603), dejaVu.advanceOf(0x2603)) << "taken from DejaVu";
    EXPECT_EQ(liberation->advanceOf(U'e'), liberation->charWidth('e')) << "measured as bytes are";
    // 0x85 is a control here as a code point, yet as a single byte it drew ink in the Windows-1252
    // test; the two paths read the same number differently.
    for (const char32_t control : {U'\t', char32_t(0x85), char32_t(0x7F)}) {
        EXPECT_EQ(liberation->advanceOf(control), 0);
        EXPECT_EQ(inkOf(*liberation, std::u32string(1, control)).right, 0);
    }
}

TEST(Text, InkStaysInsideTheClip) {
    const FontFace& face = pinned(16);
    // Clip in local coordinates, with the origin moved, so that both the
    // clip and the origin are exercised.
    Canvas canvas(120, 40);
    // With origin (-10, 5), device pixel (x, y) is local (x - 10, y + 5), so device (30, 5) maps
    // to local (20, 10).
    canvas.port.setOrigin(-10, 5);
    platform::Region clip(20, 10, 50, 26);
    // The clip is a union of two regions, not a single rectangle.
    clip.unite(platform::Region(60, 0, 70, 40));
    canvas.port.setClip(clip);
    platform::setPortFace(canvas.port, &face);
    platform::drawText(canvas.port, 0, 30, "WWWWWWWWWWWW");

    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool clipped = clip.containsPoint(x - 10, y + 5);
            if (canvas.inked(x, y)) {
                ASSERT_TRUE(clipped) << x << "," << y;
                ++inside;
            }
        }
    // More than 20 inked pixels inside keeps the check from passing with nothing drawn.
    EXPECT_GT(inside, 20);

    // An empty clip draws nothing at all.
    Canvas none(120, 40);
    none.port.setClip(platform::Region());
    platform::setPortFace(none.port, &face);
    platform::drawText(none.port, 0, 30, "WWWW");
    EXPECT_EQ(none.ink().right, 0);
}

TEST(Text, CoveredPixelsTakeTheColourOpaque) {
    const FontFace& face = pinned(24);
    Canvas canvas(60, 40);
    canvas.port.setForeColor(0x00336699); // the alpha byte of the colour is not used
    platform::setPortFace(canvas.port, &face);
    platform::drawText(canvas.port, 4, 30, "H");
    int full = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t p = canvas.at(x, y);
            if (p == Canvas::kPaper)
                continue;
            // Every touched pixel, edge pixels included, ends with alpha 0xFF whatever the alpha
            // of the paper or the colour.
            EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
            // Exact matches are fully covered pixels, with the colour's RGB and full alpha.
            if (p == 0xFF336699u)
                ++full;
        }
    // The stems of an H at 24 pixels are whole pixels wide.
    EXPECT_GT(full, 20);
}

TEST(Text, CoverageBlendsRoundToNearest) {
    struct Case {
        uint32_t dst;
        uint32_t colour;
        unsigned coverage;
        uint32_t expected;
    } cases[] = {
        {0x00FFFFFF, 0xFF000000, 255, 0xFF000000}, {0x00FFFFFF, 0xFF000000, 0, 0xFFFFFFFF},
        {0x00FFFFFF, 0xFF000000, 128, 0xFF7F7F7F}, // 255 * 127 / 255
        {0x80000000, 0x00FFFFFF, 128, 0xFF808080}, // 255 * 128 / 255
        {0xFF102030, 0xFFF0E0D0, 64, 0xFF485058},  // (240 x 64 + 16 x 191) / 255 = 72.2
        {0x12345678, 0x00ABCDEF, 255, 0xFFABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coverage);
        // In every case here the result's alpha is 0xFF and the destination's alpha plays no part.
        // Blue in the fifth case: 208 (0xD0) × 64 + 48 (0x30) × 191 = 22480, and 22480 / 255 =
        // 88.2 rounds to 88, which is 0x58.
        EXPECT_EQ(platform::blendCoverage(c.dst, c.colour, c.coverage), c.expected);
    }
}

TEST(Text, TruncationKeepsStartAndEnd) {
    const FontFace& face = pinned();
    ASSERT_TRUE(face.hasEllipsis());
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const int full = face.textWidth(text);
    // A width that fits the whole text returns it unchanged.
    EXPECT_EQ(platform::truncateMiddle(face, text, full), text);

    // The last width holds the mark and one 'T', the tightest cut that still keeps a byte.
    for (int width : {full - 1, full / 2, 40, 20, face.charWidth(0x85) + face.charWidth('T')}) {
        SCOPED_TRACE(width);
        const std::string cut = platform::truncateMiddle(face, text, width);
        EXPECT_LE(face.textWidth(cut), width);
        // 0x85 is the byte used as the ellipsis mark, which hasEllipsis confirmed the face can
        // draw.
        const size_t mark = cut.find('\x85');
        ASSERT_NE(mark, std::string::npos);
        const std::string head = cut.substr(0, mark);
        const std::string tail = cut.substr(mark + 1);
        // The head must be a prefix of the text and the tail a suffix.
        EXPECT_EQ(text.compare(0, head.size(), head), 0);
        EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0);
        // Balanced, the start taking the odd byte.
        EXPECT_TRUE(head.size() == tail.size() || head.size() == tail.size() + 1);
        // Longest: one more byte kept would not fit.
        const size_t k = head.size() + tail.size() + 1;
        const std::string longer =
            text.substr(0, (k + 1) / 2) + "\x85" + text.substr(text.size() - k / 2);
        EXPECT_GT(face.textWidth(longer), width);
    }
    // Too narrow even for the mark, or negative, gives empty text.
    EXPECT_EQ(platform::truncateMiddle(face, text, face.charWidth(0x85) - 1), "");
    EXPECT_EQ(platform::truncateMiddle(face, text, -5), "");
}

TEST(Text, DrawTruncatedStaysInItsBox) {
    const FontFace& face = pinned();
    Canvas canvas(200, 40);
    platform::setPortFace(canvas.port, &face);
    // Ink must stay between box.left and box.right, start no higher than box.top, and end within
    // ascent plus descent below that top edge.
    const Box box{10, 5, 70, 30};
    platform::drawTruncated(canvas.port, box, "A long caption that cannot fit in the box");
    const Box ink = canvas.ink();
    ASSERT_GT(ink.right, ink.left);
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.right, box.right);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.top + face.ascent() + face.descent());
}

TEST(Text, PortWithoutFontDrawsInTheDefaultFace) {
    Canvas canvas(100, 30);
    // A port with no face set reports the default face, at kDefaultSize.
    EXPECT_EQ(&platform::portFace(canvas.port), &FontFace::portDefault());
    EXPECT_EQ(FontFace::portDefault().size(), FontFace::kDefaultSize);
    platform::drawTextFromTop(canvas.port, 2, 4, "Hx");
    const Box ink = canvas.ink();
    // drawTextFromTop takes the top of the line, so the baseline sits at 4 + ascent, where the
    // flat bottoms of H and x end.
    EXPECT_EQ(ink.bottom, 4 + FontFace::portDefault().ascent());
    platform::setPortFace(canvas.port, &pinned());
    // Setting nullptr after a real face returns the port to the default.
    platform::setPortFace(canvas.port, nullptr);
    EXPECT_EQ(&platform::portFace(canvas.port), &FontFace::portDefault());
}

TEST(Text, TwoThreadsMeasureAndDrawAtOnce) {
    // Fresh sizes, so that opening faces and rendering glyphs for the first
    // time race too; each thread must get what one thread alone gets.
    auto work = [](int size, std::vector<uint32_t>& out, int& width) {
        // Odd sizes ask for Verdana, even ones Helvetica, with style size % 4, so each thread
        // opens a different face.
        const FontFace& face = FontFace::find(size % 2 ? "Verdana" : "Helvetica", size % 4, size);
        Canvas canvas(400, 60);
        platform::setPortFace(canvas.port, &face);
        const std::string text = "Pack my box with five dozen liquor jugs \xE9\x80";
        for (int i = 0; i < 20; ++i) {
            width = face.textWidth(text);
            platform::drawText(canvas.port, 2, 40, text);
            (void)platform::truncateMiddle(face, text, 100);
        }
        out = canvas.pixels();
    };
    // Sizes 21 to 27 in steps of 2, each paired with size + 1, give fresh faces on every round.
    for (int size = 21; size < 29; size += 2) {
        SCOPED_TRACE(size);
        std::vector<uint32_t> a, b;
        int wa = 0, wb = 0;
        std::thread ta(work, size, std::ref(a), std::ref(wa));
        std::thread tb(work, size + 1, std::ref(b), std::ref(wb));
        ta.join();
        tb.join();
        std::vector<uint32_t> a1, b1;
        int wa1 = 0, wb1 = 0;
        // The same work run alone afterwards is the reference each threaded result must equal,
        // pixels and width.
        work(size, a1, wa1);
        work(size + 1, b1, wb1);
        EXPECT_EQ(a, a1);
        EXPECT_EQ(b, b1);
        EXPECT_EQ(wa, wa1);
        EXPECT_EQ(wb, wb1);
    }
}
