// SPDX-License-Identifier: MIT
// Checks the Resources folder the build assembles: the data file's lists,
// every image with the cell layout the screens cut it into, the places of
// the controls on their screens, the texts, the menu bar and the sounds.
#include "window/MediaLists.h"

#include "lang/String.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::GameResources;

// Width and height in pixels; both stay 0 for an image that failed to decode, so any later check
// on that image fails.
struct Size {
    int w = 0;
    int h = 0;
};

// Fixture that decodes every image named in the data file once, after the base SetUp has read the
// lists, so tests refer to images by their index in the list just as they refer to integers.
class Media : public GameResources {
protected:
    void SetUp() override {
        GameResources::SetUp();
        for (const std::string& name : m_lists.images) {
            window::Image image(lang::String(path(name).c_str()));
            // An image that fails still pushes a zero size, keeping m_sizes[i] aligned with
            // m_lists.images[i]; skipping it would shift every later index onto the wrong image.
            m_sizes.push_back(image.valid() ? Size{image.getWidth(), image.getHeight()} : Size{});
        }
    }

    // at() makes an index past the list throw, which gtest reports as a failure instead of reading
    // past the vector.
    int L(int i) const { return m_lists.integers.at(static_cast<size_t>(i)); }
    Size I(int i) const { return m_sizes.at(static_cast<size_t>(i)); }
    // The size of one cell of image i cut into one column of rows cells.
    Size cell(int i, int rows) const { return {I(i).w, I(i).h / rows}; }

    std::vector<Size> m_sizes;
};

// A missing or unreadable file leaves the stream failed, and the result is an empty vector.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const unsigned char* p) {
    // Little-endian. p[3] is widened before the shift by 24 because an unsigned char is promoted
    // to int, and a byte of 0x80 or more would land in the sign bit. For example, bytes 22 56 00
    // 00 give 0x5622 = 22050.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The sample rate of a RIFF/WAVE or an Ogg Vorbis file; 0 when the bytes are
// neither.
uint32_t sampleRate(const std::vector<unsigned char>& b) {
    // This requires the fmt chunk to come right after WAVE: 12 bytes of RIFF header, 8 of chunk
    // header, 2 of format and 2 of channels put the rate at offset 24, and 28 bytes cover it.
    if (b.size() >= 28 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVEfmt ", 8) == 0)
        return le32(b.data() + 24);
    // The first Ogg page holds the Vorbis identification header alone.
    if (b.size() < 27 || std::memcmp(b.data(), "OggS", 4) != 0) return 0;
    // Byte 26 of the 27-byte page header counts the one-byte segment-table entries that follow, so
    // the first packet starts after them. For example, one segment gives 28.
    const size_t packet = 27 + b[26];
    // The identification packet is type byte 1, the six letters, a 4-byte version and a channel
    // byte, which puts the rate at packet + 12; packet + 16 ensures its four bytes are present.
    if (b.size() < packet + 16 || b[packet] != 1 || std::memcmp(b.data() + packet + 1, "vorbis", 6) != 0)
        return 0;
    return le32(b.data() + packet + 12);
}

} // namespace

// 167 integers cover the highest index the tests read, L(166), and ten strings cover strings[9].
TEST_F(Media, DataFileHasEveryEntryTheGameReads) {
    EXPECT_GE(m_lists.images.size(), 97u);
    EXPECT_EQ(m_lists.sounds.size(), 9u);
    ASSERT_GE(m_lists.integers.size(), 167u);
    ASSERT_GE(m_lists.strings.size(), 10u);
    EXPECT_EQ(L(56), 5) << "pattern squares";
    EXPECT_EQ(L(109), 3) << "cells of a tab strip";
    EXPECT_GE(L(6), 2) << "the menu items need a normal and a hover cell";
    EXPECT_EQ(L(49) * L(50), 15) << "one square per table colour";
    EXPECT_EQ(L(9), 1) << "the timer is centred on the status bar";
    // The mask keeps only the top byte, which must be zero: 0x00FF8000 passes and 0x01000000
    // fails.
    for (int i = 110; i <= 114; ++i)
        EXPECT_EQ(L(i) & ~0xFFFFFF, 0) << "L" << i << " is a colour 0xRRGGBB";

    // The page indicator is printf'ed with two integers, page and pages.
    const std::string& format = m_lists.strings[0];
    EXPECT_LE(format.size(), 63u);
    int conversions = 0;
    // "%%" is a literal percent and is skipped; otherwise flags and width digits are passed over
    // and the next character must be d or i. "Page %d of %d" counts 2, and "100%% %5d" counts 1.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0123456789", format[j]))
            ++j;
        // A trailing '%' with nothing after it fails here, before format[j] would read past the
        // end.
        ASSERT_LT(j, format.size());
        EXPECT_TRUE(format[j] == 'd' || format[j] == 'i') << format;
        ++conversions;
        // Resuming at the conversion letter makes the loop's ++i continue just after it.
        i = j;
    }
    EXPECT_EQ(conversions, 2) << format;
    EXPECT_FALSE(m_lists.strings[9].empty()) << "the puzzle folder";
}

