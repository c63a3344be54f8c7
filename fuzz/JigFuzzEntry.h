// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/jighandler/JigInfo.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "window/Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// The puzzle-file reader as the game drives it: the record scan, then the
// thumbnail and the picture, both as bytes and decoded. The reader opens
// files by path, so the bytes are written to path first. Shared by the fuzz
// target and the regression test that replays its findings.
inline void jigEntry(const uint8_t* data, size_t size, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return;
    const lang::String name(path.c_str());
    jighandler::JigInfo info;
    try {
        if (!info.ReadInfo(name)) return;
    } catch (lang::Exception* e) {
        e->release();
        return;
    }
    // A file the scan accepted must give both pictures without complaint.
    try {
        window::Image* thumb = info.ReadThumb(name);
        thumb->release();
        // As the gallery reads it, for its box.
        window::Image* boxed = info.ReadThumb(name, 124, 92);
        boxed->release();
        lang::ByteArray bytes;
        info.ReadJPEG(name, bytes);
        if (bytes.length != info.pictureLength) std::abort();
        window::Image* picture = info.ReadJPEG(name);
        picture->release();
    } catch (lang::Exception* e) {
        std::fprintf(stderr, "accepted puzzle file failed to read: %s\n", e->message().c_str());
        std::abort();
    }
}

} // namespace fuzzing
