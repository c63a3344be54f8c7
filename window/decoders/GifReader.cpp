// SPDX-License-Identifier: MIT
#include "window/decoders/GifReader.h"

#include "io/ByteArrayInputStream.h"
#include "io/FileInputStream.h"
#include "lang/TRelease.h"
#include "platform/Surface.h"
#include "window/decoders/CGIFReader.h"
#include "window/decoders/PictureFileLimit.h"

#include <cstdint>
#include <memory>
#include <new>

namespace {

bool decodeFirstImage(CGIFReader& reader, platform::Surface*& world) {
    const int width = reader.GetWidth();
    const int height = reader.GetHeight();
    // The logical screen's size comes from the file: refuse what no surface
    // may hold before anything is allocated for it.
    if (!platform::Surface::sizeAllowed(width, height)) return false;
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    std::unique_ptr<unsigned char[]> screen(
        new (std::nothrow) unsigned char[stride * static_cast<size_t>(height)]);
    if (!screen) return false;
    tagRGBQUAD colours[256] = {};
    tagRECT where;
    if (!reader.GetNextImage(screen.get(), colours, static_cast<int>(stride), &where)) return false;

    platform::Surface* surface = platform::Surface::create(width, height);
    if (!surface) return false;
    // Entries past the file's table stay zeroed quads and so come out
    // opaque black.
    uint32_t lookup[256];
    for (int i = 0; i < 256; ++i)
        lookup[i] = 0xFF000000u | (uint32_t(colours[i].red) << 16) |
                    (uint32_t(colours[i].green) << 8) | colours[i].blue;
    const int transparent = reader.TransIndex();
    if (transparent >= 0 && transparent < 256) lookup[transparent] = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = screen.get() + static_cast<size_t>(y) * stride;
        uint32_t* dst = surface->row(y);
        for (int x = 0; x < width; ++x)
            dst[x] = lookup[src[x]];
    }
    world = surface;
    return true;
}

} // namespace

bool ReadGIF(const char* data, int len, platform::Surface*& world, unsigned char*& pixels,
             unsigned char& hasTransparency) {
    world = nullptr;
    pixels = nullptr;
    hasTransparency = 0;
    if (!data) return false;
    // The stream does not write through its pointer.
    io::InputStream* input =
        len != 0 ? static_cast<io::InputStream*>(new io::ByteArrayInputStream(
                       reinterpret_cast<unsigned char*>(const_cast<char*>(data)), len))
                 : new io::FileInputStream(data, kMaxPictureFileBytes);
    lang::TRelease<io::InputStream> stream(input);

    bool ok = false;
    {
        std::unique_ptr<CGIFReader> reader(new (std::nothrow) CGIFReader);
        if (reader) {
            ok = reader->Open(stream) && decodeFirstImage(*reader, world);
            hasTransparency = reader->TransIndex() != -1;
        }
    }
    stream->close();
    if (ok) pixels = reinterpret_cast<unsigned char*>(world->pixels());
    return ok;
}
