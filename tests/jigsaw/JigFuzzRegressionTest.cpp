// SPDX-License-Identifier: MIT
#include "base/PlatformTestSupport.h"
#include "fuzz/JigFuzzEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The inputs the puzzle-file fuzzer once failed on, kept beside the tests.
std::vector<std::filesystem::path> findings(const char* target) {
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fuzz" / target;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(FuzzRegression, PuzzleFileInputsReadOrAreRefused) {
    testsupport::TempFolder tmp;
    for (const auto& file : findings("fuzz_jig")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = contents(file);
        fuzzing::jigEntry(bytes.data(), bytes.size(), tmp / "input.jig");
    }
}
