// SPDX-License-Identifier: MIT
#include "window/decoders/JpegReader.h"

#include "platform/RegularFile.h"
#include "platform/Surface.h"
#include "window/decoders/PictureFileLimit.h"
#include "window/decoders/PictureReduction.h"
#include "window/decoders/ReaderMessages.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's error manager followed by the jump point of the decode under way.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf setjmp_buffer;
};

// libjpeg's messages, warnings and the fatal one alike, go to the readers'
// messages rather than straight to standard error.
void sayMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    ReaderMessages::library(text);
}

// libjpeg must never return from a fatal error: the message goes out through
// the manager's output method and the decode is abandoned.
void my_error_exit(j_common_ptr cinfo) {
    // With no backing store, a picture whose buffers pass the memory bound
    // ends here; said plainly rather than as libjpeg's words for it.
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE)
        ReaderMessages::refused("JPEG", "needs more than " +
                                            std::to_string(cinfo->mem->max_memory_to_use >> 20) +
                                            " MB to read for its box");
    else
        (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->setjmp_buffer, 1);
}

// Ordinary progressive pictures have about ten scans. Each scan costs a
// pass over the whole picture, so a picture that repeats its scans (fifteen
// thousand fit in two megabytes) could keep a thread busy for minutes; one
// with more than this many is refused like a broken one.
constexpr int kMaxScans = 100;

// libjpeg's progress monitor followed by the caller's question whether to
// go on.
struct ProgressMonitor {
    jpeg_progress_mgr pub;
    const AbandonReading* abandon;
};

// libjpeg calls this between rows of every scan it reads and of every row
// it hands out, so a refusal comes within one row of the scan too many, and
// a reading given up stops within one row.
void watchProgress(j_common_ptr cinfo) {
    const auto* decompressor = reinterpret_cast<j_decompress_ptr>(cinfo);
    const auto* monitor = reinterpret_cast<const ProgressMonitor*>(cinfo->progress);
    if (decompressor->input_scan_number > kMaxScans) {
        ReaderMessages::refused("JPEG", "more than " + std::to_string(kMaxScans) + " scans");
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->setjmp_buffer, 1);
    }
    if (monitor->abandon && *monitor->abandon && (*monitor->abandon)())
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->setjmp_buffer, 1);
}

// The source that reads the caller's bytes in place, 4096 at a time.
struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t position; // bytes handed to libjpeg so far
    size_t length;
    bool startOfFile;
};

constexpr size_t kChunk = 4096;

// Handed out once the data is used up, so that a picture cut short ends as
// if its end-of-image marker had come.
const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

MemorySource* memorySource(j_decompress_ptr cinfo) {
    return reinterpret_cast<MemorySource*>(cinfo->src);
}

void init_sourcemem(j_decompress_ptr cinfo) { memorySource(cinfo)->startOfFile = true; }

boolean fill_input_buffermem(j_decompress_ptr cinfo) {
    MemorySource* src = memorySource(cinfo);
    size_t left = src->length - src->position;
    if (left > kChunk)
        left = kChunk;
    if (left > 0) {
        src->pub.next_input_byte = src->data + src->position;
        src->pub.bytes_in_buffer = left;
        src->position += left;
    } else {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kFakeEndOfImage;
        src->pub.bytes_in_buffer = sizeof kFakeEndOfImage;
    }
    src->startOfFile = false;
    return TRUE;
}

