// SPDX-License-Identifier: MIT
#include "window/Image.h"

#include "io/ByteArrayInputStream.h"
#include "io/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/PlatformIndependent.h"
#include "platform/Shims.h"
#include "platform/Surface.h"
#include "window/CDC.h"
#include "window/FancyHelper.h"
#include "window/GraphicsI.h"
#include "window/decoders/GifReader.h"
#include "window/decoders/JpegReader.h"
#include "window/decoders/PictureFileLimit.h"
#include "window/decoders/PngReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace window {

namespace {

// Size of the first block readAll allocates; it doubles from here.
constexpr int kFirstReadBuffer = 8192;
// Decoders take the byte count as an int; a buffer that would have to grow
// past this is not a picture this program can use.
constexpr size_t kMaxEncodedBytes = size_t(1) << 30;

// Reads the stream to its end into a malloc block, doubling the block
// whenever it is exactly full. Answers null (and count 0) when the block
// cannot grow far enough.
unsigned char* readAll(io::InputStream& in, int& count) {
    // From 8192 bytes, a stream of 10000 bytes fills the block and doubles it to 16384. The read
    // then ends when read returns 0 or less; an error count ends it the same way.
    count = 0;
    size_t size = kFirstReadBuffer;
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (!buffer) return nullptr;
    size_t have = 0;
    for (;;) {
        const int n = in.read(buffer, static_cast<int>(have), static_cast<int>(size - have));
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (have == size) {
            // Growth stops at 1 << 30 bytes: a full block of that size is not doubled, and the
            // whole read is dropped.
            if (size >= kMaxEncodedBytes) {
                std::free(buffer);
                return nullptr;
            }
            auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, size * 2));
            if (!bigger) {
                std::free(buffer);
                return nullptr;
            }
            buffer = bigger;
            size *= 2;
        }
    }
    // have stays at or below 1 << 30, so it fits in an int.
    count = static_cast<int>(have);
    return buffer;
}

bool isGif(const unsigned char* data) {
    // Reads six bytes; the createImage and createReducedImage callers check for at least seven
    // first.
    return std::memcmp(data, "GIF89a", 6) == 0 || std::memcmp(data, "GIF87a", 6) == 0;
}

} // namespace

Image::Image(unsigned char* data, int len) {
    // A failed decode leaves the image without pixels.
    createImage(data, len);
}

Image::Image(unsigned char* data, int len, int boxWidth, int boxHeight,
             const std::function<bool()>& abandon) {
    createReducedImage(data, len, boxWidth, boxHeight, abandon);
}

// The name is kept so reload can read the picture again after flush.
Image::Image(const lang::String& name) : m_source(name) {
    createImage(name);
}

