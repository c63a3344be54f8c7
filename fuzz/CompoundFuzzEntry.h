// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "sprite/CompoundArchive.h"
#include "util/Vector.h"
#include "window/Image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

// A compound image archive through the loader, as the loading thread reads
// it. The loader opens files by path, so the bytes are written to path
// first. Shared by the fuzz target and the regression test that replays its
// findings.
inline void compoundEntry(const uint8_t* data, size_t size, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return;
    util::Vector images(0);
    const std::atomic<bool> stopped{false};
    // Nothing may escape the loader, and each entry takes at least the four
    // bytes of its length.
    sprite::loadCompound(lang::String(path.c_str()), images, stopped);
    if (images.size() > 0 && 8 + 4 * static_cast<size_t>(images.size()) > size) std::abort();
    for (int i = 0; i < images.size(); ++i) {
        lang::Object* element = images.elementAt(i);
        if (element && (!element->typeof("Image") || element->refCount() != 1)) std::abort();
    }
}

} // namespace fuzzing
