// SPDX-License-Identifier: MIT
#include "FuzzFindings.h"
#include "fuzz/RecordFuzzEntry.h"

#include <gtest/gtest.h>

#include <vector>

// Replays each saved fuzz finding through the fuzzer's own entry, so the test passes only if none
// of them crashes or trips its checks.
TEST(FuzzRegression, SavedPuzzleRecordsReadOrAreRefused) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_record")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::recordEntry(bytes.data(), bytes.size());
    }
}
