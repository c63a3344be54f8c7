// SPDX-License-Identifier: MIT
// fuzz_seeds: writes the starting corpus of a fuzz target, so that no binary
// seed has to be kept in the repository.
//
//     fuzz_seeds <target> <folder>
//
// The pictures are varied: PNG of every colour type and bit depth the
// reader meets (interlaced too), baseline, progressive, grayscale and
// restart-marker JPEGs, and GIFs with and without transparency, interlace
// and local colour tables; most are small, and one of each format is larger
// than the 4 KB that the readers take in one go; the thumbnails add
// pictures of each format that must be reduced or cut for the gallery's
// box. The puzzle files wrap some of them in every version and pack-id
// form, and the archives hold some of them, with an empty slot. The
// resource files, resource archives, data files and sounds are small
// examples of each form their readers take, and the saved-puzzle records
// small cuts in every version.

#include "LegacyRecords.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "platform/Preferences.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"
#include "sprite/CompoundArchive.h"
#include "tests/base/SoundFixtures.h"
#include "tests/window/JpegEncoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A picture of w x h pixels, RGBA bytes, with a gradient and some edges.
std::vector<unsigned char> pattern(int w, int h) {
    // The size is computed in size_t from the first factor on, so that w * h * 4 is never formed
    // in int.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Red ramps across the width from 0 at x = 0 to 255 at x = w - 1; for w = 9, x = 8
            // gives 8 * 255 / 8 = 255. The w > 1 test keeps a one-pixel-wide picture from dividing
            // by zero.
            p[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
            // Blue alternates between 200 and 30 like a checkerboard, so that neighbouring pixels
            // always differ sharply.
            p[2] = static_cast<unsigned char>((x ^ y) & 1 ? 200 : 30);
            // Alpha is 0 along the first row and column, and otherwise falls by 7 per column; past
            // x = 36 the int goes negative and the cast wraps it, so x = 40 gives 255 - 280 = -25,
            // stored as 231.
            p[3] = static_cast<unsigned char>(x == 0 || y == 0 ? 0 : 255 - x * 7);
        }
    return rgba;
}

// --- PNG -------------------------------------------------------------------

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    // png_get_io_ptr returns the Bytes given to png_set_write_fn, and each piece of output libpng
    // produces is appended to it.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so a flush has nothing to do.
void pngFlush(png_structp) {}

// level 0 stores the rows uncompressed, so that a picture of a few pixels
// still spans several IDAT chunks.
Bytes png(int w, int h, int colorType, int depth, bool interlaced, bool transparency = false,
          int level = -1) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error in the calls below jumps back here. The structs are freed and the program
    // stops with status 1.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "fuzz_seeds: PNG encoding failed\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // A negative level leaves libpng's default compression.
    if (level >= 0) png_set_compression_level(png, level);
    png_set_IHDR(png, info, w, h, depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16),
                          static_cast<png_byte>(i * 5)};
        // The array holds 16 colours, but PLTE receives only 1 << min(depth, 4) of them: 4 for
        // depth 2 and 16 for depth 4.
        png_set_PLTE(png, info, palette, 1 << std::min(depth, 4));
        if (transparency) {
            // The tRNS entries give palette index 0 full transparency and index 1 half.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (transparency) {
        // Without a palette, the colour key marks as transparent every pixel whose samples all
        // equal 1.
        png_color_16 key{};
        key.gray = 1;
        key.red = key.green = key.blue = 1;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);

    // This is the number of samples per pixel. A palette pixel is one index, which is why the last
    // arm gives 1.
    const int channels = colorType == PNG_COLOR_TYPE_GRAY         ? 1
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : colorType == PNG_COLOR_TYPE_RGBA       ? 4
                                                                  : 1;
    const auto rgba = pattern(w, h);
    // Bits per row are rounded up to whole bytes; 13 one-bit gray pixels give (13 + 7) / 8 = 2.
    // The rows start zeroed, which the |= packing below relies on.
    const size_t rowBytes = (static_cast<size_t>(w) * channels * depth + 7) / 8;
    std::vector<Bytes> rows(static_cast<size_t>(h), Bytes(rowBytes));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Gray-alpha takes the pattern's alpha as its second sample; every other type
                // takes the pattern's channels in order, so gray and palette pixels use red.
                const int value = channels == 2 && c == 1 ? p[3] : p[c % 4];
                // This is the sample's bit offset within its row.
                const size_t bit = (static_cast<size_t>(x) * channels + c) * depth;
                if (depth == 16) {
                    // For 16 bits, the second byte is the value XOR 0x5A, so that the two bytes of
                    // a sample differ.
                    rows[y][bit / 8] = static_cast<unsigned char>(value);
                    rows[y][bit / 8 + 1] = static_cast<unsigned char>(value ^ 0x5A);
                } else if (depth == 8) {
                    rows[y][bit / 8] = static_cast<unsigned char>(value);
                } else {
                    // Narrow depths keep only the top bits and pack them from the most significant
                    // end. For a palette of depth 4, red >> 4 gives an index from 0 to 15, which
                    // stays within the 16 colours set above.
                    const int v = value >> (8 - depth);
                    rows[y][bit / 8] |= static_cast<unsigned char>(v << (8 - depth - bit % 8));
                }
            }
    // png_write_image takes an array of row pointers; rows stays alive until the write ends.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG ------------------------------------------------------------------