Image::Image(int w, int h, int fill, bool system) {
    // A size the surface layer refuses leaves the image without pixels.
    if (!platform::Surface::sizeAllowed(w, h)) return;
    m_width = w;
    m_height = h;
    if (system) {
        // A surface that cannot be made leaves the size at 0 by 0.
        if (!makeSystemObj()) m_width = m_height = 0;
        return;
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Fill 1 gives zeroed pixels; any other value leaves the block's contents unset.
    m_pixels = static_cast<unsigned char*>(fill == 1 ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!m_pixels) m_width = m_height = 0;
}

Image::~Image() {
    flush();
}

int Image::getImageBufferWidth() const {
    // With a surface, its own row byte count is returned, and callers step rows by it rather than
    // by width * 4.
    if (m_world) return m_world->rowBytes();
    return m_pixels ? m_width * 4 : 0;
}

unsigned char* Image::getImageBuffer() {
    // Points into the surface once one exists.
    return m_pixels;
}

lang::String& Image::getImageSource() {
    return m_source;
}

Image* Image::clone() {
    // Fill 2 leaves the new block unset, since every row is overwritten below. An image without
    // pixels yields an empty copy.
    Image* copy =
        m_pixels ? new Image(m_width, m_height, 2, hasSystemObj()) : new Image(0, 0, 2, false);
    if (copy->m_pixels) {
        copy->m_hasAlpha = m_hasAlpha;
        const size_t rowBytes = static_cast<size_t>(m_width) * 4;
        const size_t fromStride = static_cast<size_t>(getImageBufferWidth());
        const size_t toStride = static_cast<size_t>(copy->getImageBufferWidth());
        // Rows are copied one by one because the two images' strides may differ.
        for (int y = 0; y < m_height; ++y)
            std::memcpy(copy->m_pixels + y * toStride, m_pixels + y * fromStride, rowBytes);
    }
    // A copy of an empty image keeps the source, so reload can still fill it.
    copy->m_source = m_source;
    return copy;
}

bool Image::typeof(const char* name) const {
    return strcmpi(name, "Image") == 0 || Object::typeof(name);
}

void Image::setHasAlpha(bool b) {
    // Ignored without pixels, so an empty image never claims alpha.
    if (m_pixels) m_hasAlpha = b ? 1 : 0;
}

bool Image::makeSystemObj() {
    // Called again, it does nothing.
    if (m_world) return true;
    platform::Surface* world = platform::Surface::create(m_width, m_height);
    if (!world) return false;
    // Heap pixels are copied row by row into the surface's stride and the block is freed. When
    // creation fails above, they stay where they were.
    if (m_pixels) {
        const size_t rowBytes = static_cast<size_t>(m_width) * 4;
        auto* to = reinterpret_cast<unsigned char*>(world->pixels());
        const size_t toStride = static_cast<size_t>(world->rowBytes());
        for (int y = 0; y < m_height; ++y)
            std::memcpy(to + y * toStride, m_pixels + y * rowBytes, rowBytes);
        std::free(m_pixels);
    }
    m_world = world;
    // From here on m_pixels belongs to the surface and is freed with it.
    m_pixels = reinterpret_cast<unsigned char*>(world->pixels());
    return true;
}

void* Image::RemoteMakeGWorld(void* image) {
    // Untyped entry: a null pointer, or a surface that cannot be made, gives null.
    auto* target = static_cast<Image*>(image);
    return target && target->makeSystemObj() ? target->gworld() : nullptr;
}

platform::PixelBuffer Image::bitMapForCopyBits() {
    // Empty when there are no pixels or no surface.
    if (!m_pixels || !makeSystemObj()) return platform::PixelBuffer{};
    return platform::PixelBuffer::of(*m_world);
}

CDC* Image::getWriteDC() {
    if (!m_pixels || !makeSystemObj()) return nullptr;
    // Made once and cached. The caller gets no reference of its own and must add one to keep it.
    if (!m_drawSurface) m_drawSurface = new CDC(*m_world);
    return m_drawSurface;
}

GraphicsI* Image::getGraphics() {
    // The caller owns the new context, which holds a reference to this image.
    return new GraphicsI(*this, nullptr);
}

void Image::freePixels() {
    if (m_drawSurface) {
        // Contexts may still hold the surface; its port must not reach the
        // pixels freed below.
        m_drawSurface->detach();
        m_drawSurface->release();
        m_drawSurface = nullptr;
    }
    // A surface frees its pixels with itself; only a heap block is freed directly.
    if (m_world)
        delete m_world;
    else
        std::free(m_pixels);
    // The source name survives, which reload relies on.
    m_world = nullptr;
    m_pixels = nullptr;
    m_width = m_height = 0;
    m_hasAlpha = 0;
}

void Image::adoptHeapPixels(unsigned char* block, int w, int h) {
    // The image takes the malloc block either way: it is kept or freed here.
    if (!block) return;
    if (!platform::Surface::sizeAllowed(w, h)) {
        std::free(block);
        return;
    }
    // Alpha is left to the caller.
    m_pixels = block;
    m_width = w;
    m_height = h;
}

void Image::createImage(unsigned char* data, int len) {
    // Earlier pixels go first, so a failed decode leaves the image empty.
    freePixels();
    // Fewer than 7 bytes are too short for the GIF test.
    if (!data || len < 7) return;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (isGif(data)) {
        platform::Surface* world = nullptr;
        unsigned char* pixels = nullptr;
        unsigned char transparent = 0;
        // The GIF decoder hands over a surface; its separate pixels output is not used.
        if (!ReadGIF(bytes, len, world, pixels, transparent) || !world) return;
        m_world = world;
        m_pixels = reinterpret_cast<unsigned char*>(world->pixels());
        m_width = world->width();
        m_height = world->height();
        // A transparent colour gives the image alpha.
        m_hasAlpha = transparent ? 1 : 0;
    } else if (CheckPNG(data)) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        unsigned char alpha = 0;
        if (!ReadPNG(bytes, len, pixels, w, h, alpha)) return;
        adoptHeapPixels(pixels, w, h);
        // Alpha is set only if adoptHeapPixels kept the block.
        if (m_pixels) m_hasAlpha = alpha ? 1 : 0;
    } else {
        // Anything neither GIF nor PNG goes to the JPEG decoder.
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        if (!ReadJPEG(bytes, len, pixels, w, h)) return;
        adoptHeapPixels(pixels, w, h);
    }
}