void skip_input_datamem(j_decompress_ptr cinfo, long n) {
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (n > static_cast<long>(src->bytes_in_buffer)) {
        n -= static_cast<long>(src->bytes_in_buffer);
        (*src->fill_input_buffer)(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<size_t>(n);
}

void term_sourcemem(j_decompress_ptr) {}

// Makes libjpeg read len bytes at data. Not named jpeg_mem_src: libjpeg-turbo
// exports a function of that name with another signature.
void AttachMemorySource(j_decompress_ptr cinfo, const char* data, size_t len) {
    if (!cinfo->src) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    }
    MemorySource* src = memorySource(cinfo);
    src->pub.init_source = init_sourcemem;
    src->pub.fill_input_buffer = fill_input_buffermem;
    src->pub.skip_input_data = skip_input_datamem;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_sourcemem;
    src->data = reinterpret_cast<const JOCTET*>(data);
    src->length = len;
    src->position = 0;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

// Everything a decode changes lives here, in the caller's frame: after the
// jump back from my_error_exit, locals of the function that called setjmp
// would have indeterminate values, but these do not.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ProgressMonitor progress;
    std::FILE* file;
    const char* data;
    size_t length;
    // A box of 0 reads the whole picture.
    int boxWidth;
    int boxHeight;
    const AbandonReading* abandon;
    unsigned char* pixels;
    int width;
    int height;
};

// False on any failure, with the decompressor still to be destroyed and
// job.pixels (possibly null) still to be freed by the caller.
bool decode(JpegJob& job) {
    if (setjmp(job.err.setjmp_buffer))
        return false;
    jpeg_create_decompress(&job.cinfo);
    job.progress.pub.progress_monitor = watchProgress;
    job.progress.abandon = job.abandon;
    job.cinfo.progress = &job.progress.pub;
    // libjpeg's buffers for a picture read for a box are bounded: libjpeg
    // finds no backing store for what passes the bound and fails.
    if (job.boxWidth > 0 && job.boxHeight > 0)
        job.cinfo.mem->max_memory_to_use = kMaxReducedJpegMemory;
    if (job.file)
        jpeg_stdio_src(&job.cinfo, job.file);
    else
        AttachMemorySource(&job.cinfo, job.data, job.length);
    if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    // Checked before libjpeg sizes its own buffers by the picture.
    if (!ReaderMessages::sizeAllowed("JPEG", job.cinfo.image_width, job.cinfo.image_height))
        return false;
    // libjpeg converts greyscale and YCbCr or RGB pictures to what we take,
    // but not CMYK or YCCK ones; those (and any picture of unknown colour
    // space) are refused rather than shown in wrong colours.
    if (job.cinfo.out_color_space != JCS_GRAYSCALE && job.cinfo.out_color_space != JCS_RGB) {
        const J_COLOR_SPACE space = job.cinfo.jpeg_color_space;
        ReaderMessages::refused("JPEG",
                                space == JCS_CMYK   ? "a CMYK JPEG, and CMYK JPEGs are not read"
                                : space == JCS_YCCK ? "a CMYK JPEG stored as YCCK, and CMYK JPEGs "
                                                      "are not read"
                                                    : "a JPEG of a colour space that is not read");
        return false;
    }
    // libjpeg reduces while it decodes, so a picture far larger than its
    // box costs about what the box holds.
    const PictureReduction::Extent reduction = PictureReduction::measure(
        static_cast<int>(job.cinfo.image_width), static_cast<int>(job.cinfo.image_height),
        job.boxWidth, job.boxHeight);
    job.cinfo.scale_num = 1;
    job.cinfo.scale_denom = static_cast<unsigned>(reduction.factor);
    jpeg_start_decompress(&job.cinfo);
    const int components = job.cinfo.output_components;
    if ((components != 1 && components != 3) ||
        !platform::Surface::sizeAllowed(job.cinfo.output_width, job.cinfo.output_height))
        return false;

    // The kept part: all of it, or the box's share of the reduced picture.
    const size_t stride = job.cinfo.output_width;
    const size_t width = std::min<size_t>(stride, static_cast<size_t>(reduction.width));
    const JDIMENSION height =
        std::min<JDIMENSION>(job.cinfo.output_height, static_cast<JDIMENSION>(reduction.height));
    JSAMPARRAY row =
        (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                       static_cast<JDIMENSION>(stride * components), 1);
    job.pixels = static_cast<unsigned char*>(std::malloc(width * height * 4));
    if (!job.pixels)
        return false;
    while (job.cinfo.output_scanline < height) {
        // Our sources never suspend; a row that does not come is a failure,
        // not a reason to loop.
        if (jpeg_read_scanlines(&job.cinfo, row, 1) != 1)
            return false;
        uint32_t* out = reinterpret_cast<uint32_t*>(job.pixels) + (job.cinfo.output_scanline - 1) * width;
        const JSAMPLE* in = row[0];
        if (components == 3) {
            for (size_t x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        } else {
            for (size_t x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
        }
    }
    job.width = static_cast<int>(width);
    job.height = static_cast<int>(height);
    // Rows past the kept part are never decoded: the decompressor is let go
    // as it stands.
    if (job.cinfo.output_scanline == job.cinfo.output_height) jpeg_finish_decompress(&job.cinfo);
    return true;
}

} // namespace

bool ReadJPEG(const char* data, int len, unsigned char*& pixels, int& width, int& height) {
    return ReadJPEGReduced(data, len, 0, 0, pixels, width, height);
}

bool ReadJPEGReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                     int& width, int& height, const AbandonReading& abandon) {
    pixels = nullptr;
    width = 0;
    height = 0;
    if (!data || len < 0)
        return false;

    JpegJob job{};
    if (len == 0) {
        job.file = platform::RegularFile(data, kMaxPictureFileBytes).releaseToStream();
        if (!job.file)
            return false;
    } else {
        job.data = data;
        job.length = static_cast<size_t>(len);
    }
    job.boxWidth = boxWidth;
    job.boxHeight = boxHeight;
    job.abandon = &abandon;
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = my_error_exit;
    job.err.pub.output_message = sayMessage;

    const bool ok = decode(job);
    const int w = job.width;
    const int h = job.height;
    jpeg_destroy_decompress(&job.cinfo);
    if (job.file)
        std::fclose(job.file);
    if (!ok) {
        std::free(job.pixels);
        return false;
    }
    pixels = job.pixels;
    width = w;
    height = h;
    return true;
}
