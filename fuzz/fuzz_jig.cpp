// SPDX-License-Identifier: MIT
// libFuzzer target: ".jig" puzzle files through the reader.
#include "JigFuzzEntry.h"
#include "TempInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::TempInput input("input.jig");
    fuzzing::jigEntry(data, size, input.path());
    return 0;
}