TEST_F(Media, EveryImageDecodesWithTheCellsItIsCutInto) {
    // The tests below index images up to I(96), so 97 are required.
    ASSERT_GE(m_sizes.size(), 97u);
    for (size_t i = 0; i < m_sizes.size(); ++i) {
        SCOPED_TRACE("I" + std::to_string(i) + " " + m_lists.images[i]);
        EXPECT_GT(m_sizes[i].w, 0);
        EXPECT_GT(m_sizes[i].h, 0);
    }
    // Strips of one column: image and the rows it is cut into.
    std::map<int, int> rows;
    // These images are strips of 2 cells, as the control list below cuts them with cell(i, 2).
    for (int i : {0, 1, 2, 15, 27, 28, 29, 30, 42, 46, 55, 58, 59, 63, 64, 68, 69, 70, 71, 78, 88, 89, 93, 94})
        rows[i] = 2;
    for (int i : {6, 7, 14, 48, 49, 50, 51, 60, 61, 65, 66, 67, 96})
        rows[i] = 3;
    // Tab pieces are cut into L(109) rows, which the data-file test fixes at 3.
    for (int i : {22, 23, 24})
        rows[i] = L(109);
    rows[3] = L(6);
    // Both animation strips hold 17 frames, matching cell(91, 17) and cell(92, 17) in the control
    // test.
    rows[91] = rows[92] = 17;
    // The quit screen cuts the title strip in 4, the completion screen in 3.
    rows[72] = 12;
    // Later assignments to a key replace earlier ones, and the map walks the images in index
    // order.
    for (const auto& [i, n] : rows) {
        SCOPED_TRACE("I" + std::to_string(i) + " in " + std::to_string(n) + " rows");
        // A zero remainder gives every cell the same whole height, and a positive quotient rejects
        // an image shorter than its row count.
        EXPECT_EQ(I(i).h % n, 0);
        EXPECT_GT(I(i).h / n, 0);
    }
    EXPECT_EQ(I(11).w % 15, 0) << "the timer's 15 glyph cells";
    EXPECT_GT(I(44).h, 0) << "the tab slot's height is the tab pitch";
    EXPECT_EQ(I(44).h, cell(23, L(109)).h) << "a tab fills its slot";
    // The menu's icons lie on their items and carry the same size.
    const Size item = cell(3, L(6));
    for (int i : {4, 5, 8, 9}) {
        EXPECT_EQ(I(i).w, item.w) << "I" << i;
        EXPECT_EQ(I(i).h, item.h) << "I" << i;
    }
    // Images 6 and 7 are 3-row strips in the rows map, so one cell of each is compared.
    for (int i : {6, 7}) {
        EXPECT_EQ(cell(i, 3).w, item.w) << "I" << i;
        EXPECT_EQ(cell(i, 3).h, item.h) << "I" << i;
    }
}

