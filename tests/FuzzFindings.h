// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

// The inputs a fuzz target once failed on, kept under tests/data/fuzz/<target>/,
// sorted by name; none when the folder is missing.
inline std::vector<std::filesystem::path> fuzzFindings(const char* target) {
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "data" / "fuzz" / target;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace testsupport
