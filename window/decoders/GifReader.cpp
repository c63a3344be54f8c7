// SPDX-License-Identifier: MIT
#include "window/decoders/GifReader.h"

#include "io/ByteArrayInputStream.h"
#include "io/FileInputStream.h"
#include "lang/TRelease.h"
#include "platform/Surface.h"
#include "window/decoders/CGIFReader.h"
#include "window/decoders/PictureFileLimit.h"
#include "window/decoders/PictureReduction.h"
#include "window/decoders/ReaderMessages.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace {

// The colour of each index: entries past the file's table stay zeroed
// quads and so come out opaque black.
void buildLookup(const tagRGBQUAD* colours, int transparent, uint32_t lookup[256]) {
    // Every one of the 256 entries is filled, so any index byte the screen holds has a colour.
    for (int i = 0; i < 256; ++i)
        lookup[i] = 0xFF000000u | (uint32_t(colours[i].red) << 16) |
                    (uint32_t(colours[i].green) << 8) | colours[i].blue;
    // TransIndex answers -1 when no transparent index was seen, so the range check leaves the
    // table untouched then; otherwise that index becomes 0, fully transparent.
    if (transparent >= 0 && transparent < 256) lookup[transparent] = 0;
}

// The logical screen's size comes from the file: what no surface may hold
// is refused before anything is allocated for it.
bool sizeAllowed(const CGIFReader& reader) {
    return ReaderMessages::sizeAllowed("GIF", reader.GetWidth(), reader.GetHeight());
}

bool decodeFirstImage(CGIFReader& reader, platform::Surface*& world) {
    const int width = reader.GetWidth();
    const int height = reader.GetHeight();
    if (!sizeAllowed(reader)) return false;
    // Each screen row is padded to a multiple of 4 bytes: a width of 10 gives a stride of 12, and
    // GetNextImage is told this stride.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    std::unique_ptr<unsigned char[]> screen(
        new (std::nothrow) unsigned char[stride * static_cast<size_t>(height)]);
    // The nothrow allocation turns a screen too large for memory into a plain failure instead of
    // an exception.
    if (!screen) return false;
    // Zeroed, so that entries past the file's colour table come out of buildLookup as opaque
    // black.
    tagRGBQUAD colours[256] = {};
    tagRECT where;
    if (!reader.GetNextImage(screen.get(), colours, static_cast<int>(stride), &where)) return false;

    // The surface is made only after the image has been decoded, so a failed decode allocates
    // none.
    platform::Surface* surface = platform::Surface::create(width, height);
    if (!surface) return false;
    uint32_t lookup[256];
    buildLookup(colours, reader.TransIndex(), lookup);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = screen.get() + static_cast<size_t>(y) * stride;
        uint32_t* dst = surface->row(y);
        for (int x = 0; x < width; ++x)
            dst[x] = lookup[src[x]];
    }
    // world is set only on success; ReadGIF cleared it beforehand.
    world = surface;
    return true;
}

// Only the full-size part that the box's share is made of is decoded, onto
// a screen buffer of that part's size.
unsigned char* decodeFirstImageReduced(CGIFReader& reader, int boxWidth, int boxHeight, int& width,
                                       int& height) {
    if (!sizeAllowed(reader)) return nullptr;
    PictureReduction kept(reader.GetWidth(), reader.GetHeight(), boxWidth, boxHeight);
    const int sourceWidth = kept.sourceWidth();
    const int sourceHeight = kept.sourceHeight();
    const size_t stride = (static_cast<size_t>(sourceWidth) + 3) & ~static_cast<size_t>(3);
    std::unique_ptr<unsigned char[]> screen(
        new (std::nothrow) unsigned char[std::max<size_t>(stride * sourceHeight, 1)]);
    if (!screen) return nullptr;
    tagRGBQUAD colours[256] = {};
    tagRECT where;
    // Passing the kept part's size makes the reader drop what falls outside it and stop decoding
    // the raster once nothing more can land there.
    if (!reader.GetNextImage(screen.get(), colours, static_cast<int>(stride), &where, sourceWidth,
                             sourceHeight))
        return nullptr;
    uint32_t lookup[256];
    buildLookup(colours, reader.TransIndex(), lookup);
    for (int y = 0; y < sourceHeight; ++y) {
        const unsigned char* src = screen.get() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < sourceWidth; ++x)
            kept.add(x, y, lookup[src[x]]);
    }
    // finish may answer null when its allocation fails; the size outputs are set only when there
    // is a block.
    unsigned char* pixels = kept.finish();
    if (pixels) {
        width = kept.width();
        height = kept.height();
    }
    return pixels;
}

// A len of 0 means data is a path, and the file is read only up to kMaxPictureFileBytes.
io::InputStream* streamOf(const char* data, int len) {
    // The stream does not write through its pointer.
    return len != 0 ? static_cast<io::InputStream*>(new io::ByteArrayInputStream(
                          reinterpret_cast<unsigned char*>(const_cast<char*>(data)), len))
                    : new io::FileInputStream(data, kMaxPictureFileBytes);
}

} // namespace

bool ReadGIF(const char* data, int len, platform::Surface*& world, unsigned char*& pixels,
             unsigned char& hasTransparency) {
    world = nullptr;
    pixels = nullptr;
    hasTransparency = 0;
    if (!data) return false;
    lang::TRelease<io::InputStream> stream(streamOf(data, len));

    bool ok = false;
    {
        // The reader lives in its own block, so its destructor releases the stream before close is
        // called on it.
        std::unique_ptr<CGIFReader> reader(new (std::nothrow) CGIFReader);
        if (reader) {
            ok = reader->Open(stream) && decodeFirstImage(*reader, world);
            // Set whether or not the decode worked, as long as a reader was made.
            hasTransparency = reader->TransIndex() != -1;
        }
    }
    stream->close();
    // pixels points into the surface's own storage rather than to a separate block; the caller
    // owns the surface.
    if (ok) pixels = reinterpret_cast<unsigned char*>(world->pixels());
    return ok;
}

bool ReadGIFReduced(const char* data, int len, int boxWidth, int boxHeight, unsigned char*& pixels,
                    int& width, int& height, unsigned char& hasTransparency) {
    pixels = nullptr;
    width = 0;
    height = 0;
    hasTransparency = 0;
    if (!data) return false;
    lang::TRelease<io::InputStream> stream(streamOf(data, len));
    {
        std::unique_ptr<CGIFReader> reader(new (std::nothrow) CGIFReader);
        if (reader) {
            // When Open fails, pixels stays null and the call answers false.
            if (reader->Open(stream))
                pixels = decodeFirstImageReduced(*reader, boxWidth, boxHeight, width, height);
            hasTransparency = reader->TransIndex() != -1;
        }
    }
    stream->close();
    return pixels != nullptr;
}