void Image::createReducedImage(unsigned char* data, int len, int boxWidth, int boxHeight,
                               const std::function<bool()>& abandon) {
    freePixels();
    if (!data || len < 7) return;
    const char* bytes = reinterpret_cast<const char*>(data);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    unsigned char alpha = 0;
    bool read = false;
    // Same three-way choice as createImage, with the reduced decoders fitting the box. abandon
    // reaches PNG and JPEG but not GIF.
    if (isGif(data))
        read = ReadGIFReduced(bytes, len, boxWidth, boxHeight, pixels, w, h, alpha);
    else if (CheckPNG(data))
        read = ReadPNGReduced(bytes, len, boxWidth, boxHeight, pixels, w, h, alpha, abandon);
    else
        read = ReadJPEGReduced(bytes, len, boxWidth, boxHeight, pixels, w, h, abandon);
    if (!read) return;
    adoptHeapPixels(pixels, w, h);
    if (m_pixels) m_hasAlpha = alpha ? 1 : 0;
}

void Image::createImage(const lang::String& name) {
    freePixels();
    unsigned char* bytes = nullptr;
    int count = 0;
    try {
        io::InputStream* in = nullptr;
        // A name starting with "+" is read from the name's own text rather than from a file.
        if (name.startsWith("+")) {
            in = new io::ByteArrayInputStream(name);
        } else {
            // A missing file leaves the image empty without raising.
            if (!platform_independent::FileExists(name)) return;
            in = new io::FileInputStream(name, kMaxPictureFileBytes);
        }
        // The holder releases the stream when the block ends, also when an exception leaves it.
        lang::TRelease<io::InputStream> holder(in);
        // readAll answers null for a stream too large to hold, and nothing is decoded then.
        bytes = readAll(*in, count);
        in->close();
    } catch (lang::Exception* e) {
        // A picture that cannot be read stays empty, so that the rest of the
        // game's media still loads.
        OutputDebugString((e->text().utf8() + "\n").c_str());
        e->release();
        // bytes is still null unless readAll returned.
        std::free(bytes);
        return;
    }
    // The decoders give back pixel blocks of their own, so the encoded bytes are freed whatever
    // the outcome.
    if (bytes) createImage(bytes, count);
    std::free(bytes);
}

void Image::setAlpha(const Image& mask) {
    // A mask without a source leaves the name alone. Otherwise the name becomes "picture|mask",
    // replacing any earlier mask: "a.png|m1.png" with mask "m2.png" gives "a.png|m2.png".
    if (mask.m_source.length() > 0) {
        const int bar = m_source.indexOf('|');
        if (bar >= 0) m_source.truncate(bar);
        m_source += "|";
        m_source += mask.m_source;
    }
    // The mask is applied to the pixels in either case.
    setAlphaInternal(mask);
}

