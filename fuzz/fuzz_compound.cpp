// SPDX-License-Identifier: MIT
// libFuzzer target: compound image archives (".bin") through the loader.
#include "CompoundFuzzEntry.h"
#include "TempInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::TempInput input("input.bin");
    fuzzing::compoundEntry(data, size, input.path());
    return 0;
}