Bytes jpeg(int w, int h, bool gray, bool progressive, int restart, int sampling) {
    // A gray JPEG takes only red from the pattern, and a colour JPEG takes red, green and blue;
    // alpha is dropped.
    const auto rgba = pattern(w, h);
    const int components = gray ? 1 : 3;
    // The callback fills row y with interleaved samples. For gray the sampling setting is forced
    // to 0.
    return jpegenc::encodeRows(
        w, h, components,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < components; ++c)
                    row[static_cast<size_t>(x) * components + c] =
                        rgba[(static_cast<size_t>(y) * w + x) * 4 + c];
        },
        jpegenc::Settings{75, gray ? 0 : sampling, progressive, static_cast<unsigned>(restart)});
}

// --- GIF -------------------------------------------------------------------

// LZW data that never lets the code table grow: a clear code comes before it
// would, so every code has the first width. Larger than a real encoder's
// output, but every decoder must take it.
void gifPixels(Bytes& out, const std::vector<int>& indices, int minCodeSize) {
    // The clear code is 1 << minCodeSize and the end code one above it; codes start one bit wider
    // than the minimum size.
    const int clear = 1 << minCodeSize;
    const int width = minCodeSize + 1;
    // After a clear, each literal after the first adds a table entry, starting from clear + 2. A
    // run of clear - 3 literals therefore tops out at 2 * clear - 2, below the 2 * clear that
    // would widen the codes: for minCodeSize 8 that is 510 < 512, and for 2 each pixel gets its
    // own clear.
    const int run = std::max(1, clear - 3);
    std::vector<int> codes;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % run == 0) codes.push_back(clear);
        codes.push_back(indices[i]);
    }
    // The end-of-information code closes the stream.
    codes.push_back(clear + 1);
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        // Codes are packed least significant bit first. Fewer than 8 bits stay pending between
        // codes, so 32 bits hold any code width used here.
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            packed.push_back(static_cast<unsigned char>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // Leftover bits go out in a final partial byte.
    if (count > 0) packed.push_back(static_cast<unsigned char>(bits));
    // The minimum code size comes first, then the data in sub-blocks of at most 255 bytes, each
    // preceded by its length, then a zero-length block that ends them.
    out.push_back(static_cast<unsigned char>(minCodeSize));
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), packed.begin() + at, packed.begin() + at + n);
    }
    out.push_back(0);
}

