// SPDX-License-Identifier: MIT
#include "fuzz/ImageFuzzEntry.h"
#include "fuzz/ThumbnailFuzzEntry.h"
#include "FuzzFindings.h"

#include <gtest/gtest.h>

#include <vector>

// Every kept input goes through the same door as in the fuzzer; under the
// sanitizers a fault shows as a failure here.
TEST(FuzzRegression, ImageInputsDecodeOrFailCleanly) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_image")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::imageEntry(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegression, ThumbnailInputsReadForTheBoxOrFailCleanly) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_thumbnail")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::thumbnailEntry(bytes.data(), bytes.size());
    }
}
