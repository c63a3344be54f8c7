// SPDX-License-Identifier: MIT
#include "FuzzFindings.h"
#include "PlatformTestSupport.h"
#include "fuzz/ArchiveFuzzEntry.h"
#include "fuzz/RsrcFuzzEntry.h"
#include "fuzz/SoundFuzzEntry.h"

#include <gtest/gtest.h>

#include <vector>

// Every kept input goes through the same door as in its fuzzer; under the
// sanitizers a fault shows as a failure here.
TEST(FuzzRegression, ResourceFileInputsReadOrAreRefused) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_rsrc")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::rsrcEntry(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegression, ResourceArchiveInputsReadOrAreRefused) {
    testsupport::TempFolder tmp;
    for (const auto& file : testsupport::fuzzFindings("fuzz_archive")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::archiveEntry(bytes.data(), bytes.size(), tmp / "input.arc");
    }
}

TEST(FuzzRegression, SoundInputsDecodeOrAreRefused) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_sound")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::soundEntry(bytes.data(), bytes.size());
    }
}