// This writes the low byte first, as GIF numbers are stored.
void put16(Bytes& out, int v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

Bytes gif(int w, int h, int colourBits, bool gif89, int transparent, bool interlaced,
          bool localTable, int frames) {
    Bytes out;
    const char* magic = gif89 ? "GIF89a" : "GIF87a";
    out.insert(out.end(), magic, magic + 6);
    put16(out, w);
    put16(out, h);
    const int colours = 1 << colourBits;
    // The ternary binds looser than |, so with a local table the byte is 0x70 (no global table).
    // Otherwise it is 0xF0 with the table size bits, giving 2^colourBits entries.
    out.push_back(static_cast<unsigned char>(localTable ? 0x70 : 0xF0 | (colourBits - 1)));
    // These bytes are the background colour index and the aspect ratio, both 0.
    out.push_back(0);
    out.push_back(0);
    // Each colour takes three bytes. The shift varies red, so that each frame's local table
    // differs.
    auto table = [&](int shift) {
        for (int i = 0; i < colours; ++i) {
            out.push_back(static_cast<unsigned char>((i * 255 / colours + shift) & 0xFF));
            out.push_back(static_cast<unsigned char>(255 - i * 255 / colours));
            out.push_back(static_cast<unsigned char>(i * 37));
        }
    };
    if (!localTable) table(0);
    for (int frame = 0; frame < frames; ++frame) {
        // The graphic control extension is written only for GIF89a. Its flag byte 1 enables the
        // transparent index, and the delay is 10, low byte first.
        if (gif89 && transparent >= 0) {
            const unsigned char gce[] = {
                0x21, 0xF9, 4, 1, 10, 0, static_cast<unsigned char>(transparent), 0};
            out.insert(out.end(), gce, gce + sizeof gce);
        }
        // Frame n sits at (n, n) and is n pixels smaller each way, so every frame still ends at
        // the screen's edge.
        out.push_back(0x2C);
        put16(out, frame);
        put16(out, frame);
        put16(out, w - frame);
        put16(out, h - frame);
        // 0x40 sets interlace; with a local table, 0x80 and the size bits describe it.
        unsigned char packed = interlaced ? 0x40 : 0;
        if (localTable) packed |= static_cast<unsigned char>(0x80 | (colourBits - 1));
        out.push_back(packed);
        if (localTable) table(frame * 40);
        std::vector<int> indices;
        // Pixels are listed in plain row order even when the interlace flag is set. A decoder then
        // places them in interlaced order, which only changes how the picture looks.
        for (int y = 0; y < h - frame; ++y)
            for (int x = 0; x < w - frame; ++x)
                indices.push_back((x + y * 3 + frame) % colours);
        // The minimum code size is at least 2, so one-bit pictures are coded with size 2. Each
        // index stays below the clear code because colours never exceeds 1 << minCodeSize.
        gifPixels(out, indices, std::max(2, colourBits));
    }
    if (gif89) {
        // This comment extension holds one 3-byte sub-block and its terminator.
        const char comment[] = {0x21, static_cast<char>(0xFE), 3, 'p', 'e', 'l', 0};
        out.insert(out.end(), comment, comment + sizeof comment);
    }
    // The trailer byte ends the file.
    out.push_back(0x3B);
    return out;
}

// --- Corpora ---------------------------------------------------------------

std::vector<std::pair<std::string, Bytes>> pictures() {
    // puzzles, archives, resourceFiles and resourceArchives pick pictures from this list by
    // position, such as 0 for gray8.png, 4 for rgb.png and 20 to 22 for the large ones, so
    // reordering or inserting entries changes what they wrap.
    return {
        {"gray8.png", png(9, 7, PNG_COLOR_TYPE_GRAY, 8, false)},
        {"gray1.png", png(13, 5, PNG_COLOR_TYPE_GRAY, 1, false)},
        {"gray16-trns.png", png(6, 6, PNG_COLOR_TYPE_GRAY, 16, false, true)},
        {"grayalpha.png", png(7, 9, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false)},
        {"rgb.png", png(10, 8, PNG_COLOR_TYPE_RGB, 8, false)},
        {"rgb16-interlaced.png", png(11, 10, PNG_COLOR_TYPE_RGB, 16, true)},
        {"rgba.png", png(8, 8, PNG_COLOR_TYPE_RGBA, 8, false)},
        {"rgba-interlaced.png", png(17, 9, PNG_COLOR_TYPE_RGBA, 8, true)},
        {"palette4-trns.png", png(12, 6, PNG_COLOR_TYPE_PALETTE, 4, false, true)},
        {"palette2.png", png(9, 9, PNG_COLOR_TYPE_PALETTE, 2, true)},
        {"baseline.jpg", jpeg(16, 12, false, false, 0, 2)},
        {"h1v1.jpg", jpeg(9, 7, false, false, 0, 1)},
        {"gray.jpg", jpeg(13, 11, true, false, 0, 1)},
        {"progressive.jpg", jpeg(24, 17, false, true, 0, 2)},
        {"restart.jpg", jpeg(40, 16, false, false, 1, 2)},
        {"gif89-transparent.gif", gif(8, 6, 2, true, 1, false, false, 1)},
        {"gif87.gif", gif(5, 5, 1, false, -1, false, false, 1)},
        {"gif89-interlaced.gif", gif(7, 11, 3, true, -1, true, false, 1)},
        {"gif89-local-frames.gif", gif(6, 6, 4, true, 2, false, true, 2)},
        {"gif89-256.gif", gif(20, 3, 8, true, 200, false, false, 1)},
        {"large.png", png(96, 80, PNG_COLOR_TYPE_RGBA, 8, true, false, 0)},
        {"large.jpg", jpeg(320, 240, false, true, 4, 2)},
        {"large.gif", gif(120, 60, 8, true, 7, true, false, 1)},
    };
}

// Thumbnails as the gallery reads them: the pictures above, which fit the
// box, and pictures of every reader that must be reduced for it, by 2, 4
// and 8, or only cut.
std::vector<std::pair<std::string, Bytes>> thumbnails() {
    // Starting from the full picture list puts every fitting picture in this corpus too.
    std::vector<std::pair<std::string, Bytes>> files = pictures();
    // These pictures are several times larger than the ones above; cut-gray1.png is 130 by 1000,
    // far taller than wide.
    const std::pair<std::string, Bytes> larger[] = {
        {"by2-rgba.png", png(300, 200, PNG_COLOR_TYPE_RGBA, 8, false)},
        {"by2-rgb16-interlaced.png", png(260, 190, PNG_COLOR_TYPE_RGB, 16, true)},
        {"by8-palette4-trns.png", png(1000, 740, PNG_COLOR_TYPE_PALETTE, 4, false, true)},
        {"by4-grayalpha-interlaced.png", png(500, 380, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true)},
        {"cut-gray1.png", png(130, 1000, PNG_COLOR_TYPE_GRAY, 1, false)},
        {"by4-progressive.jpg", jpeg(500, 400, false, true, 0, 2)},
        {"by8-h1v1.jpg", jpeg(1000, 760, false, false, 0, 1)},
        {"by2-gray-progressive.jpg", jpeg(300, 200, true, true, 0, 1)},
        {"cut-restart.jpg", jpeg(200, 92, false, false, 2, 2)},
        {"by2-interlaced.gif", gif(260, 190, 8, true, 7, true, false, 1)},
    };
    files.insert(files.end(), std::begin(larger), std::end(larger));
    return files;
}

lang::String text(const char* s) {
    return lang::String(s);
}

std::vector<std::pair<std::string, Bytes>> puzzles() {
    const auto pics = pictures();
    // Every puzzle uses gray8.png as its thumbnail.
    const Bytes& thumb = pics[0].second;
    std::vector<std::pair<std::string, Bytes>> files;
    struct Variant {
        const char* file;
        int version;
        const char* packId;
        const char* packName;
        const char* url;
        bool desktop;
        size_t picture;
    };
    // The picture field indexes pictures(): 4 is rgb.png, 10 baseline.jpg, 15 and 17 GIFs, 13
    // progressive.jpg, 7 rgba-interlaced.png and 21 large.jpg.
    const Variant variants[] = {
        {"v5-png.jig", 5, "PK01", "Sea Pack", "", true, 4},
        {"v5-jpeg.jig", 5, "ABCDEF", "", "http://example.org/", false, 10},
        {"v5-gif-short-id.jig", 5, "Zq", "Birds", "", true, 15},
        {"v5-empty-id.jig", 5, "", "", "", false, 13},
        {"v4-gif.jig", 4, "OLD1", "Old", "", false, 17},
        {"v3-png.jig", 3, "V3", "", "", true, 7},
        {"v5-large-jpeg.jig", 5, "BIG1", "Large", "", true, 21},
    };
    for (const Variant& v : variants) {
        jighandler::JigWriter writer;
        writer.version = v.version;
        writer.name = text("Caf\xe9 by the sea");
        // The carriage return splits the description into two lines.
        writer.description = text("A harbour at dusk.\rTwo lines.");
        writer.packId = text(v.packId);
        writer.packName = text(v.packName);
        writer.imageUrl = text(v.url);
        writer.desktopPictureAllowed = v.desktop;
        writer.thumbnail = thumb;
        writer.picture = pics[v.picture].second;
        Bytes bytes;
        std::string error;
        // A puzzle the writer refuses stops the program with its error.
        if (!writer.build(bytes, error)) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", v.file, error.c_str());
            std::exit(1);
        }
        files.emplace_back(v.file, bytes);
    }
    return files;
}

