// SPDX-License-Identifier: MIT
// libFuzzer target: resource archives through their reader.
#include "ArchiveFuzzEntry.h"
#include "TempInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::TempInput input("input.arc");
    fuzzing::archiveEntry(data, size, input.path());
    return 0;
}