// Every control must lie whole on the screen that holds it, else a part of
// it is cut off or hangs over the table.
TEST_F(Media, ControlsLieOnTheirScreens) {
    ASSERT_GE(m_sizes.size(), 97u);
    // The control's size, its top-left corner in the holder's coordinates, and the holder's size.
    struct Place {
        const char* what;
        Size size;
        int x, y;
        Size on;
    };
    const Size start = I(57), options = I(81), quit = I(85), info = I(87), panel = I(84);
    const int ox = L(68), oy = L(69);
    // The right edge of the colour grid: the origin L(54), then L(50) - 1 steps of L(51), then
    // L(53) for the last square. The "colour squares" entry turns this back into a width from
    // L(54).
    const int colourRight = L(54) + (L(50) - 1) * L(51) + L(53);
    const int colourBottom = L(55) + (L(49) - 1) * L(52) + L(53);
    std::vector<Place> places = {
        {"start", cell(58, 2), L(10), L(11), start},
        {"back", cell(59, 2), L(12), L(13), start},
        {"smooth cut", cell(60, 3), L(14), L(15), start},
        {"straight cut", cell(61, 3), L(18), L(19), start},
        {"pieces caption", cell(63, 2), L(30), L(31), start},
        {"rotation", cell(64, 2), L(28), L(29), start},
        {"rotation tick", I(43), L(16), L(17), start},
        {"skew 0", cell(65, 3), L(32), L(33), start},
        {"skew 1", cell(66, 3), L(34), L(35), start},
        {"skew 2", cell(67, 3), L(36), L(37), start},
        {"decoration", cell(68, 2), L(26), L(27), start},
        {"piece knob at the left", I(62), L(20), L(21), start},
        {"piece knob at the right", I(62), L(22), L(21), start},
        {"resume", cell(69, 2), L(38), L(39), start},
        {"start afresh", cell(70, 2), L(40), L(41), start},
        {"gallery", cell(71, 2), L(42), L(43), start},
        {"options panel", I(76), ox, oy, options},
        {"options close", cell(78, 2), ox + L(44), oy + L(45), options},
        {"volume knob at the left", I(79), ox + L(46), L(47), options},
        {"volume knob at the right", I(79), ox + L(48), L(47), options},
        {"tips tick", I(95), L(70), L(71), options},
        {"colour squares", {colourRight - L(54), colourBottom - L(55)}, L(54), L(55), I(76)},
        {"colour marker", I(77), L(54), L(55), I(76)},
        {"quit panel", panel, L(153), L(154), quit},
        {"quit title", cell(72, 4), L(147), L(148), panel},
        {"save and quit", cell(88, 2), L(151), L(152), panel},
        {"cancel", cell(89, 2), L(149), L(150), panel},
        {"information panel", panel, L(133), L(134), info},
        {"information header", I(86), L(133), L(134), info},
        {"information close", cell(78, 2), L(131), L(132), panel},
        {"information text", {panel.w - 60, 150}, 30, 60, panel},
        {"completion panel", panel, L(135), L(136), quit},
        {"completion title", cell(72, 3), 0, 0, panel},
        {"first animation", cell(91, 17), L(139), L(140), quit},
        {"second animation", cell(92, 17), L(141), L(142), quit},
        {"completion close", cell(78, 2), L(137), L(138), panel},
        {"completion close beside the desktop button", cell(78, 2), L(163), L(164), panel},
        {"desktop button", cell(96, 3), L(165), L(166), panel},
        {"progress bar in its frame", I(74), L(161), L(162), I(73)},
        {"progress bar on the saving notice", I(74), L(161), L(162), I(75)},
        {"menu open mark", cell(2, 2), L(2), L(3), cell(0, 2)},
        {"menu close mark", cell(1, 2), L(4), L(5), cell(0, 2)},
    };
    // With L(56) = 5, the squares take their corners from pairs starting at L(58): square 0 at
    // L(58), L(59), and square 4 at L(66), L(67). Each is L(57) on a side.
    for (int i = 0; i < L(56); ++i)
        places.push_back({"pattern square", {L(57), L(57)}, L(58 + 2 * i), L(59 + 2 * i), I(76)});
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
        // A control 40 wide at x 600 on a 640-wide holder passes (640), but at x 601 it fails.
        EXPECT_LE(p.x + p.size.w, p.on.w);
        EXPECT_LE(p.y + p.size.h, p.on.h);
    }
    // The dialogs fit the smallest window the game supports.
    for (int i : {57, 81, 84, 85, 87, 10, 73, 75}) {
        EXPECT_LE(I(i).w, 640) << "I" << i;
        EXPECT_LE(I(i).h, 480) << "I" << i;
    }
}

