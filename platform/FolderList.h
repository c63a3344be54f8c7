// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class EntryKind {
    File,  // regular files, and links to them
    Folder // folders, and links to them
};

// The names of the entries of the given kind in the folder at path, sorted
// by their bytes, so the order never depends on the file system. A folder
// that cannot be read, wholly or in part, gives no names.
std::vector<std::string> listFolder(const std::string& path, EntryKind kind);

} // namespace platform
