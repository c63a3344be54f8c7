// SPDX-License-Identifier: MIT
#include "platform/FolderList.h"

#include <algorithm>
#include <filesystem>

namespace platform {

std::vector<std::string> listFolder(const std::string& path, EntryKind kind) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entry(path, error);
    if (error)
        return {};
    std::vector<std::string> names;
    for (const fs::directory_iterator end; entry != end; entry.increment(error)) {
        if (error)
            return {};
        // A dangling link or an entry we may not look at is neither kind.
        std::error_code ignored;
        const bool wanted = kind == EntryKind::File ? entry->is_regular_file(ignored)
                                                    : entry->is_directory(ignored);
        if (wanted)
            names.push_back(entry->path().filename().string());
    }
    if (error)
        return {};
    // std::string compares its chars as unsigned bytes.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace platform
