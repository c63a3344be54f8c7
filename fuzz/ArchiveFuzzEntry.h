// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Exception.h"
#include "lang/FileItem.h"
#include "lang/ResourceFileHeader.h"
#include "lang/String.h"
#include "lang/TRelease.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing {

// A resource archive through its reader: the index, then every text key and
// item name that a plain walk of the bytes finds (and a few that are
// missing). An item the reader gives must hold exactly the file's bytes at
// its offset, and a text must fit in a table record. The reader opens the
// archive by path, so the bytes are written to path first. Shared by the
// fuzz target and the regression test that replays its findings.
inline void archiveEntry(const uint8_t* data, size_t size, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return;
    lang::TRelease<lang::ResourceFileHeader> header(nullptr);
    try {
        header = new lang::ResourceFileHeader(lang::String(path.c_str()));
    } catch (lang::Exception* e) {
        e->release();
        return;
    }

    const auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    };
    std::vector<int> keys = {0, -1};
    std::vector<std::string> names = {"", "missing"};
    if (size >= 8) {
        const size_t tableEnd = 8 + std::min<size_t>(le32(4), size - 8);
        for (size_t at = 8; at + 5 <= tableEnd; at += 5 + data[at + 4])
            keys.push_back(static_cast<int>(static_cast<uint32_t>(data[at]) << 24 |
                                            static_cast<uint32_t>(data[at + 1]) << 16 |
                                            static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3]));
        if (tableEnd + 4 <= size) {
            const uint32_t count = le32(tableEnd);
            size_t at = tableEnd + 4;
            for (uint32_t i = 0; i < count && at < size && at + 1 + data[at] <= size; ++i) {
                names.emplace_back(reinterpret_cast<const char*>(data + at + 1), data[at]);
                at += 9 + data[at];
            }
        }
    }
    for (const int key : keys) {
        const lang::String text = header->getString(key);
        // Record lengths are one byte, and the NUL is not part of the text.
        if (text.length() > 254) std::abort();
    }
    for (const std::string& name : names) {
        lang::ResourceItem* item =
            header->getResource(lang::String(name.data(), 0, static_cast<int>(name.size())));
        if (!item) continue;
        auto* fileItem = static_cast<lang::FileItem*>(item);
        const int64_t offset = fileItem->getOffset();
        const int64_t length = fileItem->getSize();
        const bool right = offset >= 0 && length >= 0 && offset + length <= int64_t(size) &&
                           (length == 0 || std::memcmp(item->getData(), data + offset,
                                                       static_cast<size_t>(length)) == 0);
        item->release();
        if (!right) std::abort();
    }
}

} // namespace fuzzing
