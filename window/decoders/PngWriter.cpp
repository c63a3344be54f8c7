// SPDX-License-Identifier: MIT
#include "window/decoders/PngWriter.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <png.h>

namespace {

// libpng's write callback: each piece of encoded PNG it produces is appended to the vector given
// as its I/O pointer, which is job.encoded and not the caller's out.
void appendBytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Nothing needs flushing, because bytes go straight into the vector as libpng writes them.
void flushNothing(png_structp) {}

// Everything the encoding changes lives here, in the caller's frame: after
// libpng's jump back, locals of the function that called setjmp would have
// indeterminate values, but these do not.
struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // One RGB row of 3 bytes a pixel, sized by WritePNG before encode runs and reused for every
    // row.
    std::vector<unsigned char> row;
    std::vector<unsigned char> encoded;
};

bool encode(PngWriteJob& job, const unsigned char* pixels, int width, int height, int stride) {
    // The write struct is made with no error handler of its own, so a libpng error jumps back here
    // and the encode returns false.
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_write_fn(job.png, &job.encoded, appendBytes, flushNothing);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The pixel is copied out as a word in the machine's byte order, so bits 16 to 23 are
            // red, 8 to 15 green and 0 to 7 blue; alpha in the top byte is dropped. For example,
            // 0x80FF4020 becomes the row bytes FF 40 20.
            uint32_t p;
            std::memcpy(&p, from + static_cast<size_t>(x) * 4, 4);
            job.row[3 * static_cast<size_t>(x)] = static_cast<unsigned char>(p >> 16);
            job.row[3 * static_cast<size_t>(x) + 1] = static_cast<unsigned char>(p >> 8);
            job.row[3 * static_cast<size_t>(x) + 2] = static_cast<unsigned char>(p);
        }
        png_write_row(job.png, job.row.data());
    }
    png_write_end(job.png, nullptr);
    return true;
}

} // namespace

bool WritePNG(const unsigned char* pixels, int width, int height, int stride,
              std::vector<unsigned char>& out) {
    // The stride is compared in 64 bits so that width * 4 cannot overflow an int; a width of
    // 600000000 would otherwise wrap.
    if (!pixels || width <= 0 || height <= 0 || stride < int64_t{width} * 4) return false;
    PngWriteJob job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    bool written = false;
    if (job.info) {
        job.row.resize(static_cast<size_t>(width) * 3);
        written = encode(job, pixels, width, height, stride);
    }
    png_destroy_write_struct(&job.png, &job.info);
    // Encoded bytes reach out only after a full success, so a failure part way leaves out
    // unchanged.
    if (written) out.insert(out.end(), job.encoded.begin(), job.encoded.end());
    return written;
}
