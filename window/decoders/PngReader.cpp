// SPDX-License-Identifier: MIT
#include "window/decoders/PngReader.h"

#include "platform/RegularFile.h"
#include "platform/Surface.h"
#include "window/decoders/PictureFileLimit.h"
#include "window/decoders/PictureReduction.h"
#include "window/decoders/ReaderMessages.h"

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <png.h>

namespace {

// Cursor over the caller's bytes; libpng's I/O pointer for memory input.
struct MemoryReader {
    const unsigned char* next;
    size_t left;
};

void user_read_fn(png_structp png, png_bytep dst, size_t n) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (n > reader->left)
        png_error(png, "Read Error");
    std::memcpy(dst, reader->next, n);
    reader->next += n;
    reader->left -= n;
}

// libpng's messages, worded as its own handlers print them, go to the
// readers' messages rather than straight to standard error. An error must
// not return.
void sayError(png_structp png, png_const_charp message) {
    ReaderMessages::library(std::string("libpng error: ") + message);
    png_longjmp(png, 1);
}

void sayWarning(png_structp, png_const_charp message) {
    ReaderMessages::library(std::string("libpng warning: ") + message);
}

// Signature (8 bytes), then the first chunk's length, type and the width and
// height of IHDR.
constexpr size_t kHeaderBytes = 24;

// png_read_png makes every row of the picture before it returns any, so the
// size is checked on the raw header first. A PNG must begin with its IHDR
// chunk; one that does not is refused here, so the width and height read
// here are the ones libpng would use.
bool headerAllowed(const unsigned char* header) {
    if (png_sig_cmp(header, 0, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return false;
    return ReaderMessages::sizeAllowed("PNG", png_get_uint_32(header + 16),
                                       png_get_uint_32(header + 20));
}

// Everything a decode changes lives here, in the caller's frame: after
// libpng's jump back, locals of the function that called setjmp would have
// indeterminate values, but these do not.
struct PngJob {
    png_structp png;
    png_infop info;
    std::FILE* file;
    MemoryReader reader;
    unsigned char* pixels;
    png_uint_32 width;
    png_uint_32 height;
    bool hasAlpha;
    // For a reduced decode: the box, one row of the picture (malloc), and
    // what the kept part is made of.
    int boxWidth;
    int boxHeight;
    const AbandonReading* abandon;
    unsigned char* row;
    std::optional<PictureReduction> reduction;
};

// One pixel of a transformed row: 8 bits per channel, colours in blue,
// green, red order.
// Whether the transformed rows are what the conversion below expects: a
// size a surface may have, one to four channels of eight bits, and rows
// long enough for them.
bool layoutAllowed(const PngJob& job, png_uint_32 width, png_uint_32 height, int channels) {
    return platform::Surface::sizeAllowed(width, height) && channels >= 1 && channels <= 4 &&
           png_get_bit_depth(job.png, job.info) == 8 &&
           png_get_rowbytes(job.png, job.info) >= size_t(width) * channels;
}

uint32_t argbOf(const unsigned char* in, int channels) {
    switch (channels) {
    case 1:
        return 0xFF000000u | uint32_t(in[0]) * 0x010101u;
    case 2:
        return uint32_t(in[1]) << 24 | uint32_t(in[0]) * 0x010101u;
    case 3:
        return 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    default:
        return uint32_t(in[3]) << 24 | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
}

// False on any failure, with the structures still to be destroyed and
// job.pixels (possibly null) still to be freed by the caller.
bool decode(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    if (job.file)
        png_init_io(job.png, job.file);
    else
        png_set_read_fn(job.png, &job.reader, user_read_fn);
    png_set_sig_bytes(job.png, 0);
    // Rows come with 8 bits per channel, palettes and low bit depths
    // expanded (palette transparency as an alpha channel), colours as
    // blue, green, red.
    png_read_png(job.png, job.info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_BGR, nullptr);

    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    const int channels = png_get_channels(job.png, job.info);
    if (!layoutAllowed(job, width, height, channels)) return false;
    png_bytepp rows = png_get_rows(job.png, job.info);
    if (!rows)
        return false;

    job.pixels = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 4));
    if (!job.pixels)
        return false;
    uint32_t* out = reinterpret_cast<uint32_t*>(job.pixels);
    for (png_uint_32 y = 0; y < height; ++y, out += width) {
        const unsigned char* in = rows[y];
        // Rows come in blue, green, red order, so a four-channel pixel read
        // as a little-endian word is already 0xAARRGGBB.
        if (channels == 4 && std::endian::native == std::endian::little) {
            std::memcpy(out, in, size_t(width) * 4);
            continue;
        }
        for (png_uint_32 x = 0; x < width; ++x, in += channels)
            out[x] = argbOf(in, channels);
    }
    job.width = width;
    job.height = height;
    job.hasAlpha = channels == 2 || channels == 4;
    return true;
}

// Reads the picture row by row, keeping only the pixels of the box's part
// (PictureReduction), so that memory never holds more than one row of the
// picture. An interlaced picture comes in seven passes, each a smaller
// picture of every so many pixels; libpng hands them over as they are and
// each pixel is put where it belongs. Rows below the kept part are not read
// at all when the picture is not interlaced.
bool decodeReduced(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    if (job.file)
        png_init_io(job.png, job.file);
    else
        png_set_read_fn(job.png, &job.reader, user_read_fn);
    png_set_sig_bytes(job.png, 0);
    png_read_info(job.png, job.info);
    const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
    if (job.boxWidth > 0 && job.boxHeight > 0) {
        // Before the transforms, the rows are as the file stores them.
        const PictureReduction::Extent extent = PictureReduction::measure(
            static_cast<int>(png_get_image_width(job.png, job.info)),
            static_cast<int>(png_get_image_height(job.png, job.info)), job.boxWidth, job.boxHeight);
        const std::uint64_t rows = interlaced ? png_get_image_height(job.png, job.info)
                                              : static_cast<std::uint64_t>(extent.sourceHeight);
        if (std::uint64_t(png_get_rowbytes(job.png, job.info)) * rows > kMaxReducedPngBytes) {
            ReaderMessages::refused("PNG", "more than " +
                                               std::to_string(kMaxReducedPngBytes >> 20) +
                                               " MB to inflate for its box");
            return false;
        }
    }
    // The transforms png_read_png gets in decode, so that pixels come out
    // alike.
    png_set_strip_16(job.png);
    png_set_expand(job.png);
    png_set_bgr(job.png);
    png_read_update_info(job.png, job.info);

    const png_uint_32 width = png_get_image_width(job.png, job.info);
    const png_uint_32 height = png_get_image_height(job.png, job.info);
    const int channels = png_get_channels(job.png, job.info);
    if (!layoutAllowed(job, width, height, channels)) return false;
    job.row = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(job.png, job.info)));
    if (!job.row) return false;
    job.reduction.emplace(static_cast<int>(width), static_cast<int>(height), job.boxWidth,
                          job.boxHeight);
    PictureReduction& kept = *job.reduction;
    const png_uint_32 keptWidth = static_cast<png_uint_32>(kept.sourceWidth());
    const png_uint_32 keptHeight = static_cast<png_uint_32>(kept.sourceHeight());
    const AbandonReading& abandon = *job.abandon;

    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        const png_uint_32 cols = interlaced ? PNG_PASS_COLS(width, pass) : width;
        // libpng skips the passes that hold no pixel.
        if (rows == 0 || cols == 0) continue;
        for (png_uint_32 j = 0; j < rows; ++j) {
            if (abandon && abandon()) return false;
            png_read_row(job.png, job.row, nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(j, pass) : j;
            if (y >= keptHeight) {
                if (!interlaced) break;
                continue;
            }
            const unsigned char* in = job.row;
            for (png_uint_32 i = 0; i < cols; ++i, in += channels) {
                const png_uint_32 x = interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
                if (x >= keptWidth) break;
                kept.add(static_cast<int>(x), static_cast<int>(y), argbOf(in, channels));
            }
        }
    }
    job.pixels = kept.finish();
    if (!job.pixels) return false;
    job.width = static_cast<png_uint_32>(kept.width());
    job.height = static_cast<png_uint_32>(kept.height());
    job.hasAlpha = channels == 2 || channels == 4;
    return true;
}

