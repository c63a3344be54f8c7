// SPDX-License-Identifier: MIT
#include "base/PlatformTestSupport.h"
#include "fuzz/JigFuzzEntry.h"
#include "FuzzFindings.h"

#include <gtest/gtest.h>

#include <vector>

// Every saved input for the puzzle-file fuzz entry is replayed in turn. The test passes if each
// call simply returns, since nothing about the result is checked.
TEST(FuzzRegression, PuzzleFileInputsReadOrAreRefused) {
    testsupport::TempFolder tmp;
    for (const auto& file : testsupport::fuzzFindings("fuzz_jig")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        // Each input is handed to the entry together with the same path in the temporary folder,
        // so every input reuses that one file.
        fuzzing::jigEntry(bytes.data(), bytes.size(), tmp / "input.jig");
    }
}
