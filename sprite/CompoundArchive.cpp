// SPDX-License-Identifier: MIT
#include "sprite/CompoundArchive.h"

#include "io/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/Windows1252.h"
#include "util/Vector.h"
#include "window/Image.h"

#include <cstdio>
#include <memory>

namespace sprite {

namespace {

void readEntries(const lang::String& path, io::InputStream& in, util::Vector& out,
                 const std::atomic<bool>& stopped) {
    const int32_t count = readInt(in);
    const int32_t totalSize = readInt(in);
    // In 64 bits: four times a count near 2^30 would wrap to a small number
    // and let a huge count through.
    if (count < 1 || totalSize > kCompoundMaxSize || totalSize < int64_t{4} * count) return;

    int64_t pos = 8;
    int64_t pixels = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = readInt(in);
        pos += 4;
        if (length < 0 || length > totalSize - pos || stopped.load()) return;
        if (length == 0) {
            out.addElement(nullptr);
            continue;
        }
        // The whole entry in one block of its own size, so that a decoder
        // never sees bytes of the next entry.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);
        int got = 0;
        while (got < length) {
            const int n = in.read(bytes.get(), got, length - got);
            if (n <= 0) break;
            got += n;
        }
        pos += got;
        if (got < length) return;
        for (int k = 0; k < length; ++k)
            bytes[k] ^= kCompoundMask;
        lang::TRelease<window::Image> image(new window::Image(bytes.get(), length));
        bytes.reset();
        pixels += int64_t{image->getWidth()} * image->getHeight();
        if (pixels > kCompoundMaxPixels) {
            std::fprintf(stderr,
                         "Pelmaroo: compound archive %s: its pictures would take more than "
                         "%lld MB; entry %d and those after it are not loaded\n",
                         platform::wellFormedUtf8(path.c_str()).c_str(),
                         static_cast<long long>(kCompoundMaxPixels * 4 >> 20), i + 1);
            return;
        }
        out.addElement(image);
    }
}

} // namespace

int32_t readInt(io::InputStream& in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = in.read();
        if (c < 0) return -1;
        value = (value << 8) | static_cast<uint32_t>(c);
    }
    return static_cast<int32_t>(value);
}

void loadCompound(const lang::String& path, util::Vector& out, const std::atomic<bool>& stopped) {
    // Releasing the stream closes it, on every way out of this function.
    lang::TRelease<io::FileInputStream> in(nullptr);
    try {
        in = new io::FileInputStream(path, kCompoundMaxSize);
        readEntries(path, *in, out, stopped);
    } catch (lang::Exception* e) {
        e->release();
    }
}

} // namespace sprite