// A compound image archive of the pictures; null leaves an empty slot.
Bytes archive(const std::vector<const Bytes*>& entries) {
    Bytes out;
    // Every number in the archive is 32 bits, most significant byte first.
    auto put = [&out](size_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(v >> shift));
    };
    // The total counts the 8 header bytes, plus 4 size bytes and the data for each slot. Slots of
    // 100, empty and 50 bytes give 8 + 104 + 4 + 54 = 170, the length of out when done.
    size_t total = 8;
    for (const Bytes* e : entries)
        total += 4 + (e ? e->size() : 0);
    put(entries.size());
    put(total);
    for (const Bytes* e : entries) {
        // An empty slot has size 0 and no bytes; the others are stored XORed with kCompoundMask.
        put(e ? e->size() : 0);
        if (e)
            for (unsigned char b : *e)
                out.push_back(b ^ sprite::kCompoundMask);
    }
    return out;
}

std::vector<std::pair<std::string, Bytes>> archives() {
    const auto pics = pictures();
    // The entries used are 6 rgba.png, 11 h1v1.jpg, 15 and 16 the transparent GIF89a and the
    // GIF87a, and 20 to 22 the large PNG, JPEG and GIF.
    return {
        {"png-empty-jpeg.bin", archive({&pics[6].second, nullptr, &pics[11].second})},
        {"gif-gif.bin", archive({&pics[15].second, &pics[16].second})},
        {"one-gif.bin", archive({&pics[16].second})},
        {"large.bin", archive({&pics[20].second, &pics[21].second, &pics[22].second})},
    };
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Resource files as the packer writes them: texts by number (one past
// 32767), items of both types under one name and under names of their own,
// option overrides (one too short to hold a number), an empty resource and
// resources without names.
std::vector<std::pair<std::string, Bytes>> resourceFiles() {
    using platform::rsrc::fourCC;
    // Each STR and RegS data string starts with a byte equal to the length of the text after it.
    // The id -15536 is 50000 wrapped into int16_t.
    const struct {
        uint32_t type;
        int16_t id;
        const char* name;
        std::string data;
    } resources[] = {
        {fourCC("STR "), 1002, nullptr, "\x08Pelmaroo"},
        {fourCC("STR "), -15536, nullptr, "\x05A tip"},
        {fourCC("STR "), 101, nullptr, "\x09too short"},
        {fourCC("STR "), 102, nullptr, ""},
        {fourCC("FILE"), 128, "datfile", "0 0 1 7 1 \"x\""},
        {fourCC("FMOD"), 128, "datfile", "hidden by the FILE"},
        {fourCC("FMOD"), 129, "click", "RIFF"},
        {fourCC("FILE"), 130, "", "nameless"},
        {fourCC("FILE"), 131, nullptr, "no name at all"},
        {fourCC("RegI"), 128, "FULLSCREEN", std::string("\0\0\0\x01", 4)},
        {fourCC("RegI"), 129, "SHORT", std::string("\0\x07", 2)},
        {fourCC("RegS"), 128, "VISITURL", "\x14https://example.org/"},
        {fourCC("MBAR"), 10128, nullptr, std::string("\0\x01\0\x80", 4)},
    };
    platform::ResourceForkWriter full;
    platform::ResourceForkWriter single;
    for (const auto& r : resources) {
        // A null name becomes no name, while "" stays an empty name, so that resources 130 and 131
        // differ.
        const std::optional<std::string> name =
            r.name ? std::optional<std::string>(r.name) : std::nullopt;
        full.add(r.type, r.id, name, bytesOf(r.data));
    }
    // This second file holds a single FILE resource carrying gray8.png.
    single.add(fourCC("FILE"), 128, std::string("logo"), pictures()[0].second);
    std::vector<std::pair<std::string, Bytes>> files;
    for (auto [name, writer] : {std::pair{"full.rsrc", &full}, std::pair{"single.rsrc", &single}}) {
        Bytes out;
        // build reports failure as a non-empty message, and a failed build stops the program.
        if (const std::string error = writer->build(out); !error.empty()) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", name, error.c_str());
            std::exit(1);
        }
        files.emplace_back(name, std::move(out));
    }
    return files;
}

// This writes the least significant byte first, as the archive's numbers are stored.
void putLE32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// A resource archive: little-endian numbers, the table's keys big-endian,
// each text closed by a NUL and its length counting the NUL.
Bytes resourceArchive(const std::vector<std::pair<uint32_t, std::string>>& texts,
                      const std::vector<std::pair<std::string, Bytes>>& items) {
    Bytes table;
    for (const auto& [key, text] : texts) {
        // Each table entry has a 4-byte big-endian key, a length byte counting the NUL, the text
        // and the NUL; "one" takes 4 + 1 + 3 + 1 = 9 bytes.
        for (int shift = 24; shift >= 0; shift -= 8)
            table.push_back(static_cast<unsigned char>(key >> shift));
        table.push_back(static_cast<unsigned char>(text.size() + 1));
        table.insert(table.end(), text.begin(), text.end());
        table.push_back(0);
    }
    // The first item's data start after three 32-bit header numbers (12 bytes), the table, and 9 +
    // name length bytes per directory entry. texts-only.arc with no items would put data at 12 + 9
    // = 21.
    size_t offset = 12 + table.size();
    for (const auto& item : items)
        offset += 9 + item.first.size();
    Bytes out;
    putLE32(out, 0x52455346);
    putLE32(out, static_cast<uint32_t>(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    putLE32(out, static_cast<uint32_t>(items.size()));
    for (const auto& [name, bytes] : items) {
        out.push_back(static_cast<unsigned char>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        putLE32(out, static_cast<uint32_t>(offset));
        putLE32(out, static_cast<uint32_t>(bytes.size()));
        // Offsets advance by each item's size, so the data must follow in directory order, as the
        // loop below appends them.
        offset += bytes.size();
    }
    for (const auto& item : items)
        out.insert(out.end(), item.second.begin(), item.second.end());
    return out;
}

std::vector<std::pair<std::string, Bytes>> resourceArchives() {
    return {
        {"texts-and-items.arc",
         resourceArchive({{1002, "Pelmaroo"}, {50000, "A tip"}, {7, ""}},
                         {{"datfile", bytesOf("1 a.png 0 0 0")},
                          {"logo", pictures()[4].second},
                          {"empty", {}},
                          {"datfile", bytesOf("later, so it hides the first")}})},
        {"texts-only.arc", resourceArchive({{1, "one"}}, {})},
        {"empty.arc", resourceArchive({}, {})},
    };
}

// Data files as the game's is written, with comments ended by carriage
// returns, quoted names with spaces, counts in hexadecimal, short lists,
// numbers in place of names and words in place of numbers.
std::vector<std::pair<std::string, Bytes>> dataFiles() {
    return {
        {"game.dat", bytesOf("; a data file\r\n3 ; images\r\n\"images/a b.png\" b.gif *c.jpg\r\n"
                             "2 click.ogg song.xm\r\n0x4 1 -2 3.9 0xFF\r\n"
                             "2 \"Page %d of %d\" \"Puzzles\"\r\n")},
        {"short.dat", bytesOf("2 a.png")},
        {"odd.dat", bytesOf("two 1 1.png 3 4 5 6 x \"unclosed\n")},
        {"line-feeds.dat", bytesOf("; comment\n1 a.png\n0\n1 7\n0\n")},
    };
}

// Sounds of each kind the kit loads: WAV, Ogg Vorbis in one and two
// channels, and a tracker module.
std::vector<std::pair<std::string, Bytes>> sounds() {
    std::vector<std::pair<std::string, Bytes>> files = {
        {"mono.wav", testsupport::makeWav(testsupport::ramp(200), 1, 22050)},
        {"stereo.wav", testsupport::makeWav(testsupport::ramp(200), 2, 11025)},
        {"square.mod", testsupport::squareWaveMod()},
    };
    const std::vector<float> tone = testsupport::sine(2000, 440, 22050, 0.5);
    // Each frame pairs a sample with its negation, so the two channels differ and there are as
    // many frames as in the mono tone.
    std::vector<float> stereo;
    for (const float v : tone) {
        stereo.push_back(v);
        stereo.push_back(-v);
    }
    const struct {
        const char* name;
        const std::vector<float>* samples;
        int channels;
    } oggs[] = {{"mono.ogg", &tone, 1}, {"stereo.ogg", &stereo, 2}};
    for (const auto& o : oggs) {
        Bytes ogg = testsupport::encodeVorbis(*o.samples, o.channels, 22050);
        // An empty result from the encoder counts as failure.
        if (ogg.empty()) {
            std::fprintf(stderr, "fuzz_seeds: %s: the encoder refused it\n", o.name);
            std::exit(1);
        }
        files.emplace_back(o.name, std::move(ogg));
    }
    return files;
}

// Preferences files as the store writes them, and one a person might edit.
std::vector<std::pair<std::string, Bytes>> preferenceFiles() {
    // mkdtemp replaces the X's in this writable array with a unique name and creates the folder.
    char folder[] = "/tmp/pelmaroo-seeds-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("fuzz_seeds: mkdtemp");
        std::exit(1);
    }
    auto store = platform::Preferences::openInFolder(folder, "Seeds");
    store->setInt("NORMALEXIT", 1);
    // INT32_MIN is spelled this way because the literal 2147483648 does not fit in int.
    store->setInt("SCORE0", -2147483647 - 1);
    // The explicit length of 7 keeps the embedded NUL and the byte after it, which the const char*
    // constructor would drop.
    store->setString("SCORENAME0", std::string("Caf\xe9\r\0x", 7));
    // The block mixes NUL, high bytes and the two characters that are special in XML.
    const unsigned char block[] = {0, 1, 2, 0xFF, 0x80, '<', '&'};
    store->setData("SAVED\\1", block, sizeof block);
    // The file is read back only after synchronize, so the seed holds what the store wrote out.
    store->synchronize();
    std::FILE* file = std::fopen(store->path().c_str(), "rb");
    Bytes written;
    // If the file cannot be opened, written stays empty and the seed is an empty file.
    for (int c; file && (c = std::fgetc(file)) != EOF;) written.push_back(static_cast<unsigned char>(c));
    if (file) std::fclose(file);
    // The temporary folder is removed once its bytes are copied.
    std::filesystem::remove_all(folder);
    // The hand-made plist uses integer, real, array, data and true values, which the written one
    // does not.
    const std::string edited =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>A</key><integer>7</integer>"
        "<key>B</key><real>1.5</real><key>C</key><array><string>x</string></array>"
        "<key>D</key><data>AAEC</data><key>E</key><true/></dict></plist>";
    return {{"written.plist", written}, {"edited.plist", Bytes(edited.begin(), edited.end())}};
}

// Saved-puzzle records: the completed mark, and puzzles in progress of every
// version, cut with and without rotation, straight and lobed.
std::vector<std::pair<std::string, Bytes>> records() {
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("completed.rec", Bytes{6, 15, 't'});
    struct Cut {
        const char* name;
        int rows, cols, w, h;
        bool rotation;
        jigsaw::CutStyleT style;
    };
    for (const Cut& c : {Cut{"2x2", 2, 2, 64, 48, true, jigsaw::CutSmooth},
                         Cut{"3x5", 3, 5, 40, 30, false, jigsaw::CutSmooth},
                         Cut{"1x1", 1, 1, 200, 150, false, jigsaw::CutStraight}}) {
        // The piece and puzzle globals are set before captureGlobals, so the record takes this
        // cut's sizes; 2x2 gives a 128 by 96 picture.
        jigsaw::PieceSprite::setPieceSize(c.w, c.h);
        jigsaw::PieceSprite::setRotationAllowed(c.rotation);
        jigsaw::Side::setStyle(c.style);
        jigsaw::PieceSprite::gScaledWidth = c.cols * c.w;
        jigsaw::PieceSprite::gScaledHeight = c.rows * c.h;
        jigsaw::PieceSprite::setPuzzleSize(c.rows, c.cols);
        jigsaw::SavedPuzzleRecord record;
        record.captureGlobals();
        // Each cut gets its own seed: 24692 for 2x2, 37040 for 3x5 and 12346 for 1x1.
        record.seed = 12345 * c.rows + c.cols;
        record.elapsed = 61000;
        for (int row = 1; row <= c.rows; ++row)
            for (int col = 1; col <= c.cols; ++col) {
                auto* piece = new jigsaw::PieceSprite(row, col, true);
                // Positions come from the grid cell, so row 1, column 1 lands at (12, 15).
                piece->setPosition(col * 17 - 5, row * 13 + 2);
                record.pieces.push_back(jigsaw::SavedPuzzleRecord::pieceOf(*piece));
            }
        // The stacking order is not the grid's.
        std::reverse(record.pieces.begin(), record.pieces.end());
        // The same record is encoded in versions 4, 5 and 6.
        for (int version : {4, 5, 6})
            files.emplace_back(std::string(c.name) + "-v" + std::to_string(version) + ".rec",
                               fuzzing::legacyRecordBytes(record, version));
        // releasePieces runs before the next cut changes the globals.
        jigsaw::PieceSprite::releasePieces();
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    // Each corpus builder is keyed by the name of the fuzz target it seeds.
    const struct {
        const char* target;
        std::vector<std::pair<std::string, Bytes>> (*seeds)();
    } targets[] = {
        {"fuzz_image", pictures},        {"fuzz_thumbnail", thumbnails},
        {"fuzz_jig", puzzles},
        {"fuzz_compound", archives},     {"fuzz_prefs", preferenceFiles},
        {"fuzz_rsrc", resourceFiles},    {"fuzz_archive", resourceArchives},
        {"fuzz_datfile", dataFiles},     {"fuzz_sound", sounds},
        {"fuzz_record", records},
    };
    // Exactly a target and a folder are required; otherwise the usage line lists every target.
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <target> <folder>; the targets:");
        for (const auto& t : targets)
            std::fprintf(stderr, " %s", t.target);
        std::fprintf(stderr, "\n");
        return 1;
    }
    std::vector<std::pair<std::string, Bytes>> files;
    bool known = false;
    // Every entry is compared; the names are distinct, so at most one matches.
    for (const auto& t : targets)
        if (std::strcmp(argv[1], t.target) == 0) {
            files = t.seeds();
            known = true;
        }
    if (!known) {
        std::fprintf(stderr, "fuzz_seeds: unknown target %s\n", argv[1]);
        return 1;
    }
    for (const auto& [name, bytes] : files) {
        // Seeds go into the given folder as seed-<name>. fopen creates no folders, so the folder
        // must already exist.
        const std::string path = std::string(argv[2]) + "/seed-" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A failed open, a short write or a failed close reports the path and stops with status 1.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fclose(file) != 0) {
            std::perror(("fuzz_seeds: " + path).c_str());
            return 1;
        }
    }
    return 0;
}
