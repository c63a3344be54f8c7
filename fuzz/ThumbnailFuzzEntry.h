// SPDX-License-Identifier: MIT
#pragma once

#include "ImageFuzzEntry.h"
#include "window/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzzing {

// The CRC of PNG chunks (the one of zlib and of ISO 3309).
inline uint32_t pngCrc(const unsigned char* bytes, size_t n) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Gives every whole chunk of a PNG its right checksum, so that a mutated
// size or row reaches the reader instead of failing libpng's check at once.
inline void mendPngChecksums(std::vector<unsigned char>& bytes) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) return;
    size_t at = 8;
    while (bytes.size() - at >= 12) {
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) return;
        const uint32_t crc = pngCrc(&bytes[at + 4], length + 4);
        unsigned char* out = &bytes[at + 8 + length];
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

// Whether two images hold the same pixels.
inline bool samePixels(window::Image& a, window::Image& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() ||
        a.hasAlpha() != b.hasAlpha())
        return false;
    const size_t rowBytes = static_cast<size_t>(a.getWidth()) * 4;
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(a.getImageBuffer() + static_cast<size_t>(y) * a.getImageBufferWidth(),
                        b.getImageBuffer() + static_cast<size_t>(y) * b.getImageBufferWidth(),
                        rowBytes) != 0)
            return false;
    return true;
}

// Picture bytes read as the gallery reads a thumbnail, for its box: the
// result never exceeds the box; a picture that fits the box comes out
// exactly as its whole decode; a reading given up makes nothing. The whole
// decode is made only for a picture known to fit, so that a large picture
// costs what its reading for the box costs. Shared by the fuzz target and
// the regression test that replays its findings.
inline void thumbnailEntry(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return;
    // A private copy, so that a reader that strays past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    mendPngChecksums(bytes);
    const int len = static_cast<int>(bytes.size());
    constexpr int kBoxWidth = 124;
    constexpr int kBoxHeight = 92;

    auto* boxed = new window::Image(bytes.data(), len, kBoxWidth, kBoxHeight);
    if (boxed->valid()) {
        if (boxed->getWidth() > kBoxWidth || boxed->getHeight() > kBoxHeight) std::abort();
        touchRows(*boxed);
    }
    // Read for a box one pixel larger either way, a picture comes out
    // within the smaller box only when it fits it.
    auto* larger = new window::Image(bytes.data(), len, kBoxWidth + 1, kBoxHeight + 1);
    if (larger->valid() && larger->getWidth() <= kBoxWidth && larger->getHeight() <= kBoxHeight) {
        auto* whole = new window::Image(bytes.data(), len);
        if (whole->valid() && (!boxed->valid() || !samePixels(*whole, *boxed))) std::abort();
        whole->release();
    }
    larger->release();
    boxed->release();

    // Given up after as many questions as the last byte says.
    const int limit = size > 0 ? data[size - 1] : 0;
    int asked = 0;
    auto* abandoned = new window::Image(bytes.data(), len, kBoxWidth, kBoxHeight,
                                        [&] { return ++asked > limit; });
    if (asked > limit && abandoned->valid()) std::abort();
    abandoned->release();
}

} // namespace fuzzing
