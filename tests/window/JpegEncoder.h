// SPDX-License-Identifier: MIT
#pragma once

// A small JPEG writer for the tests of the picture readers and of the tools
// that read pictures: libjpeg compresses rows that a function fills one at
// a time, so that a large picture costs a test no more than a row.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace jpegenc {

using Bytes = std::vector<unsigned char>;

// How a picture is written; 0 keeps libjpeg's default.
struct Settings {
    int quality = 0;
    // 1 keeps every colour sample (4:4:4), 2 keeps one in four (4:2:0).
    int lumaSampling = 0;
    bool progressive = false;
    // MCUs between restart markers; 0 writes none.
    unsigned restartInterval = 0;
    // An APP9 segment of this many bytes before the picture; 0 writes none.
    unsigned appMarkerBytes = 0;
};

// A picture of components samples a pixel: 1 grey, 3 RGB, 4 CMYK. fill(y,
// row) writes row y.
inline Bytes encodeRows(int w, int h, int components,
                        const std::function<void(int, unsigned char*)>& fill, const Settings& how) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (how.quality) jpeg_set_quality(&cinfo, how.quality, TRUE);
    if (how.lumaSampling) {
        cinfo.comp_info[0].h_samp_factor = how.lumaSampling;
        cinfo.comp_info[0].v_samp_factor = how.lumaSampling;
    }
    if (how.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = how.restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    if (how.appMarkerBytes > 0) {
        const Bytes app(how.appMarkerBytes, 0x5A);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 9, app.data(), how.appMarkerBytes);
    }
    Bytes row(static_cast<size_t>(w) * components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) {
        fill(static_cast<int>(cinfo.next_scanline), row.data());
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace jpegenc