enum class Extent { Whole, Reduced };

bool readPng(const char* data, int len, Extent extent, int boxWidth, int boxHeight,
             const AbandonReading& abandon, unsigned char*& pixels, int& width, int& height,
             unsigned char& hasAlpha) {
    pixels = nullptr;
    width = 0;
    height = 0;
    hasAlpha = 0;
    if (!data || len < 0)
        return false;

    PngJob job{};
    job.boxWidth = boxWidth;
    job.boxHeight = boxHeight;
    job.abandon = &abandon;
    if (len == 0) {
        job.file = platform::RegularFile(data, kMaxPictureFileBytes).releaseToStream();
        if (!job.file)
            return false;
        unsigned char header[kHeaderBytes];
        if (std::fread(header, 1, kHeaderBytes, job.file) != kHeaderBytes ||
            !headerAllowed(header) || std::fseek(job.file, 0, SEEK_SET) != 0) {
            std::fclose(job.file);
            return false;
        }
    } else {
        job.reader.next = reinterpret_cast<const unsigned char*>(data);
        job.reader.left = static_cast<size_t>(len);
        if (job.reader.left < kHeaderBytes || !headerAllowed(job.reader.next))
            return false;
    }

    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, sayError, sayWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    const bool ok = job.info && (extent == Extent::Whole ? decode(job) : decodeReduced(job));
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (job.file)
        std::fclose(job.file);
    std::free(job.row);
    if (!ok) {
        std::free(job.pixels);
        return false;
    }
    pixels = job.pixels;
    width = static_cast<int>(job.width);
    height = static_cast<int>(job.height);
    hasAlpha = job.hasAlpha ? 1 : 0;
    return true;
}

} // namespace

bool CheckPNG(const unsigned char* bytes) {
    return png_sig_cmp(bytes, 0, 4) == 0;
}

bool ReadPNG(const char* data, int len, unsigned char*& pixels, int& width, int& height,
             unsigned char& hasAlpha) {
    return readPng(data, len, Extent::Whole, 0, 0, {}, pixels, width, height, hasAlpha);
}

bool ReadPNGReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                    int& width, int& height, unsigned char& hasAlpha,
                    const AbandonReading& abandon) {
    return readPng(data, len, Extent::Reduced, boxWidth, boxHeight, abandon, pixels, width, height,
                   hasAlpha);
}
