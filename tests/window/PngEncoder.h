// SPDX-License-Identifier: MIT
#pragma once

// A small PNG writer for the picture readers' tests: libpng stores a
// picture given as rows already packed at their bit depth, with the
// optional palette and transparency.

#include <csetjmp>
#include <cstddef>
#include <vector>

#include <png.h>

namespace pngenc {

using Bytes = std::vector<unsigned char>;

struct PngPicture {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    bool hasColorKey = false;
    png_color_16 colorKey{};
    // Packed at the bit depth.
    std::vector<Bytes> rows;
};

inline int samplesPerPixel(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

namespace detail {
inline void appendBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

inline void flushNothing(png_structp) {}
} // namespace detail

// out belongs to the caller, so that its value survives libpng's jump back.
inline bool encodePng(const PngPicture& pic, Bytes& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPointers;
    for (const Bytes& row : pic.rows)
        rowPointers.push_back(const_cast<png_bytep>(row.data()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, detail::appendBytes, detail::flushNothing);
    png_set_IHDR(png, info, pic.width, pic.height, pic.bitDepth, pic.colorType, pic.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!pic.palette.empty())
        png_set_PLTE(png, info, pic.palette.data(), static_cast<int>(pic.palette.size()));
    if (!pic.paletteAlpha.empty() || pic.hasColorKey)
        png_set_tRNS(png, info, pic.paletteAlpha.empty() ? nullptr : pic.paletteAlpha.data(),
                     static_cast<int>(pic.paletteAlpha.size()),
                     pic.hasColorKey ? &pic.colorKey : nullptr);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace pngenc