// The gallery's grid and tab column, computed as the gallery lays them out,
// must leave room for puzzles and categories in small and usual windows.
TEST_F(Media, GalleryHasRoomAtSmallAndUsualSizes) {
    ASSERT_GE(m_sizes.size(), 97u);
    struct Window {
        int w, h, rows, columns;
    };
    for (const Window win : {Window{640, 480, 2, 3}, Window{1024, 768, 4, 6}}) {
        SCOPED_TRACE(std::to_string(win.w) + " x " + std::to_string(win.h));
        // Bottom and right move with the window; top and left are fixed offsets from the data
        // file.
        const int top = L(89), left = L(88), bottom = win.h + L(87), right = win.w + L(90) + I(35).w;
        // Integer division counts only whole steps of 122 pixels: a span of 300 gives 2.
        EXPECT_GE((bottom - top) / 122, win.rows);
        EXPECT_GE((right - left - 34) / 138, win.columns);
        // This is the number of whole tab slots, each I(44).h high, that fit in the vertical span.
        const int slots = (win.h + L(95) - L(119) + L(98)) / I(44).h;
        EXPECT_GE(slots, 3) << "tab slots";
        // The scroll buttons under the last slot stay above the toggle.
        const int tabsBottom = L(119) - 2 + cell(22, L(109)).h + (slots - 1) * cell(23, L(109)).h;
        // A 4-pixel gap plus one cell of the 3-row image 50 must end at or above win.h + L(81).
        EXPECT_LE(tabsBottom + 4 + cell(50, 3).h, win.h + L(81));
    }
}

TEST_F(Media, LoadingPicturesDecodeAndHoldTheOverlay) {
    window::Image picture(lang::String(path("loading.png").c_str()));
    window::Image logo(lang::String(path("logo.png").c_str()));
    // Names beginning with '+' follow the same form as "+datfile", so these two come through the
    // resource chain that SetUp opened.
    window::Image fallback(lang::String("+logo"));
    window::Image overlay(lang::String("+loading"));
    ASSERT_TRUE(picture.valid());
    ASSERT_TRUE(logo.valid());
    ASSERT_TRUE(fallback.valid());
    ASSERT_TRUE(overlay.valid());
    // The game draws the overlay at (188, 327) on the picture, the logo 10
    // pixels in from its lower left corner.
    for (const window::Image* p : {&picture, &fallback}) {
        // For example, a 200-pixel-wide overlay needs a picture at least 388 wide.
        EXPECT_LE(188 + overlay.getWidth(), p->getWidth());
        EXPECT_LE(327 + overlay.getHeight(), p->getHeight());
        EXPECT_LE(10 + logo.getWidth(), p->getWidth());
    }
}

TEST_F(Media, EveryTextTheGameAsksForExists) {
    std::vector<unsigned int> ids = {1002, 1009, 101, 102, 103, 104};
    // These add the sixteen ids 50000 to 50015.
    for (unsigned int id = 50000; id <= 50015; ++id)
        ids.push_back(id);
    for (unsigned int id : ids)
        EXPECT_GT(lang::String::getResourceString(id).length(), 0) << "text " << id;
    // Beyond existing, text 1002 must match the title exactly.
    EXPECT_STREQ(lang::String::getResourceString(1002).c_str(), "Pelmaroo");
}

TEST_F(Media, MenuBarNamesMenusThatExist) {
    const auto fork = platform::ResourceFork::application();
    ASSERT_TRUE(fork);
    // The bar's bytes are parsed below as text.
    const auto* bar = fork->find(platform::rsrc::fourCC("MBAR"), int16_t{10128});
    ASSERT_NE(bar, nullptr);
    // The size is passed explicitly, so the resource needs no terminator.
    std::istringstream numbers(std::string(reinterpret_cast<const char*>(bar->data), static_cast<size_t>(bar->size)));
    int menus = 0;
    // Reading stops at the end or at the first token that is not an integer; menus counts the ids
    // read.
    for (int id; numbers >> id; ++menus) {
        const auto* menu = fork->find(platform::rsrc::fourCC("MENU"), static_cast<int16_t>(id));
        ASSERT_NE(menu, nullptr) << "menu " << id;
        const std::string text(reinterpret_cast<const char*>(menu->data), static_cast<size_t>(menu->size));
        // Each listed menu must contain a tab followed by "quit".
        EXPECT_NE(text.find("\tquit"), std::string::npos) << "the game quits by the 'quit' command";
    }
    // An empty bar would skip the loop, so at least one menu is required.
    EXPECT_GT(menus, 0);
}

TEST_F(Media, SoundsAreOggOrWaveAt22050Hertz) {
    for (const std::string& name : m_lists.sounds) {
        SCOPED_TRACE(name);
        // A missing file yields no bytes and a rate of 0, so it fails here too.
        EXPECT_EQ(sampleRate(fileBytes(path(name))), 22050u);
    }
}