void Image::setAlphaInternal(const Image& mask) {
    // A mask that did not load has no size to step by: it is skipped rather
    // than tiled.
    if (!m_pixels || !mask.m_pixels || mask.m_width <= 0 || mask.m_height <= 0) return;
    // The mask is tiled by its own size. A 100-by-50 image under a 40-by-50 mask gets tiles at x
    // 0, 40 and 80, the last cut to 20 columns.
    for (int ty = 0; ty < m_height; ty += mask.m_height)
        for (int tx = 0; tx < m_width; tx += mask.m_width)
            setAlphaAt(mask, tx, ty);
}

void Image::setAlphaAt(const Image& mask, int tx, int ty) {
    if (!m_pixels || !mask.m_pixels) return;
    // Tile edges are clamped to the image in 64 bits, so the sums never overflow.
    const int64_t left = std::max<int64_t>(tx, 0);
    const int64_t top = std::max<int64_t>(ty, 0);
    const int64_t right = std::min<int64_t>(m_width, int64_t(tx) + mask.m_width);
    const int64_t bottom = std::min<int64_t>(m_height, int64_t(ty) + mask.m_height);
    const size_t stride = static_cast<size_t>(getImageBufferWidth());
    const size_t maskStride = static_cast<size_t>(mask.getImageBufferWidth());
    for (int64_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(y) * stride);
        const auto* maskRow = reinterpret_cast<const uint32_t*>(
            mask.m_pixels + static_cast<size_t>(y - ty) * maskStride);
        for (int64_t x = left; x < right; ++x) {
            // The mask's lowest byte sets the alpha inversely: 0 makes the pixel opaque, 255
            // transparent, and 0x40 gives 191.
            const uint32_t alpha = 255 - (maskRow[x - tx] & 0xFF);
            row[x] = (row[x] & 0x00FFFFFF) | (alpha << 24);
        }
    }
    // Set even when the tile covered no rows.
    m_hasAlpha = 1;
}

void Image::composeOnWhite() {
    // Only images with alpha are changed.
    if (!m_pixels || !m_hasAlpha) return;
    const size_t stride = static_cast<size_t>(getImageBufferWidth());
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(m_pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < m_width; ++x)
            row[x] = blend::overWhite(row[x]);
    }
    // Every pixel now holds its colour blended over white, so alpha is dropped.
    m_hasAlpha = 0;
}

void Image::flush() {
    freePixels();
}

bool Image::reload() {
    // Loaded images, and images without a source, report their state unchanged.
    if (m_pixels || m_source.length() == 0) return valid();
    const int bar = m_source.indexOf('|');
    if (bar < 0) {
        createImage(m_source);
        return valid();
    }
    // The part before the bar is the picture, the part after it the mask.
    const lang::String picture = m_source.substring(0, bar);
    const lang::String maskName = m_source.substring(bar + 1);
    createImage(picture);
    if (m_pixels) {
        // The mask is loaded by name as a separate image and released after use. setAlphaInternal
        // leaves the source as it is and skips a mask that did not load.
        Image* mask = new Image(maskName);
        setAlphaInternal(*mask);
        mask->release();
    }
    return valid();
}

void Image::clear(int x, int y, int w, int h) {
    if (!m_pixels) return;
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    // Clamped to the image in 64 bits: x -5 with w 10 clears columns 0 to 4.
    const int64_t right = std::min<int64_t>(int64_t(x) + w, m_width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + h, m_height);
    if (left >= right || top >= bottom) return;
    const size_t stride = static_cast<size_t>(getImageBufferWidth());
    // Zero bytes clear all four channels, alpha included.
    for (int64_t row = top; row < bottom; ++row)
        std::memset(m_pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(left) * 4, 0,
                    static_cast<size_t>(right - left) * 4);
}

} // namespace window
